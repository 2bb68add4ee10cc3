/*
 * Builds regular expressions with Unicode-aware classes and fills each Pattern's stored one on
 * first use.
 */
#include "capture/patterns.h"

namespace tw::capture {

QRegularExpression compiled_pattern(const QString& pattern, bool case_insensitive) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (case_insensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

const QRegularExpression& Pattern::regex() const {
    // Threads arriving during the first compilation wait here, so regex_ is set before the
    // dereference below.
    std::call_once(compiled_once_, [this] {
        // Each byte becomes one character, so a UTF-8 "é" would turn into two.
        const QString text = QString::fromLatin1(text_.data(), qsizetype(text_.size()));
        regex_.emplace(compiled_pattern(
            span_ == Span::Whole ? QRegularExpression::anchoredPattern(text) : text,
            case_insensitive_));
    });
    return *regex_;
}

} // namespace tw::capture
