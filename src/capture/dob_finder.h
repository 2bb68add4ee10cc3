#pragma once

// Finds a date of birth among the texts a window shows: the texts of its Win32 child windows
// first, the names and values of its UI Automation elements second. The date is returned as
// "dd/mm/yyyy".

#include "platform/platform.h"

#include "capture/patterns.h"
#include <QDate>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace tw::capture {

// The pattern texts, exactly as the engine receives them. `\d`, `\s` and `\b` follow Unicode,
// as in the title parser.
inline constexpr std::string_view _DOB_DATE_RX_TEXT =
    R"(\b(\d{1,2}[/\-\.\s]\d{1,2}[/\-\.\s]\d{2,4})\b)";
// Case-insensitive.
inline constexpr std::string_view _DOB_LABEL_RX_TEXT =
    R"((?:date\s*of\s*birth|d\s*\.?\s*o\s*\.?\s*b\s*\.?|dob|born|birth\s*date)\s*[:\-]?\s*)";
// Case-insensitive, matched against a whole text.
inline constexpr std::string_view _DOB_LABEL_ONLY_RX_TEXT =
    R"(\s*(d\s*\.?\s*o\s*\.?\s*b\s*\.?|dob|date\s*of\s*birth|born|birth\s*date)\s*:?\s*)";
inline constexpr std::string_view _ACCELERATOR_RX_TEXT = R"(&(?!&))";

// A date: group 1.
extern const Pattern _DOB_DATE_RX;
// A date-of-birth label with its optional ":" or "-" and the white space after it.
extern const Pattern _DOB_LABEL_RX;
// A text that is nothing but a label (anchored at both ends).
extern const Pattern _DOB_LABEL_ONLY_RX;
// A menu accelerator "&" (one not followed by another "&").
extern const Pattern _ACCELERATOR_RX;

// How far from a label a date is looked for, in entries each way.
inline constexpr int WINDOW = 5;
// A label entry found by its beginning is shorter than this many characters.
inline constexpr int _LABEL_MAX_CHARS = 25;
// The diagnostic listing shows this many texts, each cut to this many characters.
inline constexpr int _LISTED_TEXTS = 25;
inline constexpr int _LISTED_CHARS = 80;

// The patient's date of birth among the texts, normalised; absent when there is none. It
// stands in a label's own text, after the label, or in a neighbouring text that is nothing but
// a date; a neighbour with a date among other words, or one that names another date, ends the
// search in that direction, and a label that names another person is no label. The first label
// with a date within reach decides; a date that cannot be a birth date on `today` gives none.
std::optional<QString> find_dob_in_text_list(const QStringList& texts, const QDate& today);

// "dd/mm/yyyy" when the text is a date of birth on `today` (day, month, year; a two-digit
// year the latest that is not in the future), else absent.
std::optional<QString> _normalise_date(const QString& raw, const QDate& today);

// The texts of the window's Win32 descendants, trimmed, blank ones left out. Empty when the
// Win32 window functions are missing or there is no window.
QStringList _enum_child_texts(platform::DesktopWindows& desktop, platform::WindowHandle window);

// The names and values of the window's UI Automation descendants, each element's name
// before its value. Empty when the component is missing or the walk fails.
QStringList _scrape_dob_via_uiautomation(platform::UiAutomation& automation,
                                         platform::WindowHandle window);

// The date of birth shown in the window's controls, normalised, or absent. Tries the Win32
// texts first and UI Automation only when they hold no date, writing "[DOB scrape]" lines.
std::optional<QString> scrape_dob_from_window(const platform::Platform& platform,
                                              platform::WindowHandle window, const QDate& today);

} // namespace tw::capture
