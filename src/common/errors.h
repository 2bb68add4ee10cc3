#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace tw {

// A failure with a named kind. What a user sees is error_text(): "Kind: message".
class Error : public std::runtime_error {
public:
    Error(std::string kind, const std::string& message);
    Error(std::string kind, const QString& message);

    const std::string& kind() const noexcept { return kind_; }
    std::string message() const { return what(); }

private:
    std::string kind_;
};

// A value that has the wrong form or kind (a tape size that is not a whole number).
class ValueError : public Error {
public:
    explicit ValueError(const QString& message) : Error("ValueError", message) {}
};

// A failure reported by the operating system (a file, a port, the registry).
class OSError : public Error {
public:
    explicit OSError(const QString& message) : Error("OSError", message) {}
};

// A component that the program needs for this operation is not installed.
class ComponentMissingError : public Error {
public:
    explicit ComponentMissingError(const QString& message)
        : Error("ComponentMissingError", message) {}
};

// The kind's name of any failure: ours carry one; others are named after what they are.
std::string error_kind(const std::exception& e);

// The short error of a failure: the kind's name, ": ", the message.
QString error_text(const std::exception& e);

// error_text() of the exception in flight; call only inside a catch block.
QString current_error_text();

} // namespace tw
