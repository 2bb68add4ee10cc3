#include "capture/title_parser.h"

#include "capture/birth_date.h"
#include "capture/patterns.h"

#include "common/text.h"

#include <QHash>
#include <QLatin1String>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace tw::capture {

namespace {

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QLatin1String latin1_view(std::string_view text) {
    return QLatin1String(text.data(), qsizetype(text.size()));
}

} // namespace

constinit const Pattern DOB_PATTERN{DOB_PATTERN_TEXT};
constinit const Pattern NAME_PATTERN_COMMA_CAPS{NAME_PATTERN_COMMA_CAPS_TEXT};
constinit const Pattern NAME_PATTERN_COMMA_MIXED{NAME_PATTERN_COMMA_MIXED_TEXT};

namespace {

QString strip_chrome(const QString& title, bool* patient_label);

// An application name with a bracketed part and a separator at the start of the lower-cased
// title, one pattern per entry of APP_SUFFIXES.
// Compiled at the first call, like every capture pattern.
const std::array<QRegularExpression, APP_SUFFIXES.size()>& app_bracketed_patterns() {
    static const std::array<QRegularExpression, APP_SUFFIXES.size()> patterns = [] {
        std::array<QRegularExpression, APP_SUFFIXES.size()> compiled;
        for (std::size_t i = 0; i < APP_SUFFIXES.size(); ++i) {
            compiled[i] = compiled_pattern(QLatin1String("^") +
                                           QRegularExpression::escape(latin1(APP_SUFFIXES[i])) +
                                           QLatin1String(R"(\s*\([^)]*\)\s*[-:|]\s*)"));
        }
        return compiled;
    }();
    return patterns;
}

constinit const Pattern TRAILING_TAG_PATTERN{R"(\s*\[[^\]]+\]\s*$)"};
// A browser's count of the other tabs in its window ("CITIZEN, Joan and 3 more pages - Work -
// Microsoft Edge"): the browser's words, not a second person.
constinit const Pattern TAB_COUNT_PATTERN{R"(\s+and\s+[0-9]{1,3}\s+more\s+(?:pages?|tabs?)\b)",
                                          true};
// A program's window number ("Best Practice [2]").
constinit const Pattern WINDOW_NUMBER_PATTERN{R"(\s*\[[0-9]{1,2}\])"};

using namespace text;

// A table of words, case-folded, made once at its first use.
using WordSet = QSet<QString>;

WordSet folded_set(std::initializer_list<std::span<const std::string_view>> tables) {
    WordSet set;
    for (std::span<const std::string_view> table : tables) {
        for (std::string_view entry : table) {
            set.insert(QString::fromUtf8(entry.data(), qsizetype(entry.size())).toCaseFolded());
        }
    }
    return set;
}

template <const auto& TABLE> const WordSet& set_of() {
    static const WordSet set = folded_set({TABLE});
    return set;
}

// Whether the word, in any case, is an entry of the table.
template <const auto& TABLE> bool in_table(QStringView word) {
    return set_of<TABLE>().contains(word.toString().toCaseFolded());
}

// Patient forms of address before a name ("Mrs"), read and dropped.
constexpr auto ADDRESS_WORDS = std::to_array<std::string_view>({
    "mr",
    "mrs",
    "ms",
    "miss",
    "mx",
    "mstr",
    "master",
    "rev",
    "fr",
    "sir",
    "lady",
    "lord",
    "dame",
});

// Words that mark the name after them as a clinician's or a user's, not a patient's.
constexpr auto STAFF_WORDS = std::to_array<std::string_view>({
    "dr",           "prof",
    "professor",    "nurse",
    "rn",           "en",
    "np",           "user",
    "provider",     "clinician",
    "practitioner", "doctor",
    "gp",           "logged",
    "operator",     "staff",
    "midwife",      "registrar",
    "locum",        "sr",
    "physio",       "physiotherapist",
    "psychologist", "pharmacist",
    "dietitian",    "podiatrist",
    "specialist",   "consultant",
    "surgeon",      "receptionist",
    "mbbs",         "fracgp",
    "fracp",        "fracs",
    "franzcog",     "facem",
    "phd",          "bsc",
    "mb",           "bs",
    "chb",
});

// Words that say the title shows a second person, or a record of two: no name in it is taken
// unless a patient label marks one.
constexpr auto SECOND_PERSON_WORDS = std::to_array<std::string_view>({
    "and",
    "baby",
    "brother",
    "cardholder",
    "carer",
    "caregiver",
    "dad",
    "daughter",
    "father",
    "fathers",
    "guardian",
    "holder",
    "husband",
    "kin",
    "merge",
    "merged",
    "merging",
    "mother",
    "mothers",
    "mum",
    "newborn",
    "nok",
    "parent",
    "parents",
    "partner",
    "policy",
    "referrer",
    "sibling",
    "sister",
    "son",
    "spouse",
    "twin",
    "wife",
    "nee",
    "n\xc3\xa9"
    "e",
    "formerly",
    "previous",
    "previously",
    "aka",
    "alias",
    "vs",
    "grandmother",
    "grandfather",
    "grandma",
    "grandpa",
    "grandparent",
    "nan",
    "nana",
    "aunt",
    "uncle",
    "cousin",
    "twins",
    "jr",
    "jnr",
    "junior",
    "snr",
    "senior",
    "ii",
    "iii",
    "contact",
    "child",
    "infant",
    "relative",
    "emergency",
});

// Words of a date that is not a birth, beyond those every capture source knows: a title with
// one gives no date unless a birth-date label stands before it (lower case).
constexpr auto TITLE_OTHER_DATE_WORDS = std::to_array<std::string_view>({
    "collected",
    "coll",
    "received",
    "recd",
    "rec'd",
    "lmp",
    "died",
    "booked",
    "arrived",
    "reported",
    "requested",
    "taken",
    "edd",
    "sent",
    "dated",
    "referred",
    "consult",
    "consulted",
    "ordered",
    "performed",
    "reviewed",
    "signed",
    // Documents and results: the date beside their name is the document's.
    "result",
    "results",
    "report",
    "reports",
    "referral",
    "referrals",
    "discharge",
    "summary",
    "letter",
    "letters",
    "correspondence",
    "document",
    "documents",
    "scan",
    "scanned",
    "investigation",
    "investigations",
    "imaging",
    "ultrasound",
    "x-ray",
    "xray",
    "radiology",
    "uploaded",
    "completed",
    "cancelled",
    "attended",
    // Events of a life or a record: registered, married, vaccinated on that day.
    "given",
    "vaccinated",
    "vaccine",
    "vaccination",
    "immunised",
    "immunized",
    "immunisation",
    "immunization",
    "registered",
    "married",
    "enrolled",
    // Procedures and episodes of care.
    "delivered",
    "delivery",
    "biopsy",
    "booster",
    "dose",
    "transferred",
    "follow-up",
    "followup",
    "gpmp",
    "operation",
    "op",
    "surgery",
    "procedure",
    "injury",
    "doi",
    "doa",
    "tca",
    "review",
    "admission",
    "mammogram",
});

// Flags and statuses that records show beside a name ("CITIZEN, Joan Pensioner"): never part
// of a name (lower case).
constexpr auto FLAG_WORDS = std::to_array<std::string_view>({
    "pensioner", "concession", "private", "card",        "duplicate", "palliative", "unverified",
    "verified",  "pregnant",   "vip",     "overdue",     "pt",        "visitor",    "overseas",
    "workcover", "uninsured",  "insured", "bulk-billed", "billed",
});

// Words of an identifier before its number ("MRN 12345", "UR: 678").
constexpr std::array<std::string_view, 13> ID_WORDS = {
    "mrn",      "ur",  "urn", "id", "chart",  "nhi",  "ihi",
    "medicare", "dva", "ref", "no", "number", "file",
};

// The units of an age ("45 yrs", "7y", "3 mths", "10 days").
enum class AgeUnit { None, Years, Months, Weeks, Days };

AgeUnit age_unit(QStringView word) {
    static const QHash<QString, AgeUnit> units = [] {
        static constexpr std::pair<std::string_view, AgeUnit> UNITS[] = {
            {"y", AgeUnit::Years},     {"yo", AgeUnit::Years},     {"y.o.", AgeUnit::Years},
            {"y.o", AgeUnit::Years},   {"yr", AgeUnit::Years},     {"yrs", AgeUnit::Years},
            {"year", AgeUnit::Years},  {"years", AgeUnit::Years},  {"m", AgeUnit::Months},
            {"mo", AgeUnit::Months},   {"mos", AgeUnit::Months},   {"mth", AgeUnit::Months},
            {"mths", AgeUnit::Months}, {"month", AgeUnit::Months}, {"months", AgeUnit::Months},
            {"w", AgeUnit::Weeks},     {"wk", AgeUnit::Weeks},     {"wks", AgeUnit::Weeks},
            {"week", AgeUnit::Weeks},  {"weeks", AgeUnit::Weeks},  {"d", AgeUnit::Days},
            {"day", AgeUnit::Days},    {"days", AgeUnit::Days},
        };
        QHash<QString, AgeUnit> hash;
        for (const auto& [text, unit] : UNITS) {
            hash.insert(latin1(text), unit);
        }
        return hash;
    }();
    return word.size() > 6 ? AgeUnit::None
                           : units.value(word.toString().toCaseFolded(), AgeUnit::None);
}

// An age stated in a title: the smallest and largest age in days it can mean.
struct StatedAge {
    qint64 years = 0;
    qint64 months = 0;
    qint64 weeks = 0;
    qint64 days = 0;
    bool has_years = false;
    bool has_months = false;
    bool bare = false; // a number alone, with no unit and no "Age" before it
};

// A date written in the title: where it stands, its text, and how it is written.
struct TitleDate {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
    bool numeric = true; // day, month and year in digits; otherwise a month name or ISO
    bool labelled = false;
};

constinit const Pattern NAMED_MONTH_DATE_IN_TITLE{
    R"((?<![\p{L}\p{N}])[0-9]{1,2}(?:st|nd|rd|th)?[\s\-/.]+([A-Za-z]{3,9})\.?,?[\s\-/.]+(?:[0-9]{4}|[0-9]{2})(?![\p{L}\p{N}]))"};
constinit const Pattern ISO_DATE_IN_TITLE{
    R"((?<![\p{L}\p{N}./\-])[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?![\p{L}\p{N}]|[./\-][\p{L}\p{N}]))"};
// A birth-date label that ends where a date begins.
constinit const Pattern LABEL_BEFORE_DATE{
    R"((?:^|[^\p{L}\p{N}])(?:D\s?\.?\s?O\s?\.?\s?B\.?|Born|b\.|Date\s+of\s+Birth|Birth\s*date)\s*[:\-]?\s*$)",
    true};

std::vector<TitleDate> dates_of(const QString& cleaned) {
    std::vector<TitleDate> dates;
    auto overlaps = [&](qsizetype start, qsizetype end) {
        return std::any_of(dates.begin(), dates.end(),
                           [&](const TitleDate& d) { return start < d.end && d.start < end; });
    };
    // The two rarer forms are looked for only where a title can hold them: four digits and a
    // hyphen, or a number followed by a word.
    bool iso_possible = false;
    bool named_possible = false;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        if (!cleaned.at(i).isDigit()) {
            continue;
        }
        qsizetype j = i;
        while (j < cleaned.size() && cleaned.at(j).isDigit()) {
            ++j;
        }
        iso_possible = iso_possible || (j - i == 4 && j < cleaned.size() && cleaned.at(j) == u'-');
        qsizetype k = j;
        while (k < cleaned.size() &&
               (cleaned.at(k) == u' ' || cleaned.at(k) == u'-' || cleaned.at(k) == u'/' ||
                cleaned.at(k) == u'.' || (k == j && cleaned.at(k).isLetter()))) {
            ++k;
        }
        named_possible = named_possible ||
                         (k < cleaned.size() && k > j && cleaned.at(k).isLetter()) ||
                         (j < cleaned.size() && cleaned.at(j).isLetter());
        i = j;
    }
    for (const Pattern* pattern : {&ISO_DATE_IN_TITLE, &NAMED_MONTH_DATE_IN_TITLE}) {
        if ((pattern == &ISO_DATE_IN_TITLE && !iso_possible) ||
            (pattern == &NAMED_MONTH_DATE_IN_TITLE && !named_possible)) {
            continue;
        }
        QRegularExpressionMatchIterator it = pattern->globalMatch(cleaned);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Only a real month name makes a date of letters ("7 Aug 1961", not "3 Ward 12").
            if (pattern == &NAMED_MONTH_DATE_IN_TITLE &&
                !read_labelled_birth_date(QStringLiteral("1 ") + m.captured(1) +
                                              QStringLiteral(" 1990"),
                                          QDate(2000, 1, 1))) {
                continue;
            }
            dates.push_back({m.capturedStart(0), m.capturedEnd(0), m.captured(0), false});
        }
    }
    QRegularExpressionMatchIterator it = DOB_PATTERN.globalMatch(cleaned);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!is_cut_from_longer_run(cleaned, m.capturedStart(1), m.capturedEnd(1)) &&
            !overlaps(m.capturedStart(1), m.capturedEnd(1))) {
            dates.push_back({m.capturedStart(1), m.capturedEnd(1), m.captured(1), true});
        }
    }
    std::sort(dates.begin(), dates.end(),
              [](const TitleDate& a, const TitleDate& b) { return a.start < b.start; });
    for (TitleDate& d : dates) {
        const qsizetype from = std::max<qsizetype>(0, d.start - 32);
        d.labelled =
            LABEL_BEFORE_DATE.match(QStringView(cleaned).sliced(from, d.start - from)).hasMatch();
    }
    return dates;
}

