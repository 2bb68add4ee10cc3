#include "capture/birth_date.h"

#include "capture/patterns.h"
#include "common/text.h"

#include <QChar>
#include <QLatin1String>
#include <QRegularExpression>

#include <algorithm>
#include <span>

namespace tw::capture {

namespace {

// ASCII digits only: a date written in other digits is not read as a birth date.
constinit const Pattern WHOLE_DATE{
    R"(\s*([0-9]{1,2})[/\-.\s]([0-9]{1,2})[/\-.\s]([0-9]{2}|[0-9]{4})\s*)", false,
    Pattern::Span::Whole};

bool is_date_separator(char32_t cp) {
    return cp == U'/' || cp == U'-' || cp == U'.';
}

bool is_run_char(char32_t cp) {
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

bool is_apostrophe(char32_t cp) {
    return cp == U'\'' || cp == U'\u2019';
}

// Whether one word of the text (letters, marks and apostrophes; a possessive "'s" cut off)
// is, in any case, one of `words`.
bool holds_word_of(QStringView text, std::span<const std::string_view> words) {
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size()) {
            const char32_t cp = text::code_point_at(text, i);
            if (!QChar::isLetter(cp) && !QChar::isMark(cp) && !(i > start && is_apostrophe(cp))) {
                break;
            }
            i += text::units(cp);
        }
        QStringView word = text.sliced(start, i - start);
        if (word.size() > 2 && is_apostrophe(word[word.size() - 2].unicode()) &&
            (word.back() == QLatin1Char('s') || word.back() == QLatin1Char('S'))) {
            word.chop(2);
        }
        while (!word.isEmpty() && is_apostrophe(word.back().unicode())) {
            word.chop(1);
        }
        if (!word.isEmpty() && std::any_of(words.begin(), words.end(), [&](std::string_view w) {
                return word.compare(QLatin1String(w.data(), qsizetype(w.size())),
                                    Qt::CaseInsensitive) == 0;
            })) {
            return true;
        }
        if (i == start) {
            i += text::units(text::code_point_at(text, i));
        }
    }
    return false;
}

} // namespace

std::optional<QDate> read_birth_date(const QString& text, const QDate& today) {
    const QRegularExpressionMatch m = WHOLE_DATE.match(text);
    if (!m.hasMatch() || !today.isValid()) {
        return std::nullopt;
    }
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2) {
        year += today.year() / 100 * 100;
        if (year > today.year()) {
            year -= 100;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid() || date > today || date < today.addYears(-OLDEST_BIRTH_YEARS)) {
        return std::nullopt;
    }
    return date;
}

QString normalised_birth_date(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

bool is_cut_from_longer_run(QStringView text, qsizetype begin, qsizetype end) {
    if (begin > 0) {
        const char32_t prev = text::code_point_before(text, begin);
        if (is_run_char(prev)) {
            return true;
        }
        const qsizetype before = begin - text::units(prev);
        if (is_date_separator(prev) && before > 0 &&
            is_run_char(text::code_point_before(text, before))) {
            return true;
        }
    }
    if (end < text.size()) {
        const char32_t next = text::code_point_at(text, end);
        if (is_run_char(next)) {
            return true;
        }
        const qsizetype after = end + text::units(next);
        if (is_date_separator(next) && after < text.size() &&
            is_run_char(text::code_point_at(text, after))) {
            return true;
        }
    }
    return false;
}

bool names_other_person(QStringView text) {
    return holds_word_of(text, OTHER_PERSON_WORDS);
}

bool names_other_date(QStringView text) {
    return holds_word_of(text, OTHER_DATE_WORDS);
}

} // namespace tw::capture
