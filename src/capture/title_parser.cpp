#include "capture/title_parser.h"

#include "capture/birth_date.h"
#include "capture/patterns.h"

#include "common/text.h"

#include <QLatin1String>
#include <QStringView>

#include <algorithm>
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

// Possessive quantifiers: nothing a later part of these patterns needs can be taken by an
// earlier one, and a long run of digits is then read once instead of being backtracked.
constinit const Pattern BRACKETED_AGE_PATTERN{
    R"(\(\s*+\d++\s*+(?:yrs?|years?)?\s*+\d*+\s*+(?:mths?|months?|days?|d)?\s*+\))", true};
constinit const Pattern BARE_AGE_PATTERN{R"(\b\d++\s*+(?:yrs?|years?|mths?|months?|days?)\b)",
                                         true};
constinit const Pattern BIRTH_DATE_LABEL_PATTERN{R"(\b(D\.?O\.?B\.?|Born|Date of Birth)\b[:\s]*)",
                                                 true};
constinit const Pattern TOKEN_SPLITTER{R"([^A-Za-z\-']+)"};

// Given names read whole: words of a capital and then letters of either case, hyphens and
// apostrophes, each holding a lower-case letter (so "Mary-Ann" and "McKenzie", but no word in
// capitals only).
constinit const Pattern GIVEN_NAMES_WHOLE{R"([A-Z](?=[A-Za-z\-\']*[a-z])[A-Za-z\-\']++)"
                                          R"((?:\s+[A-Z](?=[A-Za-z\-\']*[a-z])[A-Za-z\-\']++)*+)"};

using namespace text;

bool in_table(std::span<const std::string_view> table, QStringView word) {
    for (std::string_view entry : table) {
        if (word == latin1_view(entry)) {
            return true;
        }
    }
    return false;
}

// True when a letter or combining mark follows position `end` of s, directly or across one
// hyphen or apostrophe: a word that ends there would be cut from a longer one.
bool word_goes_on_after(QStringView s, qsizetype end) {
    if (end >= s.size()) {
        return false;
    }
    const char32_t next = code_point_at(s, end);
    if (is_letter_or_mark(next)) {
        return true;
    }
    const qsizetype after = end + units(next);
    return is_joiner(next) && after < s.size() && is_letter_or_mark(code_point_at(s, after));
}

// The same before position `begin`.
bool word_goes_on_before(QStringView s, qsizetype begin) {
    if (begin <= 0) {
        return false;
    }
    const char32_t prev = code_point_before(s, begin);
    if (is_letter_or_mark(prev)) {
        return true;
    }
    const qsizetype before = begin - units(prev);
    return is_joiner(prev) && before > 0 && is_letter_or_mark(code_point_before(s, before));
}

// True when the text at [begin, end) of s is only part of a longer word. A name built from
// such a piece would silently lose letters ("Zo" of "Zoë", "Brien" of "O’Brien").
bool is_cut_from_longer_word(QStringView s, qsizetype begin, qsizetype end) {
    return word_goes_on_after(s, end) || word_goes_on_before(s, begin);
}

// A comma form: whether its pattern matched, and the name when it could be read whole, with
// the place in the title where it begins.
struct CommaForm {
    bool found = false;
    std::optional<QString> name;
    qsizetype start = 0;
    qsizetype end = 0;
};

// Whether the token, lower-cased and without trailing full stops, is a form of address.
bool is_title_word(const QString& token) {
    QString word = token.toLower();
    while (word.endsWith(QLatin1Char('.'))) {
        word.chop(1);
    }
    for (std::string_view entry : TITLES) {
        while (!entry.empty() && entry.back() == '.') {
            entry.remove_suffix(1);
        }
        if (word == latin1_view(entry)) {
            return true;
        }
    }
    return false;
}

// A word of letters (with hyphens, apostrophes and the full stop of "St.") that could belong
// to a name.
bool is_bare_word(QStringView word) {
    bool letter = false;
    for (qsizetype i = 0; i < word.size();) {
        const char32_t cp = code_point_at(word, i);
        if (!is_letter_or_mark(cp) && !is_joiner(cp) && cp != U'.') {
            return false;
        }
        letter = letter || QChar::isLetter(cp);
        i += units(cp);
    }
    return letter;
}

// Where a surname that the pattern found at `begin` really starts: recognised particles
// directly before it ("DE LA CRUZ") belong to it. Another word of a name directly before it
// means the surname cannot be read whole: -1. A title word, a word of the record ("Patient
// Record SAMPLE, Olivia"), punctuation or the start of the title ends the surname there.
qsizetype surname_start(const QString& title, qsizetype begin) {
    qsizetype start = begin;
    while (start >= 2 && title[start - 1] == QLatin1Char(' ')) {
        const qsizetype word_begin = title.lastIndexOf(QLatin1Char(' '), start - 2) + 1;
        const QStringView word = QStringView(title).sliced(word_begin, start - 1 - word_begin);
        if (!is_bare_word(word)) {
            break;
        }
        const QString lower = word.toString().toLower();
        if (in_table(NAME_PARTICLES, lower)) {
            start = word_begin;
            continue;
        }
        if (is_title_word(lower) || in_table(NAME_NOISE_WORDS, lower)) {
            break;
        }
        return -1;
    }
    return start;
}

