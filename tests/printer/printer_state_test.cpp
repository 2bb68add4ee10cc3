// The heartbeat in words: what the window shows, what a failed print says first and why the
// printer refused a request.

#include "printer/printer_state.h"

#include <gtest/gtest.h>

namespace tw::printer {
namespace {

using thermlink::HeartbeatRecord;

// The beats in the table are filled by position: lid, battery, paper, then a fourth value that
// none of the expected texts mentions. A lid or paper value of 0 is the good state.
struct StateCase {
    HeartbeatRecord beat;
    std::string shown;
    bool attention;
    std::string warnings; // one a line
    std::string refusal;  // the reason a refusal gives with this state
};

class PrinterStateWords : public ::testing::TestWithParam<StateCase> {};

// The time is passed in as text and ends up after the dash. Joining the warnings with line breaks
// lets one string check their number and order together.
TEST_P(PrinterStateWords, ShowsWhatTheHeartbeatGave) {
    const StateCase& c = GetParam();
    EXPECT_EQ(describe_printer_state(c.beat, QStringLiteral("10:42")).toStdString(), c.shown);
    EXPECT_EQ(needs_attention(c.beat), c.attention);
    EXPECT_EQ(printer_state_warnings(c.beat).join('\n').toStdString(), c.warnings);
    EXPECT_EQ(refusal_reason(c.beat).toStdString(), c.refusal);
}

// nullopt is no heartbeat at all. A heartbeat whose fields are all empty gives "busy or not ready"
// instead, as the last row of the table shows.
TEST(RefusalReason, WithoutAStateTheReasonIsNotGiven) {
    EXPECT_EQ(refusal_reason(std::nullopt).toStdString(), "reason not given");
}

// Battery 1 is already low: it asks for attention and explains a refusal, but adds no warning
// line, while 2 does none of these. Any lid or paper value above 0 counts, so {2, 0, 3, 0} reads
// as open and out. Refusal reasons come in the order lid, paper, battery; only when none applies
// does the text fall back to "busy or not ready", with the known fields in brackets. A field that
// is nullopt is left out of the texts.
INSTANTIATE_TEST_SUITE_P(
    Heartbeats, PrinterStateWords,
    ::testing::Values(
        StateCase{{0, 3, 0, 1},
                  "Printer: battery 3/4, paper OK, lid closed - 10:42",
                  false,
                  "",
                  "busy or not ready (battery 3/4, paper OK, lid closed)"},
        StateCase{{0, 2, 0, 1},
                  "Printer: battery 2/4, paper OK, lid closed - 10:42",
                  false,
                  "",
                  "busy or not ready (battery 2/4, paper OK, lid closed)"},
        StateCase{{0, 1, 0, 1},
                  "Printer: battery 1/4 (low), paper OK, lid closed - 10:42",
                  true,
                  "",
                  "battery low"},
        StateCase{{1, 4, 0, 1},
                  "Printer: battery 4/4, paper OK, lid open - 10:42",
                  true,
                  "The printer reports its lid open.",
                  "lid open"},
        StateCase{{0, 4, 1, 1},
                  "Printer: battery 4/4, paper out, lid closed - 10:42",
                  true,
                  "The printer reports it is out of paper.",
                  "paper out"},
        StateCase{{2, 0, 3, 0},
                  "Printer: battery 0/4 (low), paper out, lid open - 10:42",
                  true,
                  "The printer reports its lid open.\nThe printer reports it is out of paper.",
                  "lid open, paper out, battery low"},
        // A ten-byte heartbeat has no paper state; a twenty-byte one only paper.
        StateCase{{0, 4, std::nullopt, 0},
                  "Printer: battery 4/4, lid closed - 10:42",
                  false,
                  "",
                  "busy or not ready (battery 4/4, lid closed)"},
        StateCase{{std::nullopt, std::nullopt, 1, 0},
                  "Printer: paper out - 10:42",
                  true,
                  "The printer reports it is out of paper.",
                  "paper out"},
        StateCase{{}, "Printer: answering - 10:42", false, "", "busy or not ready"}));

} // namespace
} // namespace tw::printer
