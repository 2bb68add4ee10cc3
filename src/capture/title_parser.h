#pragma once

// Reads a patient's name and date of birth out of a clinical program's window title.
// Pure text processing: no window, file or global state is touched, and every function
// may run on any thread (each pattern is compiled once, at its first use).

#include "capture/patterns.h"
#include <QDate>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace tw::capture {

// A name and a date of birth, each a non-empty text or absent.
struct PatientPair {
    std::optional<QString> name;
    std::optional<QString> dob;
};

// The compiled patterns. `\d`, `\s` and `\b` follow Unicode; bracketed letter ranges cover
// the ASCII letters only. Group 1 of DOB_PATTERN is the whole date; group 1 of the two comma
// forms is the surname, group 2 the given names.
extern const Pattern DOB_PATTERN;
extern const Pattern NAME_PATTERN_COMMA_CAPS;
extern const Pattern NAME_PATTERN_COMMA_MIXED;

// The pattern texts, exactly as the engine receives them.
inline constexpr std::string_view DOB_PATTERN_TEXT = R"((\d{1,2}[/\-.]\d{1,2}[/\-.]\d{2,4}))";
inline constexpr std::string_view NAME_PATTERN_COMMA_CAPS_TEXT =
    R"(\b([A-Z][A-Z\'\-]+),\s*([A-Z][a-z\-\']+(?:\s+[A-Z][a-z\-\']+)*))";
inline constexpr std::string_view NAME_PATTERN_COMMA_MIXED_TEXT =
    R"(\b([A-Z][a-zA-Z\'\-]+),\s*([A-Z][a-zA-Z\-\']+(?:\s+[A-Z][a-zA-Z\-\']+)*))";

// Words that describe a record rather than name a patient (lower case).
inline constexpr std::array<std::string_view, 18> NAME_NOISE_WORDS = {
    "age",  "aged", "born", "day",     "days",   "dob",  "month", "months", "mth",
    "mths", "old",  "open", "patient", "record", "year", "years", "yr",     "yrs",
};

// Forms of address that may lead a name (lower case).
inline constexpr std::array<std::string_view, 20> TITLES = {
    "dr",   "dr.", "fr",  "lady", "lord", "miss",  "miss.", "mr",   "mr.", "mrs",
    "mrs.", "ms",  "ms.", "mx",   "prof", "prof.", "rev",   "rev.", "sir", "sr",
};

// Application names cut from either end of a title, tried in this order (lower case).
inline constexpr std::array<std::string_view, 21> APP_SUFFIXES = {
    "best practice",
    "bp premier",
    "bp premier - clinical",
    "medical director",
    "md3",
    "genie",
    "zedmed",
    "communicare",
    "shexie",
    "medtech32",
    "medilink",
    "front desk",
    "google chrome",
    "microsoft edge",
    "mozilla firefox",
    "firefox",
    "chrome",
    "edge",
    "opera",
    "brave",
    "safari",
};

// Texts that are never a patient's name (lower case).
inline constexpr std::array<std::string_view, 23> _TITLE_BLACKLIST = {
    "amazon appstream",
    "amazon dcv",
    "appstream",
    "best practice",
    "brave",
    "chrome",
    "dcv",
    "edge",
    "firefox",
    "google chrome",
    "internet explorer",
    "medical director",
    "melbourne",
    "microsoft edge",
    "mozilla firefox",
    "new tab",
    "opera",
    "safari",
    "sydney",
    "zedmed",
    "zedmed clinical",
    "zedmed cloud",
    "zedmed office",
};

// Words that stand before a surname as part of it ("DE LA CRUZ", "Da Silva", "ST JOHN"),
// lower case. A name holds letters, hyphens and apostrophes only, so "ST. JOHN" gives none.
inline constexpr std::array<std::string_view, 29> NAME_PARTICLES = {
    "al",    "bin", "binti", "da",    "dal", "das", "de",  "degli", "dei", "del",
    "della", "den", "der",   "des",   "di",  "do",  "dos", "du",    "el",  "la",
    "le",    "lo",  "st",    "saint", "ste", "ten", "ter", "van",   "von",
};

// Words that follow a name without being part of it (a sex, an age marker, the start of an
// identifier, another person): they end the given names, and what comes after them is not
// read (lower case).
inline constexpr std::array<std::string_view, 24> NAME_STOP_WORDS = {
    "carer", "chart", "dva",      "father", "female", "gender", "guardian", "id",
    "ihi",   "male",  "medicare", "mother", "mrn",    "nhi",    "nok",      "partner",
    "ref",   "sex",   "spouse",   "ur",     "urn",    "yo",     "yof",      "yom",
};

// True when the word, in any case, is one of NAME_STOP_WORDS or a possessive ("Mother's").
bool is_name_stop_word(QStringView word);

// The words up to the first stop word.
QStringList words_before_stop_word(const QStringList& words);

// Titles longer than this are read only up to the last white space within this many
// characters: no clinical program's title is that long, and a cut at white space never
// splits a name or a date.
inline constexpr qsizetype MAX_TITLE_CHARS = 1000;

// The separators that join an application name to the rest of a title, in order.
inline constexpr std::array<std::string_view, 4> APP_SEPARATORS = {" - ", " -- ", " : ", " | "};

// Turns one window title into a patient pair. Never throws; a title that names no patient
// gives an absent name. The date is returned exactly as the title writes it, and only when
// it can be the patient's date of birth on `today`: it stands alone (not cut from a longer
// run), after the start of the name or behind a birth-date label, with no word of another
// person or another date just before it.
PatientPair parse_window_title(const std::optional<QString>& title, const QDate& today);

// The title without the application's own words around the patient. An empty title is
// returned unchanged.
QString _strip_app_chrome(const QString& title);

// True for a token of at least two characters with a letter and no digit.
bool _looks_like_name(const QString& token);

// Capitalises each letters-only part of each word (parts are cut at hyphens and
// apostrophes, which stay) and joins the words with single blanks: "McDONALD" gives
// "Mcdonald", "d'example-sample" gives "D'Example-Sample".
QString _title_case_name(const QStringList& words);

// Upper-cases every letter that begins the text or follows a character that is not a cased
// letter, and lower-cases every other letter: "O'SAMPLE" gives "O'Sample". Combining marks
// belong to the letter before them. The text keeps its length.
QString title_case(const QString& text);

} // namespace tw::capture