// One piece of a segment: a word, a number (with any letters joined to it, "45yrs"), a date,
// or one other character.
struct Token {
    enum class Kind { Word, Number, Date, Punct };
    Kind kind = Kind::Punct;
    QString text;
    int date = -1;  // the index of the date, for a Date
    QString folded; // a Word's case-folded form, without an abbreviation's full stop or a
                    // possessive, as the word tables are looked up by
};

bool is_word_joiner(char32_t cp) {
    return cp == U'\'' || cp == U'\u2019' || cp == U'\u02BC' || cp == U'-' || cp == U'\u2010' ||
           cp == U'\u2011';
}

// The word without the full stop of an abbreviation ("Dr." gives "Dr") or a possessive
// ("Mother's" gives "Mother").
QStringView bare(const Token& t) {
    QStringView word(t.text);
    if (word.endsWith(QLatin1Char('.'))) {
        word.chop(1);
    }
    if (word.size() > 2 && (word.endsWith(QLatin1String("'s"), Qt::CaseInsensitive) ||
                            word.endsWith(QStringLiteral("\u2019s"), Qt::CaseInsensitive))) {
        word.chop(2);
    }
    return word;
}

std::vector<Token> tokens_of(const QString& cleaned, qsizetype begin, qsizetype end,
                             const std::vector<TitleDate>& dates) {
    std::vector<Token> tokens;
    qsizetype i = begin;
    while (i < end) {
        const char32_t cp = code_point_at(cleaned, i);
        // A character that could not be read stands for nothing when it stands alone; joined to
        // a word it may have been one of its letters, and is left in to spoil the word.
        const bool lone_unreadable =
            cp == QChar::ReplacementCharacter &&
            (i == 0 || is_white(code_point_before(cleaned, i))) &&
            (i + 1 >= cleaned.size() || is_white(code_point_at(cleaned, i + 1)));
        if (is_white(cp) || lone_unreadable) {
            i += units(cp);
            continue;
        }
        const auto date = std::find_if(dates.begin(), dates.end(),
                                       [&](const TitleDate& d) { return d.start == i; });
        if (date != dates.end() && date->end <= end) {
            tokens.push_back({Token::Kind::Date, date->text, int(date - dates.begin()), {}});
            i = date->end;
            continue;
        }
        const qsizetype start = i;
        if (QChar::isLetter(cp)) {
            // Letters with their marks, apostrophes and hyphens inside ("O'Brien", "Mary-Ann")
            // and full stops of abbreviations ("D.O.B.", "Dr.").
            while (i < end) {
                const char32_t c = code_point_at(cleaned, i);
                const bool inner = (is_word_joiner(c) || c == U'.') && i + units(c) < end &&
                                   QChar::isLetter(code_point_at(cleaned, i + units(c)));
                if (is_letter_or_mark(c) || inner) {
                    i += units(c);
                } else if (c == U'.') {
                    i += 1;
                    break;
                } else {
                    break;
                }
            }
            Token word{Token::Kind::Word, cleaned.sliced(start, i - start), -1, {}};
            word.folded = bare(word).toString().toCaseFolded();
            tokens.push_back(std::move(word));
        } else if (QChar::isDigit(cp)) {
            while (i < end && (QChar::isDigit(code_point_at(cleaned, i)) ||
                               is_letter_or_mark(code_point_at(cleaned, i)))) {
                i += units(code_point_at(cleaned, i));
            }
            tokens.push_back({Token::Kind::Number, cleaned.sliced(start, i - start), -1, {}});
        } else {
            i += units(cp);
            tokens.push_back({Token::Kind::Punct, cleaned.sliced(start, i - start), -1, {}});
        }
    }
    return tokens;
}

