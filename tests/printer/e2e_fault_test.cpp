// print_to_niimbot against a misbehaving printer simulator: each fault ends in its failure,
// and the port is closed afterwards.

#include "common/startup.h"
#include "fakes/sim_fixture.h"
#include "printer/printer_link.h"
#include "thermlink/errors.h"

#include <cctype>
#include <functional>

namespace tw::printer {
namespace {

using tw::fakes::fds_open_on;
using tw::fakes::requests;
using tw::fakes::rows_received;
using tw::fakes::sample_label;

// Prints through print_to_niimbot to a simulator with its faults switched on, then checks what the
// caller and the printer saw: the error text, the requests that arrived and the labels that came
// out. A test fills in a Behaviour where it needs one, passes it to start() and only then prints.
// Tests that need just the failure text go through print_failure, which also checks that the port
// was closed; those that pass LabelProgress callbacks call print_to_niimbot themselves.
class FaultOnSimulator : public tw::fakes::SimulatorTest {
protected:
    // googletest builds a new fixture for each test, so this runs ahead of every test body and its
    // start().
    FaultOnSimulator() { settle_capabilities(); }

    // Prints and returns the failure's short error; fails the test when the print succeeds.
    std::string print_failure(bool wake_first = false) {
        try {
            print_to_niimbot(sample_label(384, 240), sim->port_path(), wake_first);
        } catch (const std::exception& e) {
            // By the time the handler runs, the stack of print_to_niimbot has unwound, so a
            // descriptor still open here has outlived the call. The check is non-fatal: the error
            // text is returned all the same.
            EXPECT_EQ(fds_open_on(sim->port_path()), 0) << "port left open";
            return error_text(e).toStdString();
        }
        // FAIL() would not compile here, because it returns without a value. The empty string then
        // fails the caller's comparison as well.
        ADD_FAILURE() << "the print succeeded";
        return {};
    }
};

TEST_F(FaultOnSimulator, PrinterThatNeverAnswersFailsOnTheFirstRequest) {
    printersim::Behaviour b;
    b.never_answer = true;
    start(b);
    EXPECT_EQ(print_failure(),
              "UnansweredRequestError: the printer did not answer SET_LABEL_DENSITY");
    // A single entry means the unanswered density request is neither repeated nor followed by a
    // heartbeat.
    EXPECT_EQ(requests(*sim), std::vector<std::string>{"21 03"});
}

// Nothing of the print follows the refusal: only the heartbeat that asks why.
TEST_F(FaultOnSimulator, ErrorFrameStopsTheSequenceWithNoEndCommands) {
    printersim::Behaviour b;
    // Only START_PRINT is refused, so the heartbeat after it is answered and supplies the battery,
    // paper and lid state in the message.
    b.error_reply_to = 0x01; // START_PRINT
    start(b);
    EXPECT_EQ(print_failure(), "PrinterError: the printer refused START_PRINT: busy or not ready "
                               "(battery 4/4, paper OK, lid closed)");
    EXPECT_EQ(requests(*sim), (std::vector<std::string>{"21 03", "23 01", "01 01", "dc 01"}));
}

// One row of the table below: arrange alters a default Behaviour before the simulator starts, and
// failure is compared as the whole text. The test's name is made from what, so two rows must still
// differ once their punctuation has been replaced.
struct RefusalCase {
    const char* what;
    std::function<void(printersim::Behaviour&)> arrange;
    std::string failure;
    int heartbeats_told; // the state read after the refusal, when it answered
};

class RefusalOnSimulator : public FaultOnSimulator,
                           public ::testing::WithParamInterface<RefusalCase> {};

// A refusal says why, from the state the printer reports right after it, and that state
// reaches the caller as every heartbeat does; the port closes all the same.
TEST_P(RefusalOnSimulator, CarriesTheReasonThePrintersStateGives) {
    printersim::Behaviour b;
    GetParam().arrange(b);
    start(b);
    int beats = 0;
    LabelProgress progress;
    progress.heartbeat = [&](const thermlink::HeartbeatRecord&) {
        ++beats;
    };
    try {
        // With no wake-up and a single copy, the only heartbeat left to count is the one sent
        // after the refusal.
        print_to_niimbot(sample_label(384, 40), sim->port_path(), false, 1, progress);
        ADD_FAILURE() << "the print succeeded";
    } catch (const thermlink::PrinterError& e) {
        EXPECT_EQ(error_text(e).toStdString(), GetParam().failure);
    }
    EXPECT_EQ(beats, GetParam().heartbeats_told);
    EXPECT_EQ(fds_open_on(sim->port_path()), 0) << "port left open";
    EXPECT_EQ(sim->labels_printed(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, RefusalOnSimulator,
    ::testing::Values(
        RefusalCase{"lid open", [](printersim::Behaviour& b) { b.lid_open = true; },
                    "PrinterError: the printer refused START_PRINT: lid open", 1},
        RefusalCase{"paper out", [](printersim::Behaviour& b) { b.paper_out = true; },
                    "PrinterError: the printer refused START_PRINT: paper out", 1},
        RefusalCase{"both, battery low",
                    [](printersim::Behaviour& b) {
                        // Three reasons at once fix their order in the text: lid, paper, battery.
                        // A level of 1 already counts as low.
                        b.lid_open = b.paper_out = true;
                        b.battery = 1;
                    },
                    "PrinterError: the printer refused START_PRINT: lid open, paper out, "
                    "battery low",
                    1},
        // The heartbeat is refused as well: there is no state to give a reason.
        RefusalCase{"every request refused",
                    [](printersim::Behaviour& b) { b.error_reply_to = printersim::ANY_REQUEST; },
                    "PrinterError: the printer refused SET_LABEL_DENSITY: reason not given", 0},
        RefusalCase{"heartbeat garbled",
                    [](printersim::Behaviour& b) {
                        b.error_reply_to = 0x03; // START_PAGE_PRINT
                        // The heartbeat is answered but cannot be read, so the text falls back to
                        // the same words as for a refused heartbeat, and the callback is not
                        // called.
                        b.garble_heartbeat = true;
                    },
                    "PrinterError: the printer refused START_PAGE_PRINT: reason not given", 0}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // googletest takes only letters, digits and underscores in a parameter name. "both,
        // battery low" becomes both__battery_low, the comma and the space giving one underscore
        // each.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            // isalnum is undefined for a negative char, hence the cast.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST_F(FaultOnSimulator, NotSupportedFrameFails) {
    printersim::Behaviour b;
    b.not_supported_reply_to = printersim::ANY_REQUEST;
    start(b);
    EXPECT_EQ(print_failure(), "NotSupportedError: ");
}

TEST_F(FaultOnSimulator, GarbageAheadOfAReplyIsAMalformedFrame) {
    printersim::Behaviour b;
    b.garbage_before_reply = QByteArray(4, '\0');
    start(b);
    // Searching back from position 0 makes rfind a prefix test, which leaves the rest of the
    // message open.
    EXPECT_EQ(print_failure().rfind("MalformedFrameError: ", 0), 0u);
    // Unlike a refusal, a malformed reply is not followed by a heartbeat asking why.
    EXPECT_EQ(requests(*sim), std::vector<std::string>{"21 03"});
}

TEST_F(FaultOnSimulator, FailedWakeUpProbesAreIgnoredAndThePrintGoesAhead) {
    printersim::Behaviour b;
    b.error_reply_to = printersim::ANY_REQUEST;
    start(b);
    EXPECT_EQ(print_failure(true),
              "PrinterError: the printer refused SET_LABEL_DENSITY: reason not given");
    // The two wake-up probes, 40 0b and dc 01, are refused without ending the print. The refusal
    // of 21 03 does end it, and the last dc 01, which asks why, is refused too, so no reason can
    // be given.
    EXPECT_EQ(requests(*sim), (std::vector<std::string>{"40 0b", "dc 01", "21 03", "dc 01"}));
}

TEST_F(FaultOnSimulator, PrinterGoingSilentInTheRowsLeavesEndPageUnanswered) {
    printersim::Behaviour b;
    b.silent_after_rows = 100;
    start(b);
    EXPECT_EQ(print_failure(), "UnansweredRequestError: the printer did not answer END_PAGE_PRINT");
    // Going silent after 100 rows does not stop the sender: all 240 still arrive, and the silence
    // only shows at END_PAGE_PRINT, which needs an answer.
    EXPECT_EQ(rows_received(*sim), 240);
}

TEST_F(FaultOnSimulator, PrinterHangingUpInTheRowsFailsTheWrite) {
    printersim::Behaviour b;
    b.hang_up_after_rows = 100;
    start(b);
    const std::string failure = print_failure();
    EXPECT_EQ(failure.rfind("OSError: ", 0), 0u) << failure;
    // Shows that the fault really took place, so the OSError did not come from a failure before
    // the rows.
    EXPECT_TRUE(sim->hung_up());
    EXPECT_EQ(sim->labels_printed(), 0);
}

TEST_F(FaultOnSimulator, PaperRunningOutStopsTheCopiesAfterTheLabelsThatPrinted) {
    printersim::Behaviour b;
    // The roll holds one of the three labels asked for: copy 1 prints, copy 2 is refused and copy
    // 3 is not begun.
    b.labels_on_roll = 1;
    start(b);
    std::vector<int> printed;
    std::vector<thermlink::HeartbeatRecord> beats;
    LabelProgress progress;
    progress.printed = [&](int copy) {
        printed.push_back(copy);
    };
    progress.heartbeat = [&](const thermlink::HeartbeatRecord& beat) {
        beats.push_back(beat);
    };
    EXPECT_THROW(print_to_niimbot(sample_label(384, 40), sim->port_path(), false, 3, progress),
                 thermlink::PrinterError);
    EXPECT_EQ(printed, std::vector<int>{1});
    EXPECT_EQ(sim->labels_printed(), 1);
    // Nothing is read between copies: the heartbeat after the refusal tells of the empty roll.
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0].paperstate, 1);
    const auto seen = requests(*sim);
    // Seven requests for the first copy and four for the second make 11. This has to be a fatal
    // check, since the iterator arithmetic below needs at least four entries.
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(seen.end() - 4, seen.end()),
              (std::vector<std::string>{"21 03", "23 01", "01 01", "dc 01"}))
        << "the second copy stops at START_PRINT: only the heartbeat asking why follows";
    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
}

// A heartbeat reply that is not a frame (the wake-up's, before the first copy, and the one
// after the last) is dropped with its bytes: the labels after it start clean and print.
TEST_F(FaultOnSimulator, GarbledHeartbeatDoesNotStopTheLabelsAfterIt) {
    printersim::Behaviour b;
    b.garble_heartbeat = true;
    start(b);
    int beats = 0;
    LabelProgress progress;
    progress.heartbeat = [&](const thermlink::HeartbeatRecord&) {
        ++beats;
    };
    // The wake-up puts a garbled reply ahead of the first copy. Bytes left over from it would
    // stand in front of the density reply, the case that ends in MalformedFrameError above.
    print_to_niimbot(sample_label(384, 40), sim->port_path(), true, 3, progress);
    EXPECT_EQ(sim->labels_printed(), 3);
    EXPECT_EQ(beats, 0) << "no garbled state is reported";
    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
}

// Cancel is looked at before each copy, never part-way through a label.
TEST_F(FaultOnSimulator, CancelStopsBeforeTheNextCopy) {
    start();
    bool cancel = false;
    LabelProgress progress;
    progress.printed = [&](int copy) {
        // Turns true when copy 2 is reported, so the check ahead of copy 3 is the first to see it
        // and two of the four labels print.
        cancel = copy == 2;
    };
    progress.cancelled = [&] {
        return cancel;
    };
    EXPECT_THROW(print_to_niimbot(sample_label(384, 40), sim->port_path(), true, 4, progress),
                 PrintCancelled);
    EXPECT_EQ(sim->labels_printed(), 2);
    EXPECT_EQ(sim->last_label_missing_rows(), 0) << "the label under way was finished";
    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
}

TEST_F(FaultOnSimulator, PortThatDoesNotExistFailsBeforeAnythingIsSent) {
    start();
    // print_failure cannot serve here: it prints to the simulator's own port and does not hand
    // back the exception, whose reason() is checked below.
    try {
        print_to_niimbot(sample_label(), QStringLiteral("/dev/pts/no-such-port"));
        FAIL() << "the print succeeded";
    } catch (const thermlink::PortOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/pts/no-such-port"), std::string::npos);
        EXPECT_EQ(e.reason(), thermlink::PortOpenError::Reason::NotFound);
        // "OSError: " is nine characters long, so the comparison covers just the type name shown
        // to the user, which differs from the C++ type caught.
        EXPECT_EQ(error_text(e).left(9).toStdString(), "OSError: ")
            << "still an OSError to the user";
    }
    EXPECT_TRUE(sim->received().empty());
}

} // namespace
} // namespace tw::printer
