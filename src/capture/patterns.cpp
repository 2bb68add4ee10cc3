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

QRegularExpression compiled_pattern(std::string_view pattern, bool case_insensitive) {
    return compiled_pattern(QString::fromLatin1(pattern.data(), qsizetype(pattern.size())),
                            case_insensitive);
}

QRegularExpression compiled_whole_pattern(std::string_view pattern, bool case_insensitive) {
    return compiled_pattern(QRegularExpression::anchoredPattern(
                                QString::fromLatin1(pattern.data(), qsizetype(pattern.size()))),
                            case_insensitive);
}

} // namespace tw::capture
