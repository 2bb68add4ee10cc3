#include "capture/capture_chain.h"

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

bool same_name(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!present(a) || !present(b)) {
        return present(a) == present(b);
    }
    return a->compare(*b, Qt::CaseInsensitive) == 0;
}

// Every title form of Best Practice's own windows.
bool is_best_practice_title(const QString& title) {
    const QString lower = title.toLower();
    return lower.contains(QLatin1String("best practice")) ||
           lower.contains(QLatin1String("bp premier"));
}

QString with_source(const std::optional<QString>& value, Source source) {
    QString text = diag::quoted(value);
    if (present(value)) {
        text += QStringLiteral(" from ") + source_text(source);
    }
    return text;
}

} // namespace

QString source_text(Source source) {
    switch (source) {
    case Source::None:
        break;
    case Source::WindowTitle:
        return QStringLiteral("the window title");
    case Source::BestPractice:
        return QStringLiteral("Best Practice's open record");
    case Source::PatientWindow:
        return QStringLiteral("the patient window");
    case Source::WindowFields:
        return QStringLiteral("the window's fields");
    case Source::Ocr:
        return QStringLiteral("the screen (OCR)");
    }
    return QStringLiteral("nowhere");
}

QDate today_of(const platform::Platform& platform) {
    const platform::LocalTime now = platform.clock->local_now();
    return QDate(now.year, now.month, now.day);
}

std::optional<BpCurrentPatient> read_registry_at_press(platform::Registry& registry) {
    try {
        return read_bp_current_patient(registry);
    } catch (...) {
        return std::nullopt;
    }
}

CaptureResult run_capture_chain(const platform::Platform& platform, const QString& title,
                                platform::WindowHandle handle,
                                const std::optional<BpCurrentPatient>& registry_at_press) {
    CaptureResult r;
    r.title = title;
    r.handle = handle;
    const QDate today = today_of(platform);
    // The window whose fields may give the date: one that shows the captured patient.
    platform::WindowHandle fields_window = 0;

    // 1. The title of the window in front. A date in a title that names nobody belongs to
    // nobody.
    const PatientPair from_title = parse_window_title(title, today);
    if (present(from_title.name)) {
        r.name = from_title.name;
        r.name_from = Source::WindowTitle;
        fields_window = r.handle;
        if (present(from_title.dob)) {
            r.dob = from_title.dob;
            r.dob_from = Source::WindowTitle;
        }
    }

    // 2. Best Practice's current patient.
    BpCurrentPatient registry;
    try {
        registry = read_bp_current_patient(*platform.registry);
    } catch (...) {
        diag::line(QStringLiteral("[BPreg] registry read failed: ") + failure_message());
        registry = BpCurrentPatient{};
    }
    if (registry_at_press && !same_name(registry_at_press->name, registry.name)) {
        diag::line(QStringLiteral("[BPreg] Open record changed after the key press (") +
                   diag::quoted(registry_at_press->name) + QStringLiteral(", now ") +
                   diag::quoted(registry.name) + QStringLiteral("); not used"));
        registry = BpCurrentPatient{};
    }

    // 3. Best Practice in front.
    const bool bp_in_front = is_best_practice_title(title);

    // 4. The registry decides over the title.
    platform::WindowHandle set_aside = 0;
    if (present(registry.name)) {
        if (present(r.name) && !same_name(r.name, registry.name)) {
            diag::line(QStringLiteral("[BPreg] Overriding title name ") + diag::quoted(r.name) +
                       QStringLiteral(" with registry name ") + diag::quoted(registry.name));
            // The title's date is the other patient's, and so are the fields of its window.
            r.conflict = NameConflict{*registry.name, Source::BestPractice, *r.name, r.name_from};
            r.dob.reset();
            r.dob_from = Source::None;
            fields_window = 0;
        } else if (!present(r.name)) {
            // The window in front names nobody: its fields show the open record only when it
            // is Best Practice's.
            fields_window = bp_in_front ? r.handle : 0;
        }
        r.name = registry.name;
        r.name_from = Source::BestPractice;
        diag::line(QStringLiteral("[BPreg] Using registry patient: ") + diag::quoted(r.name));
    } else if (bp_in_front && registry.available) {
        if (present(r.name)) {
            diag::line(QStringLiteral("[BPreg] BP focused, CurrentPatient cleared; discarding "
                                      "possibly-stale title name ") +
                       diag::quoted(r.name));
            set_aside = r.handle;
        }
        r.name.reset();
        r.name_from = Source::None;
        r.dob.reset();
        r.dob_from = Source::None;
        fields_window = 0;
    }

    // 5. A patient form window of the same program.
    if (!present(r.name) && r.handle != 0) {
        guarded("[Zedmed] patient-window search failed: ", [&] {
            const std::optional<WindowCandidate> form =
                find_zedmed_patient_window(platform, r.handle, today, set_aside);
            if (!form) {
                return;
            }
            r.name = form->name;
            r.name_from = Source::PatientWindow;
            if (const PatientPair own = parse_window_title(form->title, today); present(own.dob)) {
                r.dob = own.dob;
                r.dob_from = Source::PatientWindow;
            }
            r.title = form->title;
            r.handle = form->handle;
            fields_window = form->handle;
            diag::line(QStringLiteral("[Zedmed] Using patient form: name=") + diag::quoted(r.name));
        });
    }

    // 6. OCR of the window, or of the whole screen without one.
    if (!present(r.name)) {
        guarded("[OCR] capture failed: ", [&] {
            const OcrPatient ocr = capture_zedmed_via_ocr(platform, r.handle, today);
            if (!present(ocr.name)) {
                return;
            }
            r.name = ocr.name;
            r.name_from = Source::Ocr;
            if (present(ocr.dob)) {
                r.dob = ocr.dob;
                r.dob_from = Source::Ocr;
            }
            fields_window = r.handle;
            diag::line(QStringLiteral("[OCR] Using OCR capture: name=") + diag::quoted(r.name) +
                       QStringLiteral(" dob=") + diag::quoted(r.dob));
        });
    }

    // 7. The date shown in the controls of the window that shows this patient.
    if (present(r.name) && !present(r.dob)) {
        if (fields_window != 0) {
            guarded("[F12] DOB scrape failed: ", [&] {
                if (std::optional<QString> dob =
                        scrape_dob_from_window(platform, fields_window, today);
                    present(dob)) {
                    r.dob = std::move(dob);
                    r.dob_from = Source::WindowFields;
                }
            });
        } else if (r.handle != 0) {
            diag::line("[F12] DOB scrape skipped: the window in front may show another patient");
        }
    }

    if (!present(r.name)) {
        r.name.reset();
        r.name_from = Source::None;
    }
    if (!present(r.dob)) {
        r.dob.reset();
        r.dob_from = Source::None;
    }
    if (r.conflict) {
        diag::line(QStringLiteral("[F12] Conflict: ") +
                   with_source(r.conflict->kept, r.conflict->kept_from) + QStringLiteral(", ") +
                   with_source(r.conflict->set_aside, r.conflict->set_aside_from));
    }
    diag::line(QStringLiteral("[F12] Captured name=") + with_source(r.name, r.name_from) +
               QStringLiteral(" dob=") + with_source(r.dob, r.dob_from));
    return r;
}

} // namespace tw::capture
