#pragma once

// The capture chain: works out the patient in front of the user from every capture source in
// a fixed order. Widget-free; runs on the GUI thread (the sources it asks are not
// thread-safe). The popup that ends a capture is the caller's.
//
// What it hands on is one patient's name with that same patient's date of birth, or less: a
// date travels only with the name its source found, and a value in doubt is left out.

#include "capture/bp_registry.h"
#include "platform/platform.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw::capture {

// Where a captured value came from.
enum class Source {
    None,
    WindowTitle,   // the title of the window in front
    BestPractice,  // Best Practice's open record (its registry value)
    PatientWindow, // a patient form window of the program in front (its title)
    WindowFields,  // the texts of a window's controls
    Ocr,           // the screen's text, read by OCR
};

// How diagnostic lines name a source.
QString source_text(Source source);

// Two names of two sources that the capture had to choose between: the one it kept and the
// one it set aside.
struct NameConflict {
    QString kept;
    Source kept_from = Source::None;
    QString set_aside;
    Source set_aside_from = Source::None;
};

// What one capture found: the title and window the popup shows and the later steps read
// (replaced by a patient form window when one supplied the name), the patient's name and date
// of birth, each a non-empty text or absent, where each came from, and the conflict settled.
struct CaptureResult {
    QString title;
    platform::WindowHandle handle = 0;
    std::optional<QString> name;
    std::optional<QString> dob;
    Source name_from = Source::None;
    Source dob_from = Source::None;
    std::optional<NameConflict> conflict;
    // The date's two-digit year is a possible birth year in both centuries: the popup shows
    // the date as written and asks for the full year.
    bool dob_year_in_doubt = false;
    // Best Practice's open record while another program is in front: offered in the popup as
    // one click, never filled in, never with a date.
    std::optional<QString> offered_name;
    // Every other value the chain set aside and why, one sentence each, in the order found
    // ("The window changed after the key press: check the patient."). The popup shows them
    // in its red line with the conflict.
    QStringList notices;
};

// Whether the window in front is Best Practice's: its title has "Best Practice" or "BP
// Premier" as a whole segment (segments are cut at " - ", " | ", " : ", en and em dashes and
// brackets), and its program is not one of the office programs or browsers whose documents
// and pages may carry the name (`image_name`: "WINWORD.EXE", "chrome.exe", ...).
bool is_best_practice_window(const QString& title, const QString& image_name);

// Whether two display names name the same person: equal but for letter case, form-of-address
// words ("Mrs") and a middle name that only one of them gives ("Joan Mary Citizen", "Joan
// Citizen").
bool same_patient_name(const QString& a, const QString& b);

// Today's date by the platform's clock.
QDate today_of(const platform::Platform& platform);

// Best Practice's open record as read when the key was pressed; absent when the read failed.
std::optional<BpCurrentPatient> read_registry_at_press(platform::Registry& registry);

// Runs the sources in order for a hotkey press over the window `handle` titled `title`
// (handle 0 when the listener had no window), both read together at the press. When the
// window's title now differs, the window shows something else than at the press: nothing
// more is read from it. `registry_at_press`, when given, is Best Practice's open record at
// the press: when the record read now names another patient, the record changed while the
// press waited and neither is used. Best Practice's record fills the name only while Best
// Practice is in front; otherwise it is offered. Every source's failure is reported with its
// own diagnostic line and the chain goes on; only a failure of the title parse escapes.
CaptureResult run_capture_chain(const platform::Platform& platform, const QString& title,
                                platform::WindowHandle handle,
                                const std::optional<BpCurrentPatient>& registry_at_press = {});

} // namespace tw::capture
