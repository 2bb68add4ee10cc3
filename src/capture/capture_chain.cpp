#include "capture/capture_chain.h"

#include "capture/birth_date.h"
#include "capture/dob_finder.h"
#include "capture/ocr_capture.h"
#include "capture/title_parser.h"
#include "capture/zedmed_window.h"
#include "common/diagnostics.h"

#include <QRegularExpression>

#include <algorithm>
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

const QString WINDOW_CHANGED =
    QStringLiteral("The window changed after the key press: check the patient.");
const QString RECORD_CHANGED =
    QStringLiteral("Best Practice's open record changed after the key press: check the patient.");
const QString BP_NOT_IN_FRONT =
    QStringLiteral("Best Practice is not in front, so its open record was not filled in.");
const QString BP_NO_RECORD =
    QStringLiteral("Best Practice has no record open: the name in its title was not used.");

// Programs whose documents, messages and pages may carry "Best Practice" in their titles,
// by the file name of the program, lower case, without ".exe".
const QStringList NOT_BEST_PRACTICE_PROGRAMS = {
    "winword",  "excel",    "outlook",     "msedge",   "chrome",        "firefox",
    "explorer", "iexplore", "firefox-esr", "chromium", "google-chrome", "microsoft-edge",
};

// The title's segments, trimmed, empty ones left out.
QStringList title_segments(const QString& title) {
    static const QRegularExpression CUT(
        QStringLiteral("\\s[-|:]\\s|[\\x{2013}\\x{2014}()\\[\\]{}<>]"));
    QStringList segments;
    for (const QString& part : title.split(CUT)) {
        if (const QString t = part.trimmed(); !t.isEmpty()) {
            segments.append(t);
        }
    }
    return segments;
}

// The words of a display name that tell the person, case-folded, in given-names-first order,
// without forms of address.
QStringList name_words(QString name) {
    name.replace(QChar(0x2019), QLatin1Char('\''));
    if (const qsizetype comma = name.indexOf(QLatin1Char(',')); comma >= 0) {
        name = name.mid(comma + 1) + QLatin1Char(' ') + name.left(comma);
    }
    QStringList words;
    for (QString word : name.toCaseFolded().split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                  Qt::SkipEmptyParts)) {
        if (word.endsWith(QLatin1Char('.'))) {
            word.chop(1);
        }
        if (!word.isEmpty() && !_NAME_TITLES.contains(word)) {
            words.append(word);
        }
    }
    return words;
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

bool is_best_practice_window(const QString& title, const QString& image_name) {
    QString program = image_name.toLower();
    if (program.endsWith(QLatin1String(".exe"))) {
        program.chop(4);
    }
    if (NOT_BEST_PRACTICE_PROGRAMS.contains(program)) {
        return false;
    }
    const QStringList segments = title_segments(title);
    return std::any_of(segments.begin(), segments.end(), [](const QString& segment) {
        return segment.compare(QLatin1String("best practice"), Qt::CaseInsensitive) == 0 ||
               segment.compare(QLatin1String("bp premier"), Qt::CaseInsensitive) == 0;
    });
}

