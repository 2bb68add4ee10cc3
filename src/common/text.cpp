#include "common/text.h"

namespace tw::text {

// White space as the patterns' `\s` sees it.
bool is_white(char32_t cp) {
    return QChar::isSpace(cp) || cp == 0x180E;
}

bool is_letter_or_mark(char32_t cp) {
    return QChar::isLetter(cp) || QChar::isMark(cp);
}

bool is_cased_letter(char32_t cp) {
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return true;
    default:
        return false;
    }
}

// Hyphens and apostrophes of any kind, which join the parts of one word.
bool is_joiner(char32_t cp) {
    return cp == '\'' || cp == 0x2018 || cp == 0x2019 || cp == 0x02BC || cp == '`' ||
           cp == 0x00B4 || QChar::category(cp) == QChar::Punctuation_Dash;
}

qsizetype units(char32_t cp) {
    return QChar::requiresSurrogates(cp) ? 2 : 1;
}

// The code point that starts at index i.
char32_t code_point_at(QStringView s, qsizetype i) {
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    return c.unicode();
}

// The code point that ends just before index i (i > 0).
char32_t code_point_before(QStringView s, qsizetype i) {
    const QChar c = s.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && s.at(i - 2).isHighSurrogate()) {
        return QChar::surrogateToUcs4(s.at(i - 2), c);
    }
    return c.unicode();
}

QString lower_in_step(QStringView s) {
    return map_in_step(s, [](char32_t cp) { return QChar::toLower(cp); });
}

// A surrogate without its partner is not text: the pattern engine refuses to search a
// string that holds one, so it is replaced by U+FFFD (one unit for one unit).
QString without_lone_surrogates(const QString& s) {
    QString out = s;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!c.isSurrogate()) {
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Number of white-space units at the start and at the end of s.
qsizetype leading_white(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && is_white(code_point_at(s, i))) {
        i += units(code_point_at(s, i));
    }
    return i;
}

qsizetype trailing_white(QStringView s) {
    qsizetype i = s.size();
    while (i > 0 && is_white(code_point_before(s, i))) {
        i -= units(code_point_before(s, i));
    }
    return s.size() - i;
}

QString trimmed_white(const QString& s) {
    const qsizetype front = leading_white(s);
    if (front == s.size()) {
        return QString();
    }
    return s.sliced(front, s.size() - front - trailing_white(s));
}

// Every run of white space becomes one blank; both ends are trimmed.
QString folded_white(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool pending_blank = false;
    for (qsizetype i = 0; i < s.size();) {
        const char32_t cp = code_point_at(s, i);
        const qsizetype n = units(cp);
        if (is_white(cp)) {
            pending_blank = !out.isEmpty();
        } else {
            if (pending_blank) {
                out += QLatin1Char(' ');
                pending_blank = false;
            }
            out += QStringView(s).sliced(i, n);
        }
        i += n;
    }
    return out;
}

// Removes every character of `chars` from both ends.
QString stripped(const QString& s, QLatin1String chars) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && chars.contains(s.at(begin))) {
        ++begin;
    }
    while (end > begin && chars.contains(s.at(end - 1))) {
        --end;
    }
    return s.sliced(begin, end - begin);
}

QStringList split_white(const QString& s) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i < s.size();) {
        const char32_t cp = code_point_at(s, i);
        if (is_white(cp)) {
            if (start >= 0) {
                words.append(s.sliced(start, i - start));
                start = -1;
            }
        } else if (start < 0) {
            start = i;
        }
        i += units(cp);
    }
    if (start >= 0) {
        words.append(s.sliced(start));
    }
    return words;
}

qsizetype char_count(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); i += units(code_point_at(s, i))) {
        ++n;
    }
    return n;
}

QString first_chars(const QString& s, qsizetype count) {
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < s.size(); ++n) {
        end += units(code_point_at(s, end));
    }
    return s.left(end);
}

} // namespace tw::text
