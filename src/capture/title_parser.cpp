#include "capture/title_parser.h"

#include "capture/patterns.h"

#include "common/text.h"

#include <QLatin1String>
#include <QStringView>

#include <span>

namespace tw::capture {

namespace {

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QLatin1String latin1_view(std::string_view text) {
    return QLatin1String(text.data(), qsizetype(text.size()));
}

} // namespace

const QRegularExpression DOB_PATTERN = compiled_pattern(DOB_PATTERN_TEXT);
const QRegularExpression NAME_PATTERN_COMMA_CAPS = compiled_pattern(NAME_PATTERN_COMMA_CAPS_TEXT);
const QRegularExpression NAME_PATTERN_COMMA_MIXED = compiled_pattern(NAME_PATTERN_COMMA_MIXED_TEXT);

namespace {

// An application name with a bracketed part and a separator at the start of the lower-cased
// title, one pattern per entry of APP_SUFFIXES.
std::array<QRegularExpression, APP_SUFFIXES.size()> app_bracketed_patterns() {
    std::array<QRegularExpression, APP_SUFFIXES.size()> patterns;
    for (std::size_t i = 0; i < APP_SUFFIXES.size(); ++i) {
        patterns[i] = compiled_pattern(QLatin1String("^") +
                                       QRegularExpression::escape(latin1(APP_SUFFIXES[i])) +
                                       QLatin1String(R"(\s*\([^)]*\)\s*[-:|]\s*)"));
    }
    return patterns;
}

const std::array<QRegularExpression, APP_SUFFIXES.size()> APP_BRACKETED_PATTERNS =
    app_bracketed_patterns();
const QRegularExpression TRAILING_TAG_PATTERN = compiled_pattern(R"(\s*\[[^\]]+\]\s*$)");

const QRegularExpression BRACKETED_AGE_PATTERN = compiled_pattern(
    R"(\(\s*\d+\s*(?:yrs?|years?)?\s*\d*\s*(?:mths?|months?|days?|d)?\s*\))", true);
const QRegularExpression BARE_AGE_PATTERN =
    compiled_pattern(R"(\b\d+\s*(?:yrs?|years?|mths?|months?|days?)\b)", true);
const QRegularExpression BIRTH_DATE_LABEL_PATTERN =
    compiled_pattern(R"(\b(D\.?O\.?B\.?|Born|Date of Birth)\b[:\s]*)", true);
const QRegularExpression TOKEN_SPLITTER = compiled_pattern(R"([^A-Za-z\-']+)");

// Given names read whole: words of a capital and then letters of either case, hyphens and
// apostrophes, each holding a lower-case letter (so "Mary-Ann" and "McKenzie", but no word in
// capitals only).
const QRegularExpression GIVEN_NAMES_WHOLE =
    compiled_pattern(R"([A-Z](?=[A-Za-z\-\']*[a-z])[A-Za-z\-\']++)"
                     R"((?:\s+[A-Z](?=[A-Za-z\-\']*[a-z])[A-Za-z\-\']++)*+)");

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

// A comma form: whether its pattern matched, and the name when it could be read whole.
struct CommaForm {
    bool found = false;
    std::optional<QString> name;
};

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
    if (title_case_given) {
        given = title_case(given);
    }
    return given + QLatin1Char(' ') + title_case(surname);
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
    return {true, comma_name(m.captured(1), given, false)};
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
    return {true, comma_name(m.captured(1), m.captured(2), true)};
}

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

// The name of a title without a comma form, or absent.
std::optional<QString> fallback_name(const QString& cleaned, const std::optional<QString>& dob) {
    QString text = cleaned;
    if (dob) {
        text.remove(*dob);
        text = trimmed_white(text);
    }
    text.remove(BRACKETED_AGE_PATTERN);
    text.remove(BARE_AGE_PATTERN);
    text.remove(BIRTH_DATE_LABEL_PATTERN);
    text = stripped(text, QLatin1String(" -:|,()"));

    // Tokens are the pieces between the splitter's matches.
    QStringList tokens;
    qsizetype begin = 0;
    auto take = [&](qsizetype end) {
        if (end > begin) {
            if (is_cut_from_longer_word(text, begin, end)) {
                return false;
            }
            tokens.append(text.sliced(begin, end - begin));
        }
        return true;
    };
    QRegularExpressionMatchIterator it = TOKEN_SPLITTER.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!take(m.capturedStart(0))) {
            return std::nullopt;
        }
        begin = m.capturedEnd(0);
    }
    if (!take(text.size())) {
        return std::nullopt;
    }
    if (tokens.isEmpty()) {
        return std::nullopt;
    }

    if (is_title_word(tokens.first())) {
        tokens.removeFirst();
    }
    QStringList kept;
    for (const QString& token : tokens) {
        if (_looks_like_name(token) && !in_table(NAME_NOISE_WORDS, token.toLower())) {
            kept.append(token);
        }
    }
    if (kept.isEmpty() || kept.size() > 5) {
        return std::nullopt;
    }
    QString candidate = _title_case_name(kept);
    if (in_table(_TITLE_BLACKLIST, candidate.toLower())) {
        return std::nullopt;
    }
    return candidate;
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
        const QRegularExpressionMatch m = APP_BRACKETED_PATTERNS[i].match(lower);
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

PatientPair parse_window_title(const std::optional<QString>& title) {
    if (!title || title->isEmpty()) {
        return {};
    }
    const QString cleaned = _strip_app_chrome(folded_white(without_lone_surrogates(*title)));

    PatientPair result;
    const QRegularExpressionMatch date = DOB_PATTERN.match(cleaned);
    if (date.hasMatch()) {
        result.dob = date.captured(1);
    }

    // The all-capitals form is searched over the whole title before the mixed one. A comma
    // form that is found but cannot be read whole gives no name rather than a guess.
    CommaForm form = caps_form(cleaned);
    if (!form.found) {
        form = mixed_form(cleaned);
    }
    result.name = form.found ? form.name : fallback_name(cleaned, result.dob);
    return result;
}

} // namespace tw::capture
