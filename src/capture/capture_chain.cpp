#include "capture/capture_chain.h"

#include "capture/bp_registry.h"
#include "capture/dob_finder.h"
#include "capture/ocr_capture.h"
#include "capture/title_parser.h"
#include "capture/zedmed_window.h"
#include "common/diagnostics.h"

#include <exception>

namespace tw::capture {

namespace {

// The message of the failure in flight, without its kind.
QString failure_message() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Runs one source; a failure prints `prefix` and its message and leaves the capture as it was.
template <typename Step> void guarded(const char* prefix, Step&& step) {
    try {
        step();
    } catch (...) {
        diag::line(QString::fromUtf8(prefix) + failure_message());
    }
}

bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

CaptureResult run_capture_chain(const platform::Platform& platform, const QString& title,
                                platform::WindowHandle handle) {
    CaptureResult r{title, handle, std::nullopt, std::nullopt};

    // 1. The title of the window in front.
    const PatientPair from_title = parse_window_title(title);
    r.name = from_title.name;
    r.dob = from_title.dob;

    // 2. Best Practice's current patient.
    BpCurrentPatient registry;
    try {
        registry = read_bp_current_patient(*platform.registry);
    } catch (...) {
        diag::line(QStringLiteral("[BPreg] registry read failed: ") + failure_message());
        registry = BpCurrentPatient{};
    }

    // 3. Best Practice in front.
    const bool bp_in_front = title.toLower().contains(QStringLiteral("best practice"));

    // 4. The registry decides over the title.
    if (present(registry.name)) {
        if (present(r.name) && r.name->compare(*registry.name, Qt::CaseInsensitive) != 0) {
            diag::line(QStringLiteral("[BPreg] Overriding title name ") + diag::quoted(r.name) +
                       QStringLiteral(" with registry name ") + diag::quoted(registry.name));
        }
        r.name = registry.name;
        diag::line(QStringLiteral("[BPreg] Using registry patient: ") + diag::quoted(r.name));
    } else if (bp_in_front && registry.available) {
        if (present(r.name)) {
            diag::line(QStringLiteral("[BPreg] BP focused, CurrentPatient cleared; discarding "
                                      "possibly-stale title name ") +
                       diag::quoted(r.name));
        }
        r.name.reset();
        r.dob.reset();
    }

    // 5. A patient form window of the same program.
    if (!present(r.name) && r.handle != 0) {
        guarded("[Zedmed] patient-window search failed: ", [&] {
            const std::optional<WindowCandidate> form =
                find_zedmed_patient_window(platform, r.handle);
            // The window in front is one of its own process's windows; when it comes back,
            // its title is the one step 4 has just set aside as possibly stale.
            if (!form || form->handle == r.handle) {
                return;
            }
            const PatientPair from_form = parse_window_title(form->title);
            if (!present(from_form.name)) {
                return;
            }
            r.name = from_form.name;
            if (present(from_form.dob) && !present(r.dob)) {
                r.dob = from_form.dob;
            }
            r.title = form->title;
            r.handle = form->handle;
            diag::line(QStringLiteral("[Zedmed] Using patient form: name=") + diag::quoted(r.name));
        });
    }

    // 6. OCR of the window, or of the whole screen without one.
    if (!present(r.name)) {
        guarded("[OCR] capture failed: ", [&] {
            const OcrPatient ocr = capture_zedmed_via_ocr(platform, r.handle);
            if (!present(ocr.name)) {
                return;
            }
            r.name = ocr.name;
            if (present(ocr.dob) && !present(r.dob)) {
                r.dob = ocr.dob;
            }
            diag::line(QStringLiteral("[OCR] Using OCR capture: name=") + diag::quoted(r.name) +
                       QStringLiteral(" dob=") + diag::quoted(r.dob));
        });
    }

    // 7. The date shown in the window's controls.
    if (present(r.name) && !present(r.dob) && r.handle != 0) {
        guarded("[F12] DOB scrape failed: ", [&] {
            if (std::optional<QString> dob = scrape_dob_from_window(platform, r.handle);
                present(dob)) {
                r.dob = std::move(dob);
            }
        });
    }

    if (!present(r.name)) {
        r.name.reset();
    }
    if (!present(r.dob)) {
        r.dob.reset();
    }
    return r;
}

} // namespace tw::capture
