// print_to_niimbot against a printer simulator that answers late or in pieces: the print
// still succeeds.

#include "common/startup.h"
#include "fakes/sim_fixture.h"
#include "printer/printer_link.h"

namespace tw::printer {
namespace {

using tw::fakes::fds_open_on;
using tw::fakes::sample_label;

class SlowSimulator : public tw::fakes::SimulatorTest {
protected:
    SlowSimulator() { settle_capabilities(); }
};

TEST_F(SlowSimulator, RepliesSplitAcrossReadsStillPrint) {
    printersim::Behaviour b;
    b.split_replies = true; // the second half comes after the client's read has timed out
    start(b);
    const LabelBitmap label = sample_label(384, 96, 3);
    print_to_niimbot(label, sim->port_path());
    EXPECT_TRUE(sim->last_label() == label);
    EXPECT_EQ(fds_open_on(sim->port_path()), 0);
}

TEST_F(SlowSimulator, RepliesLaterThanOneReadStillPrint) {
    printersim::Behaviour b;
    b.reply_delay_ms = 1200;
    start(b);
    const LabelBitmap label = sample_label(384, 96, 4);
    print_to_niimbot(label, sim->port_path());
    EXPECT_TRUE(sim->last_label() == label);
}

} // namespace
} // namespace tw::printer