bool same_patient_name(const QString& a, const QString& b) {
    const QStringList x = name_words(a);
    const QStringList y = name_words(b);
    if (x.isEmpty() || y.isEmpty()) {
        return false;
    }
    if (x == y) {
        return true;
    }
    // Given name and surname agree, and only one side names anyone between them.
    return x.size() >= 2 && y.size() >= 2 && std::min(x.size(), y.size()) == 2 &&
           x.front() == y.front() && x.back() == y.back();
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

namespace {

// Whether `handle` still carries the title read at the press. A window that is gone, or now
// carries another title, shows something else than what the user pressed over.
bool window_unchanged(platform::DesktopWindows& desktop, platform::WindowHandle handle,
                      const QString& title_at_press) {
    try {
        const QString now = QString::fromStdString(desktop.window_title(handle)).trimmed();
        if (now == title_at_press.trimmed()) {
            return true;
        }
        diag::line(QStringLiteral("[F12] The window's title changed after the key press (now ") +
                   diag::quoted(now) + QStringLiteral("): nothing more read from it"));
    } catch (...) {
        diag::line(QStringLiteral("[F12] The window is gone since the key press: ") +
                   failure_message());
    }
    return false;
}

std::string image_name_of(platform::DesktopWindows& desktop, platform::WindowHandle handle) {
    if (handle == 0) {
        return {};
    }
    try {
        return desktop.process_image_name(handle);
    } catch (...) {
        return {};
    }
}

} // namespace

CaptureResult run_capture_chain(const platform::Platform& platform, const QString& title,
                                platform::WindowHandle handle,
                                const std::optional<BpCurrentPatient>& registry_at_press) {
    CaptureResult r;
    r.title = title;
    r.handle = handle;
    const QDate today = today_of(platform);
    // The window whose fields may give the date: one whose own title names the captured
    // patient.
    platform::WindowHandle fields_window = 0;

    // 0. The press's snapshot: the window must still be what the user pressed over before
    // anything more is read from it.
    const bool window_readable = handle != 0 && window_unchanged(*platform.desktop, handle, title);
    if (handle != 0 && !window_readable) {
        r.notices.append(WINDOW_CHANGED);
    }

    // 1. The title read at the press.
    const PatientPair from_title = parse_window_title(title, today);
    if (present(from_title.name)) {
        r.name = from_title.name;
        r.name_from = Source::WindowTitle;
        fields_window = window_readable ? r.handle : 0;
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
        r.notices.append(RECORD_CHANGED);
        registry = BpCurrentPatient{};
    }

    // 3. Best Practice in front: its name is a segment of the title, and the window is not an
    // office program's or a browser's.
    const bool bp_in_front = is_best_practice_window(
        title, QString::fromStdString(image_name_of(*platform.desktop, r.handle)));

    // 4. The registry decides over the title while Best Practice is in front; otherwise its
    // record is only offered.
    platform::WindowHandle set_aside = 0;
    if (present(registry.name) && !bp_in_front) {
        if (present(r.name) && same_patient_name(*r.name, *registry.name)) {
            diag::line(QStringLiteral("[BPreg] Registry patient ") + diag::quoted(registry.name) +
                       QStringLiteral(" is the window's patient"));
        } else {
            diag::line(QStringLiteral("[BPreg] Best Practice not in front: offering registry "
                                      "patient ") +
                       diag::quoted(registry.name) + QStringLiteral(", not filling it in"));
            r.offered_name = registry.name;
            r.notices.append(BP_NOT_IN_FRONT);
        }
    } else if (present(registry.name)) {
        if (present(r.name) && !same_patient_name(*r.name, *registry.name)) {
            diag::line(QStringLiteral("[BPreg] Overriding title name ") + diag::quoted(r.name) +
                       QStringLiteral(" with registry name ") + diag::quoted(registry.name));
            // The title's date is the other patient's, and so are the fields of its window.
            r.conflict = NameConflict{*registry.name, Source::BestPractice, *r.name, r.name_from};
            r.dob.reset();
            r.dob_from = Source::None;
            fields_window = 0;
        } else if (!present(r.name)) {
            // A screen of Best Practice that names nobody (the inbox, the appointment book) may
            // list other patients: its fields are not the record's.
            fields_window = 0;
        }
        r.name = registry.name;
        r.name_from = Source::BestPractice;
        diag::line(QStringLiteral("[BPreg] Using registry patient: ") + diag::quoted(r.name));
    } else if (bp_in_front && registry.available) {
        if (present(r.name)) {
            diag::line(QStringLiteral("[BPreg] BP focused, CurrentPatient cleared; discarding "
                                      "possibly-stale title name ") +
                       diag::quoted(r.name));
            r.notices.append(BP_NO_RECORD);
            set_aside = r.handle;
        }
        r.name.reset();
        r.name_from = Source::None;
        r.dob.reset();
        r.dob_from = Source::None;
        fields_window = 0;
    }

    // 5. A patient form window of the same program.
    if (!present(r.name) && window_readable) {
        guarded("[Zedmed] patient-window search failed: ", [&] {
            const std::optional<WindowCandidate> form =
                find_zedmed_patient_window(platform, r.handle, today, set_aside, &r.notices);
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

    // 6. OCR of the window, or of the whole screen without one. Its date comes with its name
    // or not at all: the window's fields are not read for an OCR name.
    if (!present(r.name) && (handle == 0 || window_readable)) {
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
            fields_window = 0;
            diag::line(QStringLiteral("[OCR] Using OCR capture: name=") + diag::quoted(r.name) +
                       QStringLiteral(" dob=") + diag::quoted(r.dob));
        });
    }

    // 7. The date shown in the controls of the window whose title names this patient.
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
    // The offer stands beside what the window in front gave: the same person needs no offer,
    // another one is a conflict the user settles.
    if (r.offered_name && r.name) {
        if (same_patient_name(*r.name, *r.offered_name)) {
            r.offered_name.reset();
            r.notices.removeAll(BP_NOT_IN_FRONT);
        } else if (!r.conflict) {
            r.conflict = NameConflict{*r.name, r.name_from, *r.offered_name, Source::BestPractice};
        }
    }
    if (r.dob && two_digit_year_in_doubt(*r.dob, today)) {
        r.dob_year_in_doubt = true;
        diag::line(QStringLiteral("[F12] Two-digit year in doubt: ") + diag::quoted(r.dob));
    }
    if (r.conflict) {
        diag::line(QStringLiteral("[F12] Conflict: ") +
                   with_source(r.conflict->kept, r.conflict->kept_from) + QStringLiteral(", ") +
                   with_source(r.conflict->set_aside, r.conflict->set_aside_from));
    }
    for (const QString& notice : std::as_const(r.notices)) {
        diag::line(QStringLiteral("[F12] Notice: ") + notice);
    }
    diag::line(QStringLiteral("[F12] Captured name=") + with_source(r.name, r.name_from) +
               QStringLiteral(" dob=") + with_source(r.dob, r.dob_from));
    return r;
}

} // namespace tw::capture