bool is_word(const Token& t, std::string_view text) {
    return t.kind == Token::Kind::Word &&
           QStringView(t.text).compare(latin1_view(text), Qt::CaseInsensitive) == 0;
}

bool is_punct(const Token& t, char16_t c) {
    return t.kind == Token::Kind::Punct && t.text.size() == 1 && t.text.at(0) == QChar(c);
}

template <const auto& TABLE> bool is_word_in(const Token& t) {
    return t.kind == Token::Kind::Word && set_of<TABLE>().contains(t.folded);
}

bool is_particle(const Token& t) {
    if (t.kind != Token::Kind::Word || t.text.contains(QLatin1Char('.'))) {
        return false;
    }
    return in_table<NAME_PARTICLES>(t.text) ||
           std::any_of(NAME_PARTICLES_ACCENTED.begin(), NAME_PARTICLES_ACCENTED.end(),
                       [&](std::u16string_view p) {
                           return QStringView(t.text).compare(
                                      QStringView(p.data(), qsizetype(p.size())),
                                      Qt::CaseInsensitive) == 0;
                       });
}

bool all_cased_upper(QStringView word) {
    int letters = 0;
    for (qsizetype i = 0; i < word.size();) {
        const char32_t cp = code_point_at(word, i);
        if (is_cased_letter(cp)) {
            if (!QChar::isUpper(cp)) {
                return false;
            }
            ++letters;
        }
        i += units(cp);
    }
    return letters >= 2;
}

// A word that can be part of a patient's name: a capital, then letters (any script's, with
// their marks), apostrophes and hyphens, at least two letters, and not a word that titles use
// for something else.
// Program names that are never part of a name, even joined to one ("Genie-CITIZEN").
constexpr auto PROGRAM_WORDS = std::to_array<std::string_view>({
    "medicaldirector",
    "pracsoft",
    "genie",
    "zedmed",
    "communicare",
    "medtech",
    "helix",
    "chrome",
    "firefox",
    "appstream",
    "citrix",
});

// A word shaped like part of a name: a capital, then letters (any script's, with their
// marks), apostrophes and hyphens, at least two letters, no part a program's name.
bool name_shaped(const Token& t) {
    if (t.kind != Token::Kind::Word || t.text.contains(QLatin1Char('.'))) {
        return false;
    }
    const QStringView word(t.text);
    const char32_t first = code_point_at(word, 0);
    if (!QChar::isUpper(first) && QChar::category(first) != QChar::Letter_Titlecase) {
        return false;
    }
    int letters = 0;
    for (qsizetype i = 0; i < word.size();) {
        const char32_t cp = code_point_at(word, i);
        letters += QChar::isLetter(cp) ? 1 : 0;
        i += units(cp);
    }
    if (letters < 2 || is_word_joiner(code_point_before(word, word.size()))) {
        return false;
    }
    for (const QString& part : t.folded.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (set_of<PROGRAM_WORDS>().contains(part)) {
            return false;
        }
    }
    return true;
}

// Words that say what a name is not: a form of address, a clinician, another person, a label,
// another date. They are never part of a name, wherever they stand.
bool is_marker_word(const Token& t) {
    static const WordSet markers = folded_set(
        {NAME_NOISE_WORDS, ADDRESS_WORDS, STAFF_WORDS, SECOND_PERSON_WORDS, OTHER_PERSON_WORDS,
         ID_WORDS, OTHER_DATE_WORDS, TITLE_OTHER_DATE_WORDS, FLAG_WORDS});
    return markers.contains(t.folded);
}

// A word in capitals, also after a "Mc" or "Mac" written as such ("McKENZIE").
bool caps_word(QStringView word) {
    if (all_cased_upper(word)) {
        return true;
    }
    for (QLatin1String prefix : {QLatin1String("Mc"), QLatin1String("Mac")}) {
        if (word.startsWith(prefix) && all_cased_upper(word.sliced(prefix.size()))) {
            return true;
        }
    }
    return false;
}

bool is_name_word(const Token& t) {
    return name_shaped(t) && !is_marker_word(t) && !set_of<NON_NAME_WORDS>().contains(t.folded) &&
           !set_of<SEX_WORDS>().contains(t.folded) && age_unit(t.text) == AgeUnit::None;
}

// Words of the screens that are also surnames: in capitals beside given names, or before a
// comma, they are the surname ("BEST, Ann", "DAY Olivia", "MAN Wai").
constexpr auto SURNAMES_ALSO_WORDS = std::to_array<std::string_view>({
    "best",
    "day",
    "page",
    "man",
    "mo",
    "hall",
    "house",
    "street",
    "law",
    "bird",
    "park",
    "ward",
    "field",
});

bool is_particle(const Token& t);

// A word in capitals that the screens also use, standing where a surname does.
bool is_caps_surname_word(const Token& t) {
    return name_shaped(t) && caps_word(t.text) && !is_marker_word(t) &&
           (set_of<SURNAMES_ALSO_WORDS>().contains(t.folded) ||
            set_of<SEX_WORDS>().contains(t.folded) || age_unit(t.text) != AgeUnit::None);
}

// A surname before a comma: a program's words there are a surname all the same ("BEST, Ann").
bool is_comma_surname(const Token& t) {
    if (!name_shaped(t)) {
        return false;
    }
    static const WordSet never =
        folded_set({ADDRESS_WORDS, STAFF_WORDS, ID_WORDS,
                    std::to_array<std::string_view>({"dob", "born", "patient"})});
    return !never.contains(t.folded);
}

// How a name word is shown: each part of it (parts are cut at hyphens and apostrophes) that
// is written in capitals is capitalised ("O'NEIL" gives "O'Neil", "Ward-SAMPLE" gives
// "Ward-Sample"); any other part stays as written ("McKenzie").
QString shown(const Token& t) {
    QString out;
    qsizetype start = 0;
    const QString& w = t.text;
    for (qsizetype i = 0; i <= w.size(); ++i) {
        if (i == w.size() || is_word_joiner(w.at(i).unicode())) {
            const QStringView part = QStringView(w).sliced(start, i - start);
            if (all_cased_upper(part)) {
                out += _title_case_name({part.toString()});
            } else if (caps_word(part)) {
                // "McKENZIE" gives "McKenzie": the prefix as written, the rest capitalised.
                const qsizetype prefix = part.startsWith(QLatin1String("Mac")) ? 3 : 2;
                out += part.first(prefix).toString() +
                       _title_case_name({part.sliced(prefix).toString()});
            } else {
                out += part.toString();
            }
            if (i < w.size()) {
                // The hyphen characters of Unicode are written as the plain hyphen the label
                // font has.
                const char16_t joiner = w.at(i).unicode();
                out += joiner == u'\u2010' || joiner == u'\u2011' ? QChar(u'-') : w.at(i);
            }
            start = i + 1;
        }
    }
    // A capital I with a dot has no one-letter lower case in Qt's tables; inside a word it
    // is the dotted i.
    for (qsizetype i = 1; i < out.size(); ++i) {
        if (out.at(i) == QChar(0x0130) && out.at(i - 1).isLetter()) {
            out[i] = QLatin1Char('i');
        }
    }
    return out;
}

