#pragma once

// Every capture pattern is compiled the same way: `\d`, `\s` and `\b` follow Unicode, and the
// pattern is compiled at once so that matching later only reads the compiled form (safe from
// any thread).

#include <QRegularExpression>
#include <QString>

#include <string_view>

namespace tw::capture {

QRegularExpression compiled_pattern(const QString& pattern, bool case_insensitive = false);
QRegularExpression compiled_pattern(std::string_view pattern, bool case_insensitive = false);
inline QRegularExpression compiled_pattern(const char* pattern, bool case_insensitive = false) {
    return compiled_pattern(std::string_view(pattern), case_insensitive);
}

// The same, matching only the whole subject.
QRegularExpression compiled_whole_pattern(std::string_view pattern, bool case_insensitive = false);

} // namespace tw::capture
