/*
 * Checks the text made from an exception, whether it is passed in or the one being handled.
 */
#include "common/errors.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ErrorText, IsKindColonBlankMessage) {
    EXPECT_EQ(error_text(ValueError(QStringLiteral("bad tape"))).toStdString(),
              "ValueError: bad tape");
    EXPECT_EQ(error_text(Error("PrinterError", std::string("cover open"))).toStdString(),
              "PrinterError: cover open");
    EXPECT_EQ(error_text(std::runtime_error("boom")).toStdString(), "RuntimeError: boom");
}

TEST(ErrorText, CurrentErrorTextNamesTheExceptionInFlight) {
    try {
        throw OSError(QStringLiteral("port busy"));
    } catch (...) {
        // Takes no argument, so it has to be called while the exception is being handled.
        EXPECT_EQ(current_error_text().toStdString(), "OSError: port busy");
    }
}

} // namespace
} // namespace tw
