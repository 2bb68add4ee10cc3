#pragma once

// Text one Unicode code point at a time, for parsers that must treat a character outside the
// Basic Multilingual Plane as one character and keep positions in step with the original.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tw::text {

// White space as the patterns' `\s` sees it.
bool is_white(char32_t cp);

// A letter or a combining mark.
bool is_letter_or_mark(char32_t cp);

// An upper-case, lower-case or title-case letter.
bool is_cased_letter(char32_t cp);

// Hyphens and apostrophes of any kind, which join the parts of one word.
bool is_joiner(char32_t cp);

// How many UTF-16 units the code point takes.
qsizetype units(char32_t cp);

// The code point that starts at index i.
char32_t code_point_at(QStringView s, qsizetype i);

// The code point that ends just before index i (i > 0).
char32_t code_point_before(QStringView s, qsizetype i);

// Lower case, in step with the original.
QString lower_in_step(QStringView s);

// A surrogate without its partner is not text: the pattern engine refuses to search a
// string that holds one, so it is replaced by U+FFFD (one unit for one unit).
QString without_lone_surrogates(const QString& s);

// Number of white-space units at the start and at the end of s.
qsizetype leading_white(QStringView s);

qsizetype trailing_white(QStringView s);

// s without white space at either end.
QString trimmed_white(const QString& s);

// Every run of white space becomes one blank; both ends are trimmed.
QString folded_white(const QString& s);

// Removes every character of `chars` from both ends.
QString stripped(const QString& s, QLatin1String chars);

// The words of s, cut at runs of white space.
QStringList split_white(const QString& s);

// The number of characters (code points) of s; a pair of surrogates counts once.
qsizetype char_count(QStringView s);

// The first `count` characters (code points) of s; a character outside the 16-bit range is
// never split.
QString first_chars(const QString& s, qsizetype count);

// Maps every code point through `map`, keeping the original where the mapped form would
// take a different number of UTF-16 units, so that positions stay the same.
template <typename Map> QString map_in_step(QStringView s, Map map) {
    QString out(s.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < s.size();) {
        const char32_t cp = code_point_at(s, i);
        const qsizetype n = units(cp);
        char32_t mapped = map(cp);
        if (units(mapped) != n) {
            mapped = cp;
        }
        if (n == 2) {
            dst[i] = QChar::highSurrogate(mapped);
            dst[i + 1] = QChar::lowSurrogate(mapped);
        } else {
            dst[i] = QChar(char16_t(mapped));
        }
        i += n;
    }
    return out;
}

} // namespace tw::text