QString comma_name(const QString& surname, QString given, bool title_case_given) {
    QStringList kept;
    for (const QString& word : split_white(given)) {
        if (!in_table(NAME_NOISE_WORDS, word.toLower())) {
            kept.append(word);
        }
    }
    if (!kept.isEmpty()) {
        given = kept.join(QLatin1Char(' '));
    }
    // Given names also end at a word of another date ("Next appt").
    QStringList words;
    for (const QString& word : words_before_stop_word(split_white(given))) {
        if (names_other_date(word)) {
            break;
        }
        words.append(word);
    }
    given = words.join(QLatin1Char(' '));
    if (title_case_given) {
        given = title_case(given);
    }
    return given + QLatin1Char(' ') + title_case(surname);
}

// The comma form's name from the pattern's surname at [begin, end) and its given names, or no
// name when the surname cannot be read whole or no given name is left.
CommaForm comma_form(const QString& cleaned, qsizetype begin, qsizetype end, const QString& given,
                     qsizetype given_end, bool title_case_given) {
    const qsizetype start = surname_start(cleaned, begin);
    if (start < 0) {
        return {true, std::nullopt};
    }
    const QString name = comma_name(cleaned.sliced(start, end - start), given, title_case_given);
    if (name.startsWith(QLatin1Char(' '))) {
        return {true, std::nullopt};
    }
    return {true, name, start, given_end};
}

// The all-capitals surname form at its leftmost match. Its given-name words admit no
// capital after the first letter, so a name such as "Mary-Ann" or "McKenzie" stops the
// match inside the word; the given names are then read whole from the same place, as words
// that hold a lower-case letter. A match that still starts or ends inside a word is found
// but gives no name.
CommaForm caps_form(const QString& cleaned) {
    const QRegularExpressionMatch m = NAME_PATTERN_COMMA_CAPS.match(cleaned);
    if (!m.hasMatch()) {
        return {};
    }
    QString given = m.captured(2);
    qsizetype given_end = m.capturedEnd(2);
    if (word_goes_on_after(cleaned, given_end)) {
        const QRegularExpressionMatch whole =
            GIVEN_NAMES_WHOLE.match(cleaned, m.capturedStart(2), QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!whole.hasMatch() || whole.capturedEnd(0) <= given_end) {
            return {true, std::nullopt};
        }
        given = whole.captured(0);
        given_end = whole.capturedEnd(0);
    }
    if (is_cut_from_longer_word(cleaned, m.capturedStart(1), given_end)) {
        return {true, std::nullopt};
    }
    return comma_form(cleaned, m.capturedStart(1), m.capturedEnd(1), given, given_end, false);
}

// The mixed-case surname form at its leftmost match; a match that starts or ends inside a
// word is found but gives no name.
CommaForm mixed_form(const QString& cleaned) {
    const QRegularExpressionMatch m = NAME_PATTERN_COMMA_MIXED.match(cleaned);
    if (!m.hasMatch()) {
        return {};
    }
    if (is_cut_from_longer_word(cleaned, m.capturedStart(1), m.capturedEnd(2))) {
        return {true, std::nullopt};
    }
    return comma_form(cleaned, m.capturedStart(1), m.capturedEnd(1), m.captured(2),
                      m.capturedEnd(2), true);
}

// Replaces every match of the pattern by blanks, so that positions stay those of the title.
void blank_out(QString& text, const QRegularExpression& pattern) {
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        text.replace(m.capturedStart(0), m.capturedLength(0),
                     QString(m.capturedLength(0), QLatin1Char(' ')));
    }
}

// The name of a title without a comma form, with the place where its first word stands;
// absent when there is none.
struct FallbackName {
    std::optional<QString> name;
    qsizetype start = 0;
    qsizetype end = 0;
};

// A date of the title that stands alone (not cut from a longer run): where it starts, and its
// text as written.
struct TitleDate {
    qsizetype at = 0;
    QString text;
};

std::vector<TitleDate> standalone_dates(const QString& cleaned) {
    std::vector<TitleDate> dates;
    QRegularExpressionMatchIterator it = DOB_PATTERN.globalMatch(cleaned);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!is_cut_from_longer_run(cleaned, m.capturedStart(1), m.capturedEnd(1))) {
            dates.push_back({m.capturedStart(1), m.captured(1)});
        }
    }
    return dates;
}

