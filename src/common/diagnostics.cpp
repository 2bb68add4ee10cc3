/*
 * Writes diagnostic lines and builds the quoted texts that go into them. The line() overloads meet
 * in the std::string_view one, which picks the installed sink or standard output under a mutex.
 * ScopedSink swaps the sink under the same mutex; nested ones must end in reverse order, because
 * each puts back the sink it found.
 */
#include "common/diagnostics.h"

#include <QList>

#include <cstdio>
#include <mutex>

namespace tw::diag {

namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

Sink& current_sink() {
    static Sink sink;
    return sink;
}

QString hex_escape(char32_t cp) {
    if (cp <= 0xFF) {
        return QStringLiteral("\\x%1").arg(uint(cp), 2, 16, QLatin1Char('0'));
    }
    if (cp <= 0xFFFF) {
        return QStringLiteral("\\u%1").arg(uint(cp), 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\U%1").arg(uint(cp), 8, 16, QLatin1Char('0'));
}

// Control, format, unassigned and separator characters cannot be printed; the one
// exception is the ordinary blank.
bool printable(char32_t cp) {
    if (cp == ' ') {
        return true;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || !QChar::isPrint(cp)) {
        return false;
    }
    // isPrint() accepts separators, so they are turned down here: a no-break space, U+00A0, ends
    // up as \xa0.
    switch (QChar::category(cp)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

} // namespace

void line(std::string_view text) {
    // Held while the sink runs, so a sink must not call line() itself: std::mutex is not
    // recursive.
    std::lock_guard lock(sink_mutex());
    if (current_sink()) {
        current_sink()(std::string(text));
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void line(const QString& text) {
    line(text.toStdString());
}

QString quoted(const QString& text) {
    // O'Brien becomes "O'Brien" with no escape; a text with both kinds of quote gets single quotes
    // and \' inside.
    const bool use_double = text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'));
    const QChar quote = use_double ? QLatin1Char('"') : QLatin1Char('\'');
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char32_t cp : text.toUcs4()) {
        if (cp == '\\') {
            out += QStringLiteral("\\\\");
        } else if (cp == char32_t(quote.unicode())) {
            out += QLatin1Char('\\');
            out += quote;
        } else if (cp == '\n') {
            out += QStringLiteral("\\n");
        } else if (cp == '\r') {
            out += QStringLiteral("\\r");
        } else if (cp == '\t') {
            out += QStringLiteral("\\t");
        } else if (!printable(cp)) {
            out += hex_escape(cp);
        } else {
            out += QString::fromUcs4(&cp, 1);
        }
    }
    out += quote;
    return out;
}

QString quoted(const std::optional<QString>& text) {
    if (!text) {
        return QString::fromUtf8(ABSENT_WORD.data(), qsizetype(ABSENT_WORD.size()));
    }
    return quoted(*text);
}

ScopedSink::ScopedSink(Sink sink) {
    std::lock_guard lock(sink_mutex());
    previous_ = std::move(current_sink());
    current_sink() = std::move(sink);
}

ScopedSink::~ScopedSink() {
    std::lock_guard lock(sink_mutex());
    // An empty previous_ brings back standard output.
    current_sink() = std::move(previous_);
}

} // namespace tw::diag