QString joined(const std::vector<Token>& words) {
    QStringList out;
    for (const Token& w : words) {
        out.append(shown(w));
    }
    return out.join(QLatin1Char(' '));
}

// What a segment of the title holds.
struct Segment {
    enum class Role { None, Patient, Staff, Other };
    Role role = Role::None;
    std::optional<QString> name;
    bool accounted = false;     // every token is a name, an age, a sex, a label, a date or an id
    bool second_person = false; // it names a second person or a record of two
    bool staff = false;         // it names a clinician or a user
    std::vector<StatedAge> ages;
    std::vector<int> dates; // the dates in it, in order
    // The tokens after the name, up to the first that is not an age, a sex or punctuation:
    // the date there follows the name directly.
    int date_after_name = -1;
    bool name_at_end = false;     // nothing follows the name in the segment
    bool has_time = false;        // a time of day stands in it
    bool only_age_or_sex = false; // nothing but ages, sexes and punctuation
    std::vector<Token> tokens;
};

// Reads an age at tokens[i]: "45 yrs", "45yrs", "(7y 2m)", "Aged 45", "65 years 4 months";
// returns the tokens it takes, 0 when there is none.
// Adds `value` in `unit` to the age.
void add_to_age(StatedAge& age, qint64 value, AgeUnit unit) {
    switch (unit) {
    case AgeUnit::Years:
        age.years = value;
        age.has_years = true;
        break;
    case AgeUnit::Months:
        age.months = value;
        age.has_months = true;
        break;
    case AgeUnit::Weeks:
        age.weeks = value;
        break;
    case AgeUnit::Days:
        age.days = value;
        break;
    case AgeUnit::None:
        break;
    }
}

// Reads a number run with its units joined to it ("45yrs", "10y5m"); false when the letters
// are no units.
bool read_joined_age(const QString& text, StatedAge& age) {
    qsizetype i = 0;
    bool any = false;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isDigit()) {
            ++i;
        }
        const qsizetype digits_end = i;
        while (i < text.size() && text.at(i).isLetter()) {
            ++i;
        }
        if (digits_end == start || digits_end - start > 3 || i == digits_end) {
            return false;
        }
        const AgeUnit unit = age_unit(QStringView(text).sliced(digits_end, i - digits_end));
        if (unit == AgeUnit::None) {
            return false;
        }
        add_to_age(age, text.sliced(start, digits_end - start).toLongLong(), unit);
        any = true;
    }
    return any;
}

// Reads an age at tokens[i]: "45 yrs", "45yrs", "(7y 2m)", "Aged 45", "65 years 4 months",
// "65 y/o"; returns the tokens it takes, 0 when there is none. A number alone ("(45)") may be
// an age or anything else: it is taken and marked bare.
std::size_t read_age(const std::vector<Token>& tokens, std::size_t i, StatedAge& age) {
    std::size_t j = i;
    bool led = false;
    if (j < tokens.size() && (is_word(tokens[j], "age") || is_word(tokens[j], "aged"))) {
        led = true;
        ++j;
        if (j < tokens.size() && is_punct(tokens[j], u':')) {
            ++j;
        }
    }
    bool any = false;
    while (j < tokens.size() && tokens[j].kind == Token::Kind::Number) {
        const QString& text = tokens[j].text;
        if (!text.at(text.size() - 1).isDigit()) {
            if (!read_joined_age(text, age)) {
                break;
            }
            any = true;
            ++j;
            continue;
        }
        if (text.size() > 3) {
            break; // more than three digits is no age
        }
        const qint64 value = text.toLongLong();
        std::size_t taken = 1;
        AgeUnit unit = AgeUnit::None;
        if (j + 3 < tokens.size() + 0 && is_word(tokens[j + 1], "y") &&
            is_punct(tokens[j + 2], u'/') && is_word(tokens[j + 3], "o")) {
            unit = AgeUnit::Years;
            taken = 4;
        } else if (j + 1 < tokens.size() && tokens[j + 1].kind == Token::Kind::Word &&
                   tokens[j + 1].text != QLatin1String("M") &&
                   tokens[j + 1].text != QLatin1String("F")) {
            // "M" and "F" in capitals after a number are a sex ("56 M"), not months.
            unit = age_unit(tokens[j + 1].text);
            if (unit == AgeUnit::None) {
                unit = age_unit(bare(tokens[j + 1]));
            }
            taken = unit == AgeUnit::None ? 1 : 2;
        }
        if (unit == AgeUnit::None) {
            // A number alone after an age is something else.
            if (any || value > OLDEST_BIRTH_YEARS) {
                break;
            }
            age.bare = !led;
            unit = AgeUnit::Years;
        }
        add_to_age(age, value, unit);
        any = true;
        j += taken;
        if (age.bare) {
            break;
        }
    }
    if (!any) {
        return 0;
    }
    if (j < tokens.size() && is_word(tokens[j], "old")) {
        ++j;
    }
    return j - i;
}

// A sex marker at tokens[i] ("F", "Male", "Sex: F"); the tokens it takes.
std::size_t read_sex(const std::vector<Token>& tokens, std::size_t i) {
    std::size_t j = i;
    if (j + 1 < tokens.size() && (is_word(tokens[j], "sex") || is_word(tokens[j], "gender"))) {
        j += is_punct(tokens[j + 1], u':') ? 2 : 1;
    }
    if (j < tokens.size() && tokens[j].kind == Token::Kind::Word &&
        (in_table<SEX_WORDS>(tokens[j].text) || tokens[j].text == QLatin1String("M") ||
         tokens[j].text == QLatin1String("F"))) {
        return j + 1 - i;
    }
    return 0;
}

// A birth-date label at tokens[i] ("DOB:", "D.O.B.", "Born", "b.", "Date of birth -").
std::size_t read_label(const std::vector<Token>& tokens, std::size_t i) {
    std::size_t j = i;
    if (j >= tokens.size() || tokens[j].kind != Token::Kind::Word) {
        return 0;
    }
    const QString word = tokens[j].text.toLower().remove(QLatin1Char('.'));
    if (word == QLatin1String("dob") || word == QLatin1String("born") ||
        word == QLatin1String("birthdate") ||
        tokens[j].text.compare(QLatin1String("b."), Qt::CaseInsensitive) == 0) {
        ++j;
    } else if (j + 2 < tokens.size() && is_word(tokens[j], "date") &&
               is_word(tokens[j + 1], "of") && is_word(tokens[j + 2], "birth")) {
        j += 3;
    } else if (j + 1 < tokens.size() && is_word(tokens[j], "birth") &&
               is_word(tokens[j + 1], "date")) {
        j += 2;
    } else {
        return 0;
    }
    if (j < tokens.size() && (is_punct(tokens[j], u':') || is_punct(tokens[j], u'-'))) {
        ++j;
    }
    return j - i;
}

// An identifier at tokens[i] ("MRN 12345", "UR: 678", "Medicare 2123 45670 1").
std::size_t read_id(const std::vector<Token>& tokens, std::size_t i) {
    std::size_t j = i;
    while (j < tokens.size() && is_word_in<ID_WORDS>(tokens[j])) {
        ++j;
    }
    if (j == i) {
        return 0;
    }
    while (j < tokens.size() && (is_punct(tokens[j], u':') || is_punct(tokens[j], u'#'))) {
        ++j;
    }
    const std::size_t numbers = j;
    while (j < tokens.size() && tokens[j].kind == Token::Kind::Number) {
        ++j;
    }
    return j > numbers ? j - i : 0;
}

bool is_filler_punct(const Token& t) {
    return is_punct(t, u',') || is_punct(t, u';') || is_punct(t, u'.') || is_punct(t, u'-') ||
           is_punct(t, u':') || is_punct(t, u'\'') || is_punct(t, u'"') || is_punct(t, u'*');
}