FallbackName fallback_name(const QString& cleaned, const std::vector<TitleDate>& dates) {
    QString text = cleaned;
    blank_out(text, BRACKETED_AGE_PATTERN);
    blank_out(text, BARE_AGE_PATTERN);
    blank_out(text, BIRTH_DATE_LABEL_PATTERN);

    // Tokens are the pieces between the splitter's matches, with their places.
    struct Token {
        QString text;
        qsizetype start;
    };
    std::vector<Token> tokens;
    qsizetype begin = 0;
    auto take = [&](qsizetype end) {
        if (end > begin) {
            if (is_cut_from_longer_word(text, begin, end)) {
                return false;
            }
            tokens.push_back({text.sliced(begin, end - begin), begin});
        }
        return true;
    };
    QRegularExpressionMatchIterator it = TOKEN_SPLITTER.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!take(m.capturedStart(0))) {
            return {};
        }
        begin = m.capturedEnd(0);
    }
    if (!take(text.size()) || tokens.empty()) {
        return {};
    }

    if (is_title_word(tokens.front().text)) {
        tokens.erase(tokens.begin());
    }
    QStringList kept;
    qsizetype start = 0;
    qsizetype last = 0;
    qsizetype end = 0;
    for (const Token& token : tokens) {
        if (is_name_stop_word(token.text)) {
            break;
        }
        if (_looks_like_name(token.text) && !in_table(NAME_NOISE_WORDS, token.text.toLower())) {
            if (kept.isEmpty()) {
                start = token.start;
            }
            last = token.start;
            end = token.start + token.text.size();
            kept.append(token.text);
        }
    }
    // One word alone is at most half a name ("Clinical", "Smith").
    if (kept.size() < 2 || kept.size() > 5) {
        return {};
    }
    // Words on both sides of a date are two things, not one name ("Appointments 01/12/2026 |
    // Noah Tester").
    if (std::any_of(dates.begin(), dates.end(),
                    [&](const TitleDate& d) { return d.at > start && d.at < last; })) {
        return {};
    }
    QString candidate = _title_case_name(kept);
    if (in_table(_TITLE_BLACKLIST, candidate.toLower())) {
        return {};
    }
    return {candidate, start, end};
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

// The words just before a date that say whose date it is or what it is: the text back to the
// start of the name, at most this many characters.
constexpr qsizetype DATE_CONTEXT_CHARS = 24;

// Whether a birth-date label ends right before `at` (its ":" and blanks included).
bool labelled(const QString& cleaned, qsizetype at) {
    QRegularExpressionMatchIterator it = BIRTH_DATE_LABEL_PATTERN.globalMatch(cleaned);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedEnd(0) == at) {
            return true;
        }
        if (m.capturedStart(0) >= at) {
            break;
        }
    }
    return false;
}

// The date of birth of the title: the first date that stands alone, after the start of the
// name or behind a birth-date label. It is kept as written when nothing just before it names
// another person or another date and it can be a date of birth on `today`.
std::optional<QString> title_date(const QString& cleaned, const std::vector<TitleDate>& dates,
                                  qsizetype name_start, const QDate& today) {
    for (const auto& [at, text] : dates) {
        const bool has_label = labelled(cleaned, at);
        if (name_start >= 0 && at < name_start && !has_label) {
            continue;
        }
        const qsizetype from =
            std::max(at - DATE_CONTEXT_CHARS, name_start >= 0 && name_start < at ? name_start : 0);
        const QStringView context = QStringView(cleaned).sliced(from, at - from);
        if (names_other_person(context) || names_other_date(context) ||
            !read_birth_date(text, today)) {
            return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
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
    if (tag.hasMatch()) {
        text.remove(tag.capturedStart(0), tag.capturedLength(0));
        lower.remove(tag.capturedStart(0), tag.capturedLength(0));
    }

    if (lower.startsWith(QLatin1String("patient:"))) {
        cut_front(8);
        const qsizetype back = trailing_white(text);
        cut_back(back);
        cut_front(leading_white(text));
    }

    return stripped(text, QLatin1String(" -:|"));
}

bool is_name_stop_word(QStringView word) {
    // A possessive ("Mother's") is never part of a name.
    return in_table(NAME_STOP_WORDS, word.toString().toLower()) ||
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
    const QString cleaned = _strip_app_chrome(folded_white(without_lone_surrogates(read)));
    // The dates are found once: the fallback keeps a name from spanning one, and the date of
    // birth is chosen among them.
    const std::vector<TitleDate> dates = standalone_dates(cleaned);

    // The all-capitals form is searched over the whole title before the mixed one. A comma
    // form that is found but cannot be read whole gives no name rather than a guess.
    PatientPair result;
    qsizetype name_start = -1; // none
    qsizetype name_end = 0;
    CommaForm form = caps_form(cleaned);
    if (!form.found) {
        form = mixed_form(cleaned);
    }
    if (form.found) {
        result.name = form.name;
        if (form.name) {
            name_start = form.start;
            name_end = form.end;
        }
    } else {
        const FallbackName fallback = fallback_name(cleaned, dates);
        result.name = fallback.name;
        if (fallback.name) {
            name_start = fallback.start;
            name_end = fallback.end;
        }
    }
    // A name with nothing but punctuation after it up to where a huge title was cut may go on
    // past the cut.
    if (read.size() < title->size() && name_start >= 0 &&
        std::none_of(cleaned.begin() + name_end, cleaned.end(),
                     [](QChar c) { return c.isLetterOrNumber(); })) {
        result.name.reset();
        name_start = -1;
    }
    result.dob = title_date(cleaned, dates, name_start, today);
    return result;
}

} // namespace tw::capture
