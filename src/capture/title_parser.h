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
inline constexpr auto NAME_PARTICLES = std::to_array<std::string_view>({
    "abu",   "al",    "ap",  "bat", "ben",   "bin", "binti", "da",  "dal", "das",
    "de",    "degli", "dei", "del", "della", "den", "der",   "des", "di",  "do",
    "dos",   "du",    "el",  "ibn", "la",    "le",  "lo",    "mac", "nic", "st",
    "saint", "ste",   "ten", "ter", "ua",    "van", "von",   "zu",
});
// The same for particles written with letters beyond ASCII (Irish "Ó", "Ní", "Uí").
inline constexpr auto NAME_PARTICLES_ACCENTED =
    std::to_array<std::u16string_view>({u"\u00F3", u"n\u00ED", u"u\u00ED"});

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

// Words that are never part of a patient's name in a title or on a screen: the clinical
// programs' screens and records, office and browser programs, the words of messages, results
// and sites (lower case). A word of a real name is never listed, so that a name that holds one
// is lost rather than guessed.
inline constexpr auto NON_NAME_WORDS = std::to_array<std::string_view>({
    "about",
    "account",
    "accounts",
    "action",
    "actions",
    "address",
    "admin",
    "administrator",
    "alert",
    "alerts",
    "allergies",
    "allergy",
    "amazon",
    "amended",
    "appointment",
    "appointments",
    "appstream",
    "archived",
    "assessment",
    "assessments",
    "backup",
    "best",
    "billing",
    "blood",
    "book",
    "booking",
    "bookings",
    "bp",
    "brave",
    "calendar",
    "call",
    "cancel",
    "care",
    "careplan",
    "centre",
    "center",
    "chrome",
    "citrix",
    "claim",
    "claims",
    "clinic",
    "clinical",
    "clinics",
    "close",
    "collected",
    "collection",
    "communicare",
    "condition",
    "conditions",
    "confidential",
    "connecting",
    "consult",
    "consultation",
    "consultations",
    "contacts",
    "correspondence",
    "dashboard",
    "database",
    "dcv",
    "deceased",
    "department",
    "dept",
    "desk",
    "desktop",
    "detail",
    "details",
    "diagnoses",
    "diagnosis",
    "diary",
    "director",
    "document",
    "documents",
    "download",
    "draft",
    "ecg",
    "edge",
    "edit",
    "email",
    "emergency",
    "encounter",
    "encounters",
    "error",
    "excel",
    "explorer",
    "export",
    "fasting",
    "fbc",
    "file",
    "files",
    "final",
    "firefox",
    "form",
    "forms",
    "forward",
    "front",
    "fw",
    "fwd",
    "general",
    "genie",
    "google",
    "health",
    "help",
    "history",
    "home",
    "hospital",
    "html",
    "imaging",
    "immunisation",
    "immunisations",
    "immunization",
    "import",
    "inactive",
    "inbox",
    "incoming",
    "info",
    "information",
    "inpatient",
    "interpreter",
    "internet",
    "investigation",
    "investigations",
    "invoice",
    "invoices",
    "item",
    "items",
    "letter",
    "letterhead",
    "letters",
    "list",
    "lists",
    "loading",
    "locked",
    "login",
    "logon",
    "logout",
    "mail",
    "main",
    "management",
    "manager",
    "md",
    "medical",
    "medication",
    "medications",
    "medicines",
    "medtech",
    "menu",
    "message",
    "messages",
    "microsoft",
    "mozilla",
    "needed",
    "new",
    "normal",
    "note",
    "notes",
    "observations",
    "obs",
    "offline",
    "online",
    "only",
    "open",
    "opera",
    "options",
    "outbox",
    "outgoing",
    "outlook",
    "outpatient",
    "page",
    "pathology",
    "patients",
    "payment",
    "payments",
    "pending",
    "phone",
    "plan",
    "plans",
    "portal",
    "practice",
    "premier",
    "preliminary",
    "prescription",
    "prescriptions",
    "preview",
    "print",
    "problem",
    "problems",
    "procedure",
    "procedures",
    "progress",
    "queue",
    "radiology",
    "read",
    "received",
    "reception",
    "recall",
    "recalls",
    "referral",
    "referrals",
    "reminder",
    "reminders",
    "remote",
    "reply",
    "report",
    "reported",
    "reports",
    "request",
    "requested",
    "requests",
    "required",
    "result",
    "results",
    "room",
    "routine",
    "safari",
    "scan",
    "scanned",
    "scans",
    "schedule",
    "screen",
    "script",
    "scripts",
    "search",
    "send",
    "sent",
    "server",
    "services",
    "session",
    "settings",
    "setup",
    "sheet",
    "site",
    "sms",
    "specimen",
    "specimens",
    "status",
    "summary",
    "surgery",
    "sync",
    "system",
    "tab",
    "task",
    "tasks",
    "telehealth",
    "template",
    "templates",
    "test",
    "tests",
    "today",
    "tomorrow",
    "unit",
    "unread",
    "untitled",
    "update",
    "updated",
    "upload",
    "uploaded",
    "urgent",
    "urine",
    "vaccination",
    "video",
    "view",
    "visit",
    "visits",
    "vitals",
    "waiting",
    "warning",
    "warnings",
    "welcome",
    "window",
    "word",
    "workspace",
    "xray",
    "yesterday",
    "zedmed",
    "adobe",
    "acrobat",
    "reader",
    "pdf",
    "bit",
    "sex",
    "gender",
    "date",
    "birth",
    "responding",
    "teams",
    "chat",
    "notepad",
    "paint",
    "save",
    "as",
    "security",
    "windows",
    "current",
    "rx",
    "sick",
    "certificate",
    "chronic",
    "disease",
    "therapeutic",
    "guidelines",
    "healthpathways",
    "pathways",
    "sign",
    "in",
    "nps",
    "medicinewise",
    "sonic",
    "dx",
    "libreoffice",
    "writer",
    "calc",
    "hcc",
    "atsi",
    "csc",
    "ndis",
    "family",
    "household",
    "linkedin",
    "teamviewer",
    "contact",
    "day",
    "banking",
    "check",
    "travel",
    "medicine",
    "compensation",
    "workers",
    "skin",
    "daily",
});