// Reads what follows a name (or makes up a segment without one): ages, sexes, labels, dates,
// identifiers and punctuation. False at the first token that is none of them.
bool read_extras(Segment& seg, std::size_t i) {
    const std::vector<Token>& t = seg.tokens;
    bool direct = true; // still directly after the name: only ages, sexes and punctuation so far
    bool only_age_or_sex = true;
    while (i < t.size()) {
        StatedAge age;
        if (i + 2 < t.size() && t[i].kind == Token::Kind::Number && is_punct(t[i + 1], u':') &&
            t[i + 2].kind == Token::Kind::Number) {
            // A time ("10:30"): the dates beside it are a moment, not a birth.
            seg.has_time = true;
            direct = false;
            only_age_or_sex = false;
            i += 3;
            if (i < t.size() && (is_word(t[i], "am") || is_word(t[i], "pm"))) {
                ++i;
            }
        } else if (std::size_t n = read_age(t, i, age)) {
            if (age.bare) {
                direct = false;
                only_age_or_sex = false;
            }
            seg.ages.push_back(age);
            i += n;
        } else if (std::size_t n = read_sex(t, i)) {
            i += n;
        } else if (is_filler_punct(t[i])) {
            ++i;
        } else if (t[i].kind == Token::Kind::Date) {
            if (direct && seg.date_after_name < 0) {
                seg.date_after_name = t[i].date;
            }
            seg.dates.push_back(t[i].date);
            direct = false;
            only_age_or_sex = false;
            ++i;
        } else if (std::size_t n = read_label(t, i)) {
            direct = false;
            only_age_or_sex = false;
            i += n;
        } else if (std::size_t n = read_id(t, i)) {
            direct = false;
            only_age_or_sex = false;
            i += n;
        } else {
            return false;
        }
    }
    seg.only_age_or_sex = only_age_or_sex;
    return true;
}

// The name in surname-first order when the surname is written in capitals ("PARK Min",
// "DE LA CRUZ Maria"), in the order written otherwise ("Mia Example", "Joan CITIZEN"); no
// name when the order cannot be told (every word in capitals, capitals in the middle).
std::optional<QString> name_of_words(const std::vector<Token>& words) {
    std::vector<bool> caps;
    for (const Token& w : words) {
        caps.push_back(caps_word(w.text));
    }
    // Where the capitals run from the start (particles in capitals with them) or to the end.
    std::size_t lead = 0;
    while (lead < words.size() && caps[lead]) {
        ++lead;
    }
    std::size_t tail = words.size();
    while (tail > 0 && caps[tail - 1]) {
        --tail;
    }
    // A particle is a name word of its own where it ends the name or the surname in capitals
    // ("Mei Lo", "Hoa LE", "DO Thanh").
    int names = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool ends = i + 1 == words.size() || (lead > 0 && i + 1 == lead);
        names += !is_particle(words[i]) || ends ? 1 : 0;
    }
    if (names < 2 || names > 5) {
        return std::nullopt;
    }
    if (lead == 0 && tail == words.size()) {
        return joined(words);
    }
    if (lead == words.size()) {
        return std::nullopt;
    }
    const bool no_caps_after_lead =
        std::none_of(caps.begin() + std::ptrdiff_t(lead), caps.end(), [](bool c) { return c; });
    if (lead > 0 && no_caps_after_lead) {
        // Surname first in capitals: given names, then the surname.
        const std::vector<Token> surname(words.begin(), words.begin() + std::ptrdiff_t(lead));
        const std::vector<Token> given(words.begin() + std::ptrdiff_t(lead), words.end());
        if (std::all_of(given.begin(), given.end(), is_particle)) {
            return std::nullopt;
        }
        return joined(given) + QLatin1Char(' ') + joined(surname);
    }
    const bool caps_only_in_tail =
        std::none_of(caps.begin(), caps.begin() + std::ptrdiff_t(tail), [](bool c) { return c; });
    if (tail < words.size() && caps_only_in_tail) {
        return joined(words);
    }
    return std::nullopt;
}

// Whether the segment names a screen that lists many patients ("Appointment Book", "Inbox"):
// nothing but screen words, one of them a list's.
bool is_list_screen(const Segment& seg) {
    bool list = false;
    for (const Token& t : seg.tokens) {
        if (t.kind != Token::Kind::Word) {
            continue;
        }
        if (!set_of<NON_NAME_WORDS>().contains(t.folded) &&
            !set_of<NAME_NOISE_WORDS>().contains(t.folded)) {
            return false;
        }
        list = list || set_of<LIST_SCREEN_WORDS>().contains(t.folded);
    }
    return list;
}

// Whether the word names a second person ("Mother", "Mother's", "Mother-in-law", "NOK").
bool names_second_person(const Token& t) {
    if (t.kind != Token::Kind::Word) {
        return false;
    }
    if (set_of<SECOND_PERSON_WORDS>().contains(t.folded) ||
        set_of<OTHER_PERSON_WORDS>().contains(t.folded)) {
        return true;
    }
    for (const QString& part : t.folded.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (set_of<SECOND_PERSON_WORDS>().contains(part) ||
            set_of<OTHER_PERSON_WORDS>().contains(part)) {
            return true;
        }
    }
    return false;
}

// A middle initial after a given name: one capital letter, with or without its full stop
// ("Peter J", "Margaret R."). "M", "F", "X" and "U" there may be the sex or gender.
bool is_initial(const Token& t) {
    if (t.kind != Token::Kind::Word) {
        return false;
    }
    const QStringView letter =
        t.text.endsWith(QLatin1Char('.')) ? QStringView(t.text).chopped(1) : QStringView(t.text);
    return letter.size() == 1 && letter.front().isUpper() &&
           !QStringView(u"MFXU").contains(letter.front());
}

// Whether tokens[k] is a given name that is also a relation's word: "Son" (Sơn) after another
// given name behind a comma ("NGUYEN, Thanh Son"), not a label ("Son:", "Son of").
bool later_given_name(const std::vector<Token>& t, std::size_t k) {
    if (t[k].kind != Token::Kind::Word || t[k].folded != QLatin1String("son") ||
        !name_shaped(t[k]) || caps_word(t[k].text) || k < 3 || !is_name_word(t[k - 1]) ||
        !is_punct(t[k - 2], u',')) {
        return false;
    }
    return k + 1 == t.size() || (!is_punct(t[k + 1], u':') && !is_word(t[k + 1], "of"));
}

