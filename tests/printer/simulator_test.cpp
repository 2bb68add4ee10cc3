// The printer simulator answers every request of the protocol in the layout the client reads.

#include "fakes/sim_fixture.h"
#include "thermlink/thermlink.h"

namespace tw::printersim {
namespace {

using tw::fakes::sample_label;
using namespace tw::thermlink;

class Simulator : public tw::fakes::SimulatorTest {};

TEST_F(Simulator, AnswersEveryRequestInTheLayoutTheClientReads) {
    start();
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);

    EXPECT_EQ(client.get_info(InfoEnum::DENSITY), InfoValue(std::uint64_t(3)));
    EXPECT_EQ(client.get_info(InfoEnum::BATTERY), InfoValue(std::uint64_t(4)));
    EXPECT_EQ(client.get_info(InfoEnum::SOFTVERSION), InfoValue(2.66));
    EXPECT_EQ(client.get_info(InfoEnum::DEVICESERIAL), InfoValue(QStringLiteral("12ab0042c0ffee")));
    const auto tag = client.get_rfid();
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->uuid, QStringLiteral("8804a1b2c3d4e5f6"));
    EXPECT_EQ(tag->barcode, QStringLiteral("6972842743589"));
    EXPECT_EQ(tag->serial, QStringLiteral("PZ1G223456"));
    EXPECT_EQ(tag->total_len, 230);
    EXPECT_EQ(tag->used_len, 12);
    EXPECT_EQ(client.heartbeat(), (HeartbeatRecord{0, 4, 0, 1}));
    EXPECT_TRUE(client.set_label_density(5));
    EXPECT_EQ(client.get_info(InfoEnum::DENSITY), InfoValue(std::uint64_t(5)));
    EXPECT_TRUE(client.allow_print_clear());
    EXPECT_TRUE(client.set_quantity(2));
    EXPECT_EQ(client.get_print_status(), (PrintStatusRecord{0, 100, 100}));
}

TEST_F(Simulator, RequestItDoesNotKnowIsNotSupported) {
    start();
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);
    EXPECT_THROW(client._transceive(0x77, QByteArray(1, '\x01')), NotSupportedError);
}

TEST_F(Simulator, AssemblesRowsOfAWidthThatIsNotAMultipleOfEight) {
    start();
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);
    const LabelBitmap label = sample_label(100, 30, 9);
    client.print_image(label);
    EXPECT_TRUE(sim->last_label() == label);
    EXPECT_EQ(sim->last_label_missing_rows(), 0);
}

} // namespace
} // namespace tw::printersim
