/*
 * Turns exceptions into short texts for display. error_text() asks error_kind() for the name, and
 * current_error_text() feeds it the exception being handled.
 */
#include "common/errors.h"

#include <new>

namespace tw {

Error::Error(std::string kind, const std::string& message)
    : std::runtime_error(message), kind_(std::move(kind)) {}

Error::Error(std::string kind, const QString& message)
    : Error(std::move(kind), message.toStdString()) {}

std::string error_kind(const std::exception& e) {
    if (auto* ours = dynamic_cast<const Error*>(&e)) {
        return ours->kind();
    }
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        return "MemoryError";
    }
    // A failed std::vector::at(), for example, is named here.
    if (dynamic_cast<const std::out_of_range*>(&e)) {
        return "IndexError";
    }
    if (dynamic_cast<const std::invalid_argument*>(&e)) {
        return "ValueError";
    }
    return "RuntimeError";
}

QString error_text(const std::exception& e) {
    return QString::fromStdString(error_kind(e)) + QStringLiteral(": ") +
           QString::fromUtf8(e.what());
}

QString current_error_text() {
    try {
        // Rethrows to learn the type; with no exception being handled, this would call
        // std::terminate().
        throw;
    } catch (const std::exception& e) {
        return error_text(e);
    } catch (...) {
        return QStringLiteral("RuntimeError: unknown failure");
    }
}

} // namespace tw