Segment read_segment(std::vector<Token> tokens) {
    Segment seg;
    seg.tokens = std::move(tokens);
    const std::vector<Token>& t = seg.tokens;
    for (std::size_t k = 0; k < t.size(); ++k) {
        const Token& token = t[k];
        const bool before_comma = k + 1 < t.size() && is_punct(t[k + 1], u',');
        const bool in_y_o = is_punct(token, u'/') && k > 0 && is_word(t[k - 1], "y") &&
                            k + 1 < t.size() && is_word(t[k + 1], "o");
        // A word before a comma is a surname ("SON, Min-ji", "HOLDER, Kate").
        if ((names_second_person(token) && !before_comma && !later_given_name(t, k)) ||
            is_punct(token, u'&') || is_punct(token, u'+') || (is_punct(token, u'/') && !in_y_o)) {
            seg.second_person = true;
        }
        if (is_word_in<STAFF_WORDS>(token)) {
            seg.staff = true;
        }
    }
    std::size_t i = 0;
    // A role label: "Patient:", "Pt:", "User:", "Logged in as", "Mother:".
    if (i + 1 < t.size() && (is_word(t[i], "patient") || is_word(t[i], "pt")) &&
        (is_punct(t[i + 1], u':') || is_punct(t[i + 1], u'-'))) {
        seg.role = Segment::Role::Patient;
        i += 2;
    } else if (i + 1 < t.size() && is_word(t[i], "name") && is_punct(t[i + 1], u':')) {
        seg.role = Segment::Role::Patient;
        i += 2;
    } else if (i + 2 < t.size() && (is_word(t[i], "patient") || is_word(t[i], "pt")) &&
               is_word(t[i + 1], "name") && is_punct(t[i + 2], u':')) {
        seg.role = Segment::Role::Patient;
        i += 3;
    } else if (i < t.size() && is_word(t[i], "logged")) {
        seg.role = Segment::Role::Staff;
        ++i;
        while (i < t.size() && (is_word(t[i], "in") || is_word(t[i], "on") || is_word(t[i], "as") ||
                                is_punct(t[i], u':'))) {
            ++i;
        }
    } else if (i + 1 < t.size() && is_word_in<STAFF_WORDS>(t[i]) && is_punct(t[i + 1], u':')) {
        seg.role = Segment::Role::Staff;
        i += 2;
    }
    // Forms of address: a patient's are dropped, a clinician's mark the name as not a patient's.
    while (i < t.size() && t[i].kind == Token::Kind::Word) {
        if (is_word_in<ADDRESS_WORDS>(t[i])) {
            ++i;
        } else if (is_word_in<STAFF_WORDS>(t[i])) {
            seg.role = seg.role == Segment::Role::None ? Segment::Role::Staff : seg.role;
            ++i;
        } else {
            break;
        }
    }
    // Dates, labels, identifiers and marks before the name ("*CITIZEN, Joan", "02/12/2026
    // CITIZEN, Joan") are accounted for; a date there never follows the name.
    std::vector<int> leading_dates;
    bool first_date_direct = true; // nothing but marks before the first date
    while (i < t.size()) {
        if (t[i].kind == Token::Kind::Date) {
            leading_dates.push_back(t[i].date);
            ++i;
        } else if (is_filler_punct(t[i])) {
            ++i;
        } else if (std::size_t n = read_label(t, i)) {
            first_date_direct = first_date_direct && !leading_dates.empty();
            i += n;
        } else if (std::size_t n = read_id(t, i)) {
            first_date_direct = first_date_direct && !leading_dates.empty();
            i += n;
        } else {
            break;
        }
    }
    const std::size_t name_at = i;
    std::vector<Token> run;
    while (i < t.size() &&
           (is_name_word(t[i]) || is_particle(t[i]) || is_caps_surname_word(t[i]) ||
            (!run.empty() && is_name_word(run.front()) && name_shaped(t[i]) &&
             set_of<SURNAMES_ALSO_WORDS>().contains(t[i].folded) &&
             (i + 1 == t.size() || t[i + 1].kind != Token::Kind::Word)) ||
            (is_comma_surname(t[i]) && i + 1 < t.size() && is_punct(t[i + 1], u',')))) {
        run.push_back(t[i]);
        ++i;
    }
    if (!run.empty() && i < t.size() && is_punct(t[i], u',')) {
        // Surname, comma, given names: the surname is one name word, with particles before it.
        // Or two or three words in capitals ("GARCÍA LÓPEZ", "TE WHATA").
        const bool surname_whole =
            (is_comma_surname(run.back()) &&
             std::all_of(run.begin(), run.end() - 1,
                         [](const Token& w) { return is_particle(w); })) ||
            (run.size() <= 3 && std::all_of(run.begin(), run.end(), [](const Token& w) {
                 return is_comma_surname(w) && caps_word(w.text);
             }));
        ++i;
        while (i < t.size() && is_word_in<ADDRESS_WORDS>(t[i])) {
            ++i;
        }
        std::vector<Token> given;
        // A word before a colon is a label ("Joan DOS: 02/12/2026"), no given name.
        while (i < t.size() &&
               (is_name_word(t[i]) || later_given_name(t, i) ||
                (!given.empty() && is_initial(t[i]))) &&
               !(i + 1 < t.size() && is_punct(t[i + 1], u':'))) {
            Token word = t[i];
            if (is_initial(word)) {
                word.text = word.text.first(1); // "R." is shown "R"
            }
            given.push_back(std::move(word));
            ++i;
        }
        if (surname_whole && !given.empty() && given.size() <= 5) {
            seg.name = joined(given) + QLatin1Char(' ') + joined(run);
        }
    } else if (!run.empty()) {
        seg.name = name_of_words(run);
    }
    seg.name_at_end = seg.name && i == t.size();
    if (!seg.name) {
        i = name_at;
        if (!run.empty()) {
            seg.accounted = false;
            // The words are no name: the segment tells nothing, but its dates still count.
            for (const Token& token : t) {
                if (token.kind == Token::Kind::Date) {
                    seg.dates.push_back(token.date);
                }
            }
            return seg;
        }
    }
    Segment extras = seg;
    extras.dates = leading_dates;
    if (read_extras(extras, i)) {
        extras.accounted = true;
        if (!leading_dates.empty() && !extras.name) {
            // Without a name the segment is one run of extras: its first date is the one a
            // name before the segment may be followed by.
            extras.date_after_name = first_date_direct ? leading_dates.front() : -1;
            extras.only_age_or_sex = false;
        }
        return extras;
    }
    // Something in the segment is not accounted for: no name from it.
    seg.name.reset();
    seg.accounted = false;
    seg.ages.clear();
    for (const Token& token : t) {
        if (token.kind == Token::Kind::Date) {
            seg.dates.push_back(token.date);
        }
    }
    return seg;
}

// Labels of places, services and flags: the words after them name no person (lower case).
constexpr auto PLACE_LABEL_WORDS = std::to_array<std::string_view>({
    "site",       "location", "branch",  "room",      "alert",  "alerts",  "fund",     "language",
    "clinic",     "practice", "centre",  "center",    "suburb", "address", "ward",     "campus",
    "department", "service",  "program", "programme", "team",   "country", "religion",
});

// Whether a segment that gives no name may still name somebody: a surname in capitals before a
// comma and a name ("Recent: PARK, Min", "Widow of CITIZEN, Bob"), or two name words after a
// label or a "by", "to", "for" or "from" ("Author: Kate Example", "Seen by Kate Example"). A
// label of a place or a flag ("Site: Glen Waverley", "Alert: Falls Risk") introduces nobody.
// Such a person is not shown to be the patient, and may be somebody else.
bool may_name_someone(const Segment& seg) {
    if (seg.accounted) {
        return false;
    }
    const std::vector<Token>& t = seg.tokens;
    auto name_like = [](const Token& w) {
        return is_name_word(w) || (name_shaped(w) && caps_word(w.text) && !is_marker_word(w));
    };
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (k + 2 < t.size() && is_comma_surname(t[k]) && caps_word(t[k].text) &&
            is_punct(t[k + 1], u',') && name_like(t[k + 2]) && read_label(t, k + 2) == 0) {
            return true;
        }
        const bool introduces =
            (is_punct(t[k], u':') && !(k > 0 && is_word_in<PLACE_LABEL_WORDS>(t[k - 1]))) ||
            is_word(t[k], "by") || is_word(t[k], "to") || is_word(t[k], "for") ||
            is_word(t[k], "from");
        if (introduces && k + 2 < t.size() && name_like(t[k + 1]) && name_like(t[k + 2])) {
            return true;
        }
    }
    return false;
}

// Whether a segment is only the words of a screen or a program ("Progress Notes"): it says
// nothing of the patient or of a date. An unlabelled date counts only in a title whose every
// segment is accounted for or such a screen name: an unknown word ("Biopsy", "GPMP") may say
// what the date is.
bool names_a_screen(const Segment& seg) {
    bool words = false;
    for (const Token& t : seg.tokens) {
        if (t.kind == Token::Kind::Punct) {
            continue;
        }
        if (t.kind != Token::Kind::Word || !(set_of<NON_NAME_WORDS>().contains(t.folded) ||
                                             set_of<NAME_NOISE_WORDS>().contains(t.folded) ||
                                             set_of<LIST_SCREEN_WORDS>().contains(t.folded) ||
                                             set_of<PROGRAM_WORDS>().contains(t.folded))) {
            return false;
        }
        words = true;
    }
    return words;
}

// Whether the title is an e-mail's ("RE: ...", "... - Message (HTML)"): a message names whom
// it is about, not the record that is open.
bool is_message(const QString& cleaned) {
    const QString lower = cleaned.toLower();
    static constexpr std::string_view PREFIXES[] = {"re:", "fw:", "fwd:"};
    static constexpr std::string_view SUFFIXES[] = {"message (html)", "message (plain text)",
                                                    "message (rich text)"};
    return std::any_of(std::begin(PREFIXES), std::end(PREFIXES),
                       [&](std::string_view p) { return lower.startsWith(latin1_view(p)); }) ||
           std::any_of(std::begin(SUFFIXES), std::end(SUFFIXES),
                       [&](std::string_view p) { return lower.endsWith(latin1_view(p)); });
}

