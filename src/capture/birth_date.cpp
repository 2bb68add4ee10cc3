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
const QRegularExpression WHOLE_DATE =
    compiled_whole_pattern(R"(\s*([0-9]{1,2})[/\-.\s]([0-9]{1,2})[/\-.\s]([0-9]{2}|[0-9]{4})\s*)");

bool is_date_separator(char32_t cp) {
    return cp == U'/' || cp == U'-' || cp == U'.';
}

bool is_run_char(char32_t cp) {
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

// The lower-case words of the text (letters, marks and apostrophes), a possessive "'s" cut off.
bool holds_word_of(QStringView text, std::span<const std::string_view> words) {
    QString word;
    auto check = [&] {
        if (word.endsWith(QLatin1String("'s")) || word.endsWith(QStringLiteral("\u2019s"))) {
            word.chop(2);
        }
        while (!word.isEmpty() &&
               (word.back() == QLatin1Char('\'') || word.back() == QChar(0x2019))) {
            word.chop(1);
        }
        const bool found =
            !word.isEmpty() && std::any_of(words.begin(), words.end(), [&](std::string_view w) {
                return word == QLatin1String(w.data(), qsizetype(w.size()));
            });
        word.clear();
        return found;
    };
    for (qsizetype i = 0; i < text.size();) {
        const char32_t cp = text::code_point_at(text, i);
        if (QChar::isLetter(cp) || QChar::isMark(cp) ||
            (!word.isEmpty() && (cp == U'\'' || cp == U'\u2019'))) {
            word += QString::fromUcs4(&cp, 1).toLower();
        } else if (check()) {
            return true;
        }
        i += text::units(cp);
    }
    return check();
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
