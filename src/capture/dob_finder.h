#pragma once

// Finds the patient's date of birth among the controls a window shows: the texts of its Win32
// child windows first, the names and values of its UI Automation elements second.
//
// A date is taken only on positive evidence: it stands in a birth-date label's own text right
// after the label ("DOB: 07/08/1961"), or it is the whole value the label owns. The value a
// label owns is the control to its right on the same row or the one directly below it when the
// controls' rectangles are known, else the next control in the system's order. Everything else
// gives no date:
// - a date reached through other texts, or one that stands among other words;
// - a label that names another person ("Mother's DOB", "Cardholder DOB"), or one under another
//   person's heading ("Next of kin", "Emergency contact", a "Mother" group);
// - a label without a colon that has a date directly on both sides, or whose date is followed
//   by another label (a form that writes values before their labels: "07/08/1961 | DOB |
//   02/12/2026 | Last visit");
// - a date followed by another person's word, or by an age that does not fit it;
// - two birth-date labels of the patient with different dates, or one whose value is a date
//   that cannot be a birth date.
//
// The date handed on is "dd/mm/yyyy", except a date with a two-digit year that both centuries
// allow as a birth year (two_digit_year_in_doubt): it is handed on exactly as the window writes
// it ("07/08/20"), so that the popup can show it marked and ask for the full year.

#include "platform/platform.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw::capture {

// The texts of at most this many controls are listed in the diagnostics, each cut to this
// many characters.
inline constexpr int LISTED_TEXTS = 25;
inline constexpr int LISTED_CHARS = 80;

// A text a window shows, with its control's rectangle on the screen when known.
struct ControlText {
    QString text;
    std::optional<platform::WindowRect> rect;
};

// A date written in a text, read as a birth date.
struct WrittenBirthDate {
    QString written;           // as the text writes it
    std::optional<QDate> date; // absent when it cannot be a birth date on the day asked
    qsizetype end = 0;         // where the date ends in the text
};

// The date that begins exactly at `from` in the text, in any form a record writes after a
// birth-date label (read_labelled_birth_date: "07/08/1961", "7 Aug 1961", "1961-08-07");
// absent when no date is written there or it is cut out of a longer run of digits and letters.
std::optional<WrittenBirthDate> birth_date_written_at(const QString& text, qsizetype from,
                                                      const QDate& today);

// The end of the first birth-date label of the text (DOB, D.O.B., Date of birth, Born, Birth
// date, with its ":" or "-" and the white space after it) from `from` on, and its start; absent
// when there is none. A label is a whole word ("dob" in "Adobe" is none).
struct LabelSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};
std::optional<LabelSpan> birth_date_label_in(const QString& text, qsizetype from = 0);

// The date as it is handed on: "dd/mm/yyyy", or the written text when its two-digit year is in
// doubt.
QString handed_on(const WrittenBirthDate& date, const QDate& today);

// True when a stated age in the text ("(65 yrs)", "65y", "65 years 4 months", "Age 65") at its
// start disagrees with the date on `today`; false when the text states no age or a fitting one.
bool stated_age_disagrees(QStringView text, const QDate& date, const QDate& today);

// The patient's date of birth among the controls, by the rules above; absent when there is
// none the controls positively give.
std::optional<QString> find_dob_in_controls(const std::vector<ControlText>& controls,
                                            const QDate& today);

// The same for texts whose rectangles are unknown, in the system's order.
std::optional<QString> find_dob_in_text_list(const QStringList& texts, const QDate& today);

// The date of birth shown in the window's controls, or absent. Tries the Win32 texts first and
// UI Automation only when they hold no date, writing "[DOB scrape]" lines; on a system that has
// neither, one line says so.
std::optional<QString> scrape_dob_from_window(const platform::Platform& platform,
                                              platform::WindowHandle window, const QDate& today);

} // namespace tw::capture
