/*
 * Reads a date of birth in two steps: patterns first turn the text into day, month and year
 * numbers, then one shared check settles the century, the calendar and the age limits. The strict
 * reader, the labelled reader and the two-digit-year test all go through that check, while the
 * function that words a doubt repeats its tests one by one to say which failed. Separate helpers
 * judge the text around a date: whether it was cut from a longer run, and whether its label holds
 * a word for another person or another date. Nothing is kept between calls, and today's date is
 * always passed in.
 */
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

// White space is left out although the date patterns accept it: a blank ends a run, so the date in
// "DOB 12/03/1980" is not taken as cut.
bool is_date_separator(char32_t cp) {
    return cp == U'/' || cp == U'-' || cp == U'.';
}

bool is_run_char(char32_t cp) {
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

QString title_case_ascii(std::string_view word) {
    QString text = QString::fromLatin1(word.data(), qsizetype(word.size()));
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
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
            // An apostrophe counts only inside a word, so an opening quote is skipped and 'wife'
            // in quotes is still found.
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
        // Drops a closing quote or a plural possessive's apostrophe, which the loop above took as
        // part of the word.
        while (!word.isEmpty() && is_apostrophe(word.back().unicode())) {
            word.chop(1);
        }
        if (!word.isEmpty() && std::any_of(words.begin(), words.end(), [&](std::string_view w) {
                return word.compare(QLatin1String(w.data(), qsizetype(w.size())),
                                    Qt::CaseInsensitive) == 0;
            })) {
            return true;
        }
        // No word began here, so step over this one character; without this the outer loop would
        // never end.
        if (i == start) {
            i += text::units(text::code_point_at(text, i));
        }
    }
    return false;
}

} // namespace

namespace {

// Month names, English, as records write them; a name may be cut to its first three letters
// ("Aug"), and "Sept" is read too.
constexpr std::array<std::string_view, 12> MONTH_NAMES = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

// Years list two digits before four, so it is the whole-text match that makes "1961" read as four
// digits and not as "19".
constinit const Pattern NAMED_MONTH_DATE{
    R"(\s*([0-9]{1,2})(?:st|nd|rd|th)?[\s\-/.]+([A-Za-z]{3,9})\.?,?[\s\-/.]+([0-9]{2}|[0-9]{4})\s*)",
    false, Pattern::Span::Whole};
constinit const Pattern ISO_DATE{R"(\s*([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})\s*)", false,
                                 Pattern::Span::Whole};

// Gives 1 to 12, or 0 for an unknown word. "sept" needs its own test because only full names and
// three-letter cuts match below; no two months share their first three letters.
int month_of_name(const QString& word) {
    const QString lower = word.toLower();
    if (lower == QLatin1String("sept")) {
        return 9;
    }
    for (std::size_t i = 0; i < MONTH_NAMES.size(); ++i) {
        const QLatin1String full(MONTH_NAMES[i].data(), qsizetype(MONTH_NAMES[i].size()));
        if (lower == full || (lower.size() == 3 && full.startsWith(lower))) {
            return int(i) + 1;
        }
    }
    return 0;
}

// A date as written, before any check of the calendar: day, month and year, and whether the
// year had only two digits (then `year` is those two digits).
struct WrittenDate {
    int day = 0;
    int month = 0;
    int year = 0;
    bool two_digit_year = false;
};

// Day-first numbers are tried first. They cannot take an ISO date, whose first group has four
// digits. The year's length is measured on the text because the number loses leading zeros: "05"
// becomes 5.
std::optional<WrittenDate> written_date(const QString& text, bool other_forms) {
    if (const QRegularExpressionMatch m = WHOLE_DATE.match(text); m.hasMatch()) {
        return WrittenDate{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.capturedLength(3) == 2};
    }
    if (!other_forms) {
        return std::nullopt;
    }
    if (const QRegularExpressionMatch m = NAMED_MONTH_DATE.match(text); m.hasMatch()) {
        const int month = month_of_name(m.captured(2));
        if (month == 0) {
            return std::nullopt;
        }
        return WrittenDate{m.captured(1).toInt(), month, m.captured(3).toInt(),
                           m.capturedLength(3) == 2};
    }
    if (const QRegularExpressionMatch m = ISO_DATE.match(text); m.hasMatch()) {
        return WrittenDate{m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(),
                           false};
    }
    return std::nullopt;
}

// The full year of a written date: a two-digit year is the latest year that is not after
// today's.
int full_year(const WrittenDate& written, const QDate& today) {
    if (!written.two_digit_year) {
        return written.year;
    }
    // With today in 2026, "26" stays 2026 and "27" becomes 2027, then 1927. Only years are
    // compared, so a day later in 2026 stays in the future and is refused by the caller, not moved
    // to 1926.
    int year = written.year + today.year() / 100 * 100;
    if (year > today.year()) {
        year -= 100;
    }
    return year;
}

// Both limits are inclusive: on 15 December 2026 the earliest date accepted is 15 December 1896.
bool possible_birth_date(const QDate& date, const QDate& today) {
    return date.isValid() && date <= today && date >= today.addYears(-OLDEST_BIRTH_YEARS);
}

std::optional<QDate> birth_date_of(const std::optional<WrittenDate>& written, const QDate& today) {
    if (!written || !today.isValid()) {
        return std::nullopt;
    }
    // QDate is invalid for an impossible day such as 30 February, which the next test turns into
    // no result.
    const QDate date(full_year(*written, today), written->month, written->day);
    if (!possible_birth_date(date, today)) {
        return std::nullopt;
    }
    return date;
}

} // namespace

