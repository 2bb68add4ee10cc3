/*
 * Checks how diag::quoted renders text for a log line and how a scoped sink gives way to the one
 * before it.
 */
#include "common/diagnostics.h"
#include "fakes/diag_capture.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct QuoteCase {
    const char* text;
    const char* expected;
};

class QuotedForm : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedForm, QuotesAndEscapes) {
    EXPECT_EQ(diag::quoted(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().expected);
}

// An apostrophe alone switches the outer quotes to double; with both kinds present they stay
// single and the apostrophe is escaped. Control characters and the no-break space become escapes.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedForm,
    ::testing::Values(QuoteCase{"Jane Citizen", "'Jane Citizen'"},
                      QuoteCase{"John O'Brien", "\"John O'Brien\""},
                      QuoteCase{"O'Brien \"Jack\"", "'O\\'Brien \"Jack\"'"},
                      QuoteCase{"say \"hi\"", "'say \"hi\"'"}, QuoteCase{"a\\b", "'a\\\\b'"},
                      QuoteCase{"line\nbreak\ttab", "'line\\nbreak\\ttab'"},
                      QuoteCase{"bell\x07", "'bell\\x07'"},
                      QuoteCase{"Zo\xC3\xAB", "'Zo\xC3\xAB'"}, // printable letters stay
                      QuoteCase{"nbsp\xC2\xA0", "'nbsp\\xa0'"}, QuoteCase{"", "''"}));

// A text reading (none) would come out in quotes, so absence cannot be mistaken for it.
TEST(QuotedForm, AbsentIsTheFixedWordWithoutQuotes) {
    EXPECT_EQ(diag::quoted(std::optional<QString>{}).toStdString(), "(none)");
    EXPECT_EQ(diag::quoted(std::optional<QString>{QStringLiteral("x")}).toStdString(), "'x'");
}

TEST(Diagnostics, ScopedSinkCapturesLinesAndRestoresThePreviousSink) {
    fakes::DiagCapture outer;
    {
        fakes::DiagCapture inner;
        diag::line(QStringLiteral("[App] inner"));
        EXPECT_EQ(inner.lines, std::vector<std::string>{"[App] inner"});
    }
    // inner has ended by now, so this goes to outer, whose single entry also shows that the first
    // line never reached it.
    diag::line("[App] outer");
    EXPECT_EQ(outer.lines, std::vector<std::string>{"[App] outer"});
}

} // namespace
} // namespace tw