// Where the title falls into segments: " - ", " | ", " : ", " / ", en and em dashes,
// brackets. A date's own characters never split it.
std::vector<std::pair<qsizetype, qsizetype>> segment_bounds(const QString& cleaned,
                                                            const std::vector<TitleDate>& dates) {
    std::vector<std::pair<qsizetype, qsizetype>> bounds;
    qsizetype start = 0;
    auto in_date = [&](qsizetype i) {
        return std::any_of(dates.begin(), dates.end(),
                           [&](const TitleDate& d) { return i >= d.start && i < d.end; });
    };
    auto blank = [&](qsizetype i) {
        return i >= 0 && i < cleaned.size() && cleaned.at(i) == QLatin1Char(' ');
    };
    qsizetype i = 0;
    while (i < cleaned.size()) {
        const QChar c = cleaned.at(i);
        qsizetype width = 0;
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
            c == QLatin1Char('|') || c == QChar(0x2013) || c == QChar(0x2014) ||
            c == QChar(0x2015) || c == QChar(0x2012) || c == QChar(0x2212)) {
            width = 1;
        } else if ((c == QChar(0x00B7) || c == QChar(0x2022)) && blank(i - 1) && blank(i + 1)) {
            width = 1; // " · ", " • "
        } else if ((c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('/')) &&
                   blank(i - 1) && !in_date(i)) {
            // " - ", " -- ", " : ", " / ".
            qsizetype j = i;
            while (j < cleaned.size() && cleaned.at(j) == c) {
                ++j;
            }
            if (j >= cleaned.size() || blank(j)) {
                width = j - i;
            }
        }
        if (width > 0) {
            bounds.emplace_back(start, i);
            start = i + width;
            i += width;
        } else {
            ++i;
        }
    }
    bounds.emplace_back(start, cleaned.size());
    return bounds;
}

// Whether a stated age is the age of someone born on `born`, on `today`.
bool age_fits(const StatedAge& age, const QDate& born, const QDate& today) {
    const int months = whole_months_between(born, today);
    if (age.has_years || age.has_months) {
        if (age.has_months) {
            return months == age.years * 12 + age.months;
        }
        return months / 12 == age.years;
    }
    const qint64 days = born.daysTo(today);
    if (age.weeks > 0) {
        return days / 7 == age.weeks;
    }
    return days == age.days;
}

// The title cut at its last white space within MAX_TITLE_CHARS characters.
QString bounded(const QString& title) {
    if (title.size() <= MAX_TITLE_CHARS) {
        return title;
    }
    for (qsizetype i = MAX_TITLE_CHARS; i > 0; --i) {
        if (is_white(title.at(i).unicode())) {
            return title.first(i);
        }
    }
    return QString();
}

// Capitalises a part made only of letters (with any combining marks on them).
QString capitalised_if_letters(QStringView part) {
    if (part.isEmpty() || !QChar::isLetter(code_point_at(part, 0))) {
        return part.toString();
    }
    for (qsizetype i = 0; i < part.size();) {
        const char32_t cp = code_point_at(part, i);
        if (!is_letter_or_mark(cp)) {
            return part.toString();
        }
        i += units(cp);
    }
    bool first = true;
    return map_in_step(part, [&first](char32_t cp) {
        const char32_t mapped = first ? QChar::toUpper(cp) : QChar::toLower(cp);
        first = false;
        return mapped;
    });
}

} // namespace

QString title_case(const QString& text) {
    bool after_cased = false;
    return map_in_step(text, [&after_cased](char32_t cp) {
        if (is_cased_letter(cp)) {
            const char32_t mapped = after_cased ? QChar::toLower(cp) : QChar::toUpper(cp);
            after_cased = true;
            return mapped;
        }
        if (!QChar::isMark(cp)) {
            after_cased = false;
        }
        return cp;
    });
}

QString _title_case_name(const QStringList& words) {
    QStringList out;
    out.reserve(words.size());
    for (const QString& word : words) {
        QString result;
        result.reserve(word.size());
        qsizetype start = 0;
        for (qsizetype i = 0; i <= word.size(); ++i) {
            if (i == word.size() || word.at(i) == QLatin1Char('-') ||
                word.at(i) == QLatin1Char('\'')) {
                result += capitalised_if_letters(QStringView(word).sliced(start, i - start));
                if (i < word.size()) {
                    result += word.at(i);
                }
                start = i + 1;
            }
        }
        out.append(result);
    }
    return out.join(QLatin1Char(' '));
}

bool _looks_like_name(const QString& token) {
    qsizetype length = 0;
    bool has_letter = false;
    for (qsizetype i = 0; i < token.size();) {
        const char32_t cp = code_point_at(token, i);
        if (QChar::isDigit(cp)) {
            return false;
        }
        has_letter = has_letter || QChar::isLetter(cp);
        ++length;
        i += units(cp);
    }
    return has_letter && length >= 2;
}

QString _strip_app_chrome(const QString& title) {
    return strip_chrome(title, nullptr);
}

namespace {

QString strip_chrome(const QString& title, bool* patient_label) {
    if (title.isEmpty()) {
        return title;
    }
    QString text = trimmed_white(without_lone_surrogates(title));
    // The lower-cased copy has the same length as the text, so a cut at the same positions
    // keeps the two in step.
    QString lower = lower_in_step(text);
    auto cut_front = [&](qsizetype n) {
        text.remove(0, n);
        lower.remove(0, n);
    };
    auto cut_back = [&](qsizetype n) {
        text.chop(n);
        lower.chop(n);
    };

    // An application name with a bracketed part: at most one cut.
    for (std::size_t i = 0; i < APP_SUFFIXES.size(); ++i) {
        if (!lower.startsWith(latin1_view(APP_SUFFIXES[i]))) {
            continue;
        }
        const QRegularExpressionMatch m = app_bracketed_patterns()[i].match(lower);
        if (m.hasMatch()) {
            cut_front(m.capturedEnd(0));
            break;
        }
    }

    // Each entry cuts at most one prefix and one tail, on what the earlier entries left.
    for (std::string_view name : APP_SUFFIXES) {
        const QLatin1String app = latin1_view(name);
        for (std::string_view sep : APP_SEPARATORS) {
            if (lower.startsWith(app) &&
                QStringView(lower).sliced(app.size()).startsWith(latin1_view(sep))) {
                cut_front(app.size() + qsizetype(sep.size()));
                break;
            }
        }
        for (std::string_view sep : APP_SEPARATORS) {
            if (lower.endsWith(app) &&
                QStringView(lower).chopped(app.size()).endsWith(latin1_view(sep))) {
                cut_back(app.size() + qsizetype(sep.size()));
                break;
            }
        }
    }

    const QRegularExpressionMatch tag = TRAILING_TAG_PATTERN.match(text);
    // A program that shows its record in brackets ("MedicalDirector Clinical - [CITIZEN,
    // Joan]") keeps it: only the parser asks, through `patient_label`.
    const bool record_in_tag =
        patient_label != nullptr && tag.hasMatch() && tag.captured(0).contains(QLatin1Char(','));
    if (tag.hasMatch() && !record_in_tag) {
        text.remove(tag.capturedStart(0), tag.capturedLength(0));
        lower.remove(tag.capturedStart(0), tag.capturedLength(0));
    }

    if (lower.startsWith(QLatin1String("patient:"))) {
        if (patient_label != nullptr) {
            *patient_label = true;
        }
        cut_front(8);
        const qsizetype back = trailing_white(text);
        cut_back(back);
        cut_front(leading_white(text));
    }

    return stripped(text, QLatin1String(" -:|"));
}

} // namespace

bool is_name_stop_word(QStringView word) {
    // A possessive ("Mother's") is never part of a name.
    return in_table<NAME_STOP_WORDS>(word) ||
           word.endsWith(QLatin1String("'s"), Qt::CaseInsensitive) ||
           word.endsWith(QStringLiteral("\u2019s"), Qt::CaseInsensitive);
}

QStringList words_before_stop_word(const QStringList& words) {
    QStringList out;
    for (const QString& word : words) {
        if (is_name_stop_word(word)) {
            break;
        }
        out.append(word);
    }
    return out;
}