std::optional<QDate> read_birth_date(const QString& text, const QDate& today) {
    return birth_date_of(written_date(text, false), today);
}

std::optional<QDate> read_labelled_birth_date(const QString& text, const QDate& today) {
    return birth_date_of(written_date(text, true), today);
}

bool two_digit_year_in_doubt(const QString& text, const QDate& today) {
    const std::optional<WrittenDate> written = written_date(text, true);
    const std::optional<QDate> date = birth_date_of(written, today);
    if (!date || !written->two_digit_year) {
        return false;
    }
    // The date already has its later century, so only the earlier one is left to test. On 15
    // December 2026, "07/08/20" could also be 1920 and is in doubt; "07/08/85" would be 1885, too
    // old, and is not.
    return possible_birth_date(date->addYears(-100), today);
}

std::optional<QString> birth_date_doubt(const QString& text, const QDate& today) {
    const std::optional<WrittenDate> written = written_date(text, true);
    if (!written || !today.isValid()) {
        return QStringLiteral("not a date");
    }
    // Must come before the month name is looked up, since the month indexes the table.
    if (written->month < 1 || written->month > 12) {
        return QStringLiteral("there is no month %1").arg(written->month);
    }
    const int year = full_year(*written, today);
    const QDate date(year, written->month, written->day);
    const QString month_name = title_case_ascii(MONTH_NAMES[std::size_t(written->month - 1)]);
    if (!date.isValid()) {
        // Only for this day does the year decide whether the date exists, so the message names it.
        if (written->day == 29 && written->month == 2) {
            return QStringLiteral("29 February %1 does not exist").arg(year);
        }
        return QStringLiteral("%1 %2 does not exist").arg(written->day).arg(month_name);
    }
    if (date > today) {
        return QStringLiteral("this date is in the future");
    }
    if (date < today.addYears(-OLDEST_BIRTH_YEARS)) {
        return QStringLiteral("this date is more than %1 years ago").arg(OLDEST_BIRTH_YEARS);
    }
    if (two_digit_year_in_doubt(text, today)) {
        return QStringLiteral("the year could be %1 or %2: write the full year")
            .arg(year - 100)
            .arg(year);
    }
    return std::nullopt;
}

QString normalised_birth_date(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// A separator counts only with a letter or digit beyond it: the full stop in "12/03/1980. Aged"
// does not make the date cut, but the one in "12/03/1980.5" does.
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

// Born on 31 January, a child has 0 whole months on 28 February (1 less 1) and 1 on 1 March (2
// less 1). The result is negative when the birth lies in a later month than today.
int whole_months_between(const QDate& born, const QDate& today) {
    int months = (today.year() - born.year()) * 12 + (today.month() - born.month());
    if (today.day() < born.day()) {
        --months;
    }
    return months;
}

} // namespace tw::capture