// Words of the screens that list many patients: a title that names one ("Appointment Book -
// Kate Example", "Inbox - Kate Example") shows a list, not a record (lower case).
inline constexpr auto LIST_SCREEN_WORDS = std::to_array<std::string_view>({
    "household",
    "appointment",
    "appointments",
    "book",
    "inbox",
    "outbox",
    "waiting",
    "search",
    "list",
    "queue",
    "diary",
    "schedule",
    "calendar",
    "accounts",
    "messages",
    "tasks",
    "sheet",
});

// Programs whose windows never show a patient's record: a title that names one of them as a
// segment ("CITIZEN Joan - File Explorer", "Chat | Kate Example | Microsoft Teams") gives no
// name (lower case).
inline constexpr auto NON_RECORD_PROGRAMS = std::to_array<std::string_view>({
    "file explorer",
    "explorer",
    "microsoft teams",
    "teams",
    "word",
    "microsoft word",
    "excel",
    "microsoft excel",
    "outlook",
    "microsoft outlook",
    "notepad",
    "adobe acrobat reader",
    "acrobat reader",
    "paint",
    "snipping tool",
    "onenote",
    "powerpoint",
    "skype",
    "zoom",
    "whatsapp",
    "slack",
    "teamviewer",
    "linkedin",
    "google search",
    "libreoffice writer",
    "libreoffice calc",
    "windows security",
    "mozilla thunderbird",
    "thunderbird",
    "foxit pdf reader",
    "foxit reader",
    "foxit pdf editor",
    "pdf-xchange editor",
    "pdf-xchange viewer",
    "nitro pro",
    "sumatrapdf",
    "notepad++",
    "wordpad",
    "control panel",
    "command prompt",
    "windows powershell",
    "quick assist",
    "media player",
    "windows media player",
    "event viewer",
    "task manager",
    "zoom meeting",
    "zoom workplace",
    "calculator",
});

// Words of a patient's sex after the name (lower case); "M" and "F" count in capitals only.
inline constexpr std::array<std::string_view, 4> SEX_WORDS = {"male", "female", "man", "woman"};

// Titles longer than this are read only up to the last white space within this many
// characters: no clinical program's title is that long, and a cut at white space never
// splits a name or a date.
inline constexpr qsizetype MAX_TITLE_CHARS = 1000;

// The separators that join an application name to the rest of a title, in order.
inline constexpr std::array<std::string_view, 4> APP_SEPARATORS = {" - ", " -- ", " : ", " | "};

// Turns one window title into a patient pair, on positive evidence only. Never throws.
//
// The title, without the application's own words, falls into segments (at " - ", " | ",
// " : ", " / ", en and em dashes and brackets). A segment gives a name when it is a whole name
// and everything else in it is accounted for: "SURNAME, Given Names", a surname in capitals
// before or after the given names, or given names and surname in mixed case, with forms of
// address, ages, a sex, birth-date labels, dates and identifiers around it. The title gives
// that name when it is the only one and nobody else is named (no clinician or user, no second
// person or merged record), or when a patient label ("Patient:", "Pt:") marks exactly one.
//
// The date of birth is taken only for that name: a date behind a birth-date label (all such
// dates the same day), or else the title's only date when it follows the whole name directly,
// with nothing between but separators, an age or a sex. It must be a possible birth date on
// `today` and fit any age the title states. A date in digits is returned as the title writes
// it; one with a month name, or an ISO date, as "dd/mm/yyyy".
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