PatientPair parse_window_title(const std::optional<QString>& title, const QDate& today) {
    if (!title || title->isEmpty()) {
        return {};
    }
    const QString read = bounded(*title);
    bool patient_label = false;
    QString plain = without_lone_surrogates(read);
    // Direction marks and other invisible format characters stand for nothing.
    plain.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    plain.remove(TAB_COUNT_PATTERN).remove(WINDOW_NUMBER_PATTERN);
    const QString cleaned = strip_chrome(folded_white(plain), &patient_label);
    const std::vector<TitleDate> dates = dates_of(cleaned);
    // Every word of the title as it came, before the program's words were cut.
    const std::vector<Token> all_words = tokens_of(plain, 0, plain.size(), {});

    std::vector<std::pair<qsizetype, qsizetype>> bounds = segment_bounds(cleaned, dates);

    std::vector<Segment> segments;
    bool non_record = is_message(cleaned);
    for (const auto& [begin, end] : bounds) {
        segments.push_back(read_segment(tokens_of(cleaned, begin, end, dates)));
        non_record = non_record || in_table<NON_RECORD_PROGRAMS>(
                                       trimmed_white(cleaned.sliced(begin, end - begin)));
    }
    // A patient label at the very start marks the first segment, a clinician's title in it
    // included ("Patient: Dr David Lee").
    // A title cut to its bound may have lost the end of its last segment: a name that runs up
    // to the cut may go on past it.
    if (read.size() < title->size() && !segments.empty() && segments.back().name_at_end) {
        segments.back().name.reset();
        segments.back().accounted = false;
    }
    if (patient_label && !segments.empty() && segments.front().role != Segment::Role::Other) {
        segments.front().role = Segment::Role::Patient;
    }

    // The patient: the one name a patient label marks; without a label, the one name of a
    // title that shows nobody else.
    std::vector<std::size_t> named;
    std::vector<std::size_t> labelled;
    bool others = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& seg = segments[i];
        if (seg.role == Segment::Role::Patient) {
            labelled.push_back(i);
        }
        if (seg.name && seg.role != Segment::Role::Staff && seg.role != Segment::Role::Other) {
            named.push_back(i);
        }
        others = others || seg.second_person || seg.staff || seg.role == Segment::Role::Staff ||
                 may_name_someone(seg);
    }
    std::optional<std::size_t> patient;
    if (non_record) {
        return {};
    }
    if (!labelled.empty()) {
        // The label marks the patient even where a clinician's title stands before the name
        // ("Patient: Dr David Lee"), but not where another name stands unmarked beside it.
        const bool unmarked_other = std::any_of(named.begin(), named.end(), [&](std::size_t i) {
            return segments[i].role == Segment::Role::None;
        });
        if (labelled.size() == 1 && segments[labelled[0]].name &&
            !segments[labelled[0]].second_person && !unmarked_other) {
            patient = labelled[0];
        }
    } else if (!others && !named.empty()) {
        const QString& first = *segments[named[0]].name;
        if (std::all_of(named.begin(), named.end(), [&](std::size_t i) {
                return segments[i].name->compare(first, Qt::CaseInsensitive) == 0;
            })) {
            patient = named[0];
        }
    }
    auto read_date = [&](int d) {
        const TitleDate& date = dates[std::size_t(d)];
        return date.numeric ? read_birth_date(date.text, today)
                            : read_labelled_birth_date(date.text, today);
    };
    // A screen that lists many patients before the name ("Inbox - Kate Example") shows a list,
    // not a record.
    if (patient && std::any_of(segments.begin(), segments.begin() + std::ptrdiff_t(*patient),
                               is_list_screen)) {
        return {};
    }
    PatientPair result;
    if (!patient) {
        // A title that names nobody may still label a date of birth; it is nobody's until a
        // name from elsewhere comes with it, which the caller decides.
        if (!others && named.empty()) {
            std::optional<QDate> born;
            std::optional<int> first;
            for (std::size_t d = 0; d < dates.size(); ++d) {
                if (!dates[d].labelled) {
                    continue;
                }
                const std::optional<QDate> day = read_date(int(d));
                if (!day || (born && *born != *day)) {
                    return {};
                }
                born = day;
                first = first ? first : int(d);
            }
            if (first) {
                const TitleDate& date = dates[std::size_t(*first)];
                result.dob = date.numeric ? date.text : normalised_birth_date(*born);
            }
        }
        return result;
    }
    result.name = segments[*patient].name;

    // What belongs to the patient: their segment and the segments without a name after it;
    // with no patient label, the whole title (it names nobody else).
    std::vector<std::size_t> own;
    if (!labelled.empty()) {
        own.push_back(*patient);
        for (std::size_t i = *patient + 1;
             i < segments.size() && segments[i].accounted && !segments[i].name &&
             segments[i].role == Segment::Role::None;
             ++i) {
            own.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            own.push_back(i);
        }
    }
    std::vector<int> own_dates;
    std::vector<StatedAge> ages;
    for (std::size_t i : own) {
        own_dates.insert(own_dates.end(), segments[i].dates.begin(), segments[i].dates.end());
        ages.insert(ages.end(), segments[i].ages.begin(), segments[i].ages.end());
    }

    // The date: a labelled one (all labelled dates the same day), or else the only date of the
    // title when it follows the whole name directly.
    std::optional<int> chosen;
    std::optional<QDate> born;
    std::vector<int> with_label;
    std::copy_if(own_dates.begin(), own_dates.end(), std::back_inserter(with_label),
                 [&](int d) { return dates[std::size_t(d)].labelled; });
    // A birth-date label in a segment that is not accounted for may be anybody's; beside a
    // patient label, another person named anywhere else may own any date outside the
    // patient's own segment.
    const bool doubtful_label =
        std::any_of(segments.begin(), segments.end(), [&](const Segment& s) {
            return !s.accounted && std::any_of(s.dates.begin(), s.dates.end(), [&](int d) {
                return dates[std::size_t(d)].labelled;
            });
        });
    const bool other_person_beside_label =
        !labelled.empty() && std::any_of(segments.begin(), segments.end(), [&](const Segment& s) {
            return &s != &segments[*patient] && s.second_person;
        });
    if (doubtful_label || other_person_beside_label) {
        return result;
    }
    // Another date's words anywhere in the title, a tag cut from its end included, or a time
    // beside the date: an unlabelled date is not a birth.
    const bool other_date_words =
        std::any_of(all_words.begin(), all_words.end(), [](const Token& t) {
            return set_of<OTHER_DATE_WORDS>().contains(t.folded) ||
                   set_of<TITLE_OTHER_DATE_WORDS>().contains(t.folded);
        });
    if (!with_label.empty()) {
        for (int d : with_label) {
            const std::optional<QDate> day = read_date(d);
            if (!day || (born && *born != *day)) {
                return result;
            }
            born = day;
            chosen = chosen ? chosen : d;
        }
    } else if (dates.size() == 1 && !other_date_words &&
               std::none_of(segments.begin(), segments.end(),
                            [](const Segment& s) { return s.has_time; }) &&
               std::all_of(segments.begin(), segments.end(),
                           [](const Segment& s) { return s.accounted || names_a_screen(s); })) {
        // Directly after the name: in its segment with only ages, sexes and punctuation
        // between, or at the start of a later segment with only such segments between.
        const Segment& seg = segments[*patient];
        std::optional<int> after;
        if (seg.date_after_name >= 0) {
            after = seg.date_after_name;
        } else if (seg.only_age_or_sex &&
                   std::all_of(segments.begin(), segments.end(),
                               [](const Segment& s) { return s.accounted; })) {
            for (std::size_t i = *patient + 1; i < segments.size(); ++i) {
                const Segment& next = segments[i];
                if (!next.accounted || next.name) {
                    break;
                }
                if (next.date_after_name >= 0) {
                    after = next.date_after_name;
                    break;
                }
                if (!next.only_age_or_sex) {
                    break;
                }
            }
        }
        if (after && dates[std::size_t(*after)].numeric) {
            chosen = after;
            born = read_date(*after);
        }
    }
    if (!chosen || !born) {
        return result;
    }
    if (!std::all_of(ages.begin(), ages.end(),
                     [&](const StatedAge& age) { return age_fits(age, *born, today); })) {
        return result;
    }
    const TitleDate& date = dates[std::size_t(*chosen)];
    result.dob = date.numeric ? date.text : normalised_birth_date(*born);
    return result;
}

} // namespace tw::capture
