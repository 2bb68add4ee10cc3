#pragma once

#include "common/errors.h"

#include <QString>

#include <cstdint>
#include <optional>

// The failure kinds of the printer-protocol package.
namespace tw::thermlink {

// A serial port that could not be opened. It stays an OSError to the user; the reason lets
// the program say what to do about it.
class PortOpenError : public OSError {
public:
    enum class Reason { NotFound, InUse, Other };
    PortOpenError(Reason reason, const QString& message) : OSError(message), reason_(reason) {}
    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

// A received frame with the wrong magic, trailer, length or checksum.
class MalformedFrameError : public Error {
public:
    explicit MalformedFrameError(const QString& message) : Error("MalformedFrameError", message) {}
};

// The printer answered the request being exchanged with an error frame (type 0xDB). The
// frame says no more than that: the client raises it without a message, naming the request
// refused; whoever can learn why (from the printer's state) raises it again with the reason.
class PrinterError : public Error {
public:
    PrinterError() : Error("PrinterError", std::string()) {}
    PrinterError(std::optional<std::uint8_t> request, const QString& message)
        : Error("PrinterError", message), request_(request) {}
    // The request code the error frame answered; none when not known.
    std::optional<std::uint8_t> request() const noexcept { return request_; }

private:
    std::optional<std::uint8_t> request_;
};

// The printer answered the request being exchanged with a not-supported frame (type 0x00).
class NotSupportedError : public Error {
public:
    NotSupportedError() : Error("NotSupportedError", std::string()) {}
};

// No reply of the awaited type arrived within the receive passes of one exchange.
class UnansweredRequestError : public Error {
public:
    explicit UnansweredRequestError(const QString& message)
        : Error("UnansweredRequestError", message) {}
};

// An argument the protocol cannot carry; refused before anything is written.
class RefusedArgumentError : public Error {
public:
    explicit RefusedArgumentError(const QString& message)
        : Error("RefusedArgumentError", message) {}
};

// The printer kept answering "not finished" to the end of a print for longer than we wait.
class PrintNotFinishedError : public Error {
public:
    explicit PrintNotFinishedError(const QString& message)
        : Error("PrintNotFinishedError", message) {}
};

} // namespace tw::thermlink
