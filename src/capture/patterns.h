#pragma once

// Every capture pattern is compiled the same way: `\d`, `\s` and `\b` follow Unicode. A
// pattern is compiled once, at its first use, from whichever thread uses it first; matching
// after that only reads the compiled form (safe from any thread). A program that never
// captures never compiles one.

#include <QRegularExpression>
#include <QString>

#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace tw::capture {

// Compiles `pattern` now.
QRegularExpression compiled_pattern(const QString& pattern, bool case_insensitive = false);

// A pattern kept as its text until it is first matched. Constant-initialised: defining one
// costs nothing at start-up.
class Pattern {
public:
    enum class Span {
        Anywhere, // matches anywhere in the subject
        Whole,    // matches only the whole subject
    };

    constexpr explicit Pattern(std::string_view text, bool case_insensitive = false,
                               Span span = Span::Anywhere)
        : text_(text), case_insensitive_(case_insensitive), span_(span) {}
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The compiled form, compiled at the first call.
    const QRegularExpression& regex() const;
    operator const QRegularExpression&() const { return regex(); }

    template <typename... Args> QRegularExpressionMatch match(Args&&... args) const {
        return regex().match(std::forward<Args>(args)...);
    }
    template <typename... Args> QRegularExpressionMatchIterator globalMatch(Args&&... args) const {
        return regex().globalMatch(std::forward<Args>(args)...);
    }

private:
    std::string_view text_;
    bool case_insensitive_;
    Span span_;
    mutable std::once_flag compiled_once_;
    mutable std::optional<QRegularExpression> regex_;
};

} // namespace tw::capture
