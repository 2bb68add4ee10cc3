#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tw::diag {

// The fixed word a diagnostic line shows for a value that is absent.
inline constexpr std::string_view ABSENT_WORD = "(none)";

// Writes one diagnostic line (the line break is added) to standard output and flushes it,
// or hands it to the sink a test installed.
void line(std::string_view text);
void line(const QString& text);
inline void line(const char* text) {
    line(std::string_view(text));
}

// The quoted form of a name, date or title in a diagnostic line: single quotes, or double
// quotes when the text holds a single quote and no double quote; backslashes, the quote
// in use and characters that cannot be printed are written as escapes.
QString quoted(const QString& text);
QString quoted(const std::optional<QString>& text);

using Sink = std::function<void(const std::string&)>;

// Routes every diagnostic line to `sink` while it lives (tests use it to read the lines back).
class ScopedSink {
public:
    explicit ScopedSink(Sink sink);
    ~ScopedSink();
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink previous_;
};

} // namespace tw::diag
