// print_to_niimbot through a real serial port on the printer simulator.

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/sim_fixture.h"
#include "printer/printer_link.h"

#include <QImage>

namespace tw::printer {
namespace {

using tw::fakes::fds_open_on;
using tw::fakes::requests;
using tw::fakes::sample_label;

// Prints labels over a serial port to a simulator that mostly behaves well, and compares what it
// received with what was sent: the dots, the order of the requests and the progress callbacks.
// PRINT_SEQUENCE is the yardstick, holding one copy's requests and the closing heartbeat for a
// label of 384 by 240; tests with another height, a wake-up or several copies build their expected
// list from it. Each test calls start() before it prints.
class PrintOnSimulator : public tw::fakes::SimulatorTest {
protected:
    PrintOnSimulator() { settle_capabilities(); }
};

// One label's print sequence, then the heartbeat that reads the printer's state after it.
const std::vector<std::string> PRINT_SEQUENCE = {
    "21 03", "23 01", "01 01", "03 01", "13 00 f0 01 80", "e3 01", "f3 01", "dc 01",
};

TEST_F(PrintOnSimulator, PrintsTheBitmapDotForDotAndClosesThePort) {
    start();
    const LabelBitmap label = sample_label();
    print_to_niimbot(label, sim->port_path());

    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
    // Row frames are not part of this list; they are checked below from received(). In "13 00 f0
    // 01 80" the size is two big-endian pairs: 0x00f0 is 240 rows and 0x0180 is 384 dots.
    EXPECT_EQ(requests(*sim), PRINT_SEQUENCE);
    ASSERT_EQ(sim->labels_printed(), 1);
    EXPECT_EQ(sim->last_label_missing_rows(), 0);
    EXPECT_TRUE(sim->last_label() == label);
    const QImage png(sim->last_png_path());
    ASSERT_FALSE(png.isNull()) << sim->last_png_path().toStdString();
    EXPECT_TRUE(from_image(png) == label);

    // Rows went out top to bottom, each once.
    int expected_row = 0;
    for (const auto& frame : sim->received()) {
        if (frame.type == 0x85) {
            // The row number is the first two data bytes, high byte first. Without the casts a
            // signed char of 0x80 or more, reached at row 128, would extend its sign and spoil the
            // result.
            EXPECT_EQ((std::uint8_t(frame.data[0]) << 8) | std::uint8_t(frame.data[1]),
                      expected_row++);
        }
    }
    // The loop alone would pass if the last rows were absent; the final count rules that out.
    EXPECT_EQ(expected_row, 240);

    // The next print opens the port afresh.
    const LabelBitmap second = sample_label(384, 120, 7);
    print_to_niimbot(second, sim->port_path());
    // The simulator's count runs on across prints, so the second label makes it 2.
    EXPECT_EQ(sim->labels_printed(), 2);
    EXPECT_TRUE(sim->last_label() == second);
    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
}

TEST_F(PrintOnSimulator, WakeFirstProbesThePrinterThenPrints) {
    start();
    fakes::DiagCapture diag;
    const LabelBitmap label = sample_label(384, 80);
    print_to_niimbot(label, sim->port_path(), true);

    EXPECT_EQ(diag.lines,
              std::vector<std::string>{"[Print] First print this session - waking printer first"});
    std::vector<std::string> expected = {"40 0b", "dc 01"};
    expected.insert(expected.end(), PRINT_SEQUENCE.begin(), PRINT_SEQUENCE.end());
    // The two probes shift the size request from index 4 to 6, and a height of 80 rows is 0x50.
    expected[6] = "13 00 50 01 80";
    EXPECT_EQ(requests(*sim), expected);
    EXPECT_TRUE(sim->last_label() == label);
}

TEST_F(PrintOnSimulator, CopiesAreWholeSequencesOnOnePortWithTheWakeUpOnlyBeforeTheFirst) {
    printersim::Behaviour b;
    b.battery = 2;
    start(b);
    std::vector<int> starting;
    std::vector<int> printed;
    std::vector<thermlink::HeartbeatRecord> beats;
    LabelProgress progress;
    progress.starting = [&](int copy) {
        starting.push_back(copy);
    };
    progress.printed = [&](int copy) {
        printed.push_back(copy);
        // Checked inside the callback, so it ties the report to its moment: when copy 2 is
        // reported the simulator has finished two labels, not one or three.
        EXPECT_EQ(sim->labels_printed(), copy) << "a label counts once the printer has it";
    };
    progress.heartbeat = [&](const thermlink::HeartbeatRecord& beat) {
        beats.push_back(beat);
    };
    const LabelBitmap label = sample_label();
    print_to_niimbot(label, sim->port_path(), true, 3, progress);

    // Each copy's sequence without the heartbeat, which is read once, after the last.
    std::vector<std::string> expected = {"40 0b", "dc 01"};
    for (int copy = 0; copy < 3; ++copy) {
        // Leaving off the last entry drops the heartbeat. The full list is 2 probes, 3 times 7
        // requests and 1 heartbeat, 24 in all.
        expected.insert(expected.end(), PRINT_SEQUENCE.begin(), PRINT_SEQUENCE.end() - 1);
    }
    expected.push_back("dc 01");
    EXPECT_EQ(requests(*sim), expected);
    EXPECT_EQ(sim->labels_printed(), 3);
    EXPECT_TRUE(sim->last_label() == label);
    EXPECT_EQ(starting, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(printed, (std::vector<int>{1, 2, 3}));
    // The wake-up heartbeat and the one after the last label, as the printer reported them.
    ASSERT_EQ(beats.size(), 2u);
    for (const auto& beat : beats) {
        EXPECT_EQ(beat, (thermlink::HeartbeatRecord{0, 2, 0, 1}));
    }
    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
}

TEST_F(PrintOnSimulator, EndPrintIsAskedAgainUntilThePrinterSaysItIsDone) {
    printersim::Behaviour b;
    b.end_print_false_count = 2;
    start(b);
    print_to_niimbot(sample_label(384, 40), sim->port_path());
    const auto seen = requests(*sim);
    // Two answers of "not done" and one of "done" make three requests, and the label still counts
    // once.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "f3 01"), 3);
    EXPECT_EQ(sim->labels_printed(), 1);
}

} // namespace
} // namespace tw::printer
