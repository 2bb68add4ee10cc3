/*
 * Checks that _wake_niimbot sends its probes, lets their failures pass and pauses afterwards, with
 * a scripted transport that records the traffic in place of a port.
 */
#include "fakes/scripted_transport.h"
#include "printer/printer_link.h"
#include "thermlink/errors.h"

#include <gtest/gtest.h>

namespace tw::printer {
namespace {

using tw::fakes::hex;
using tw::fakes::ScriptedTransport;

TEST(WakeNiimbot, UnansweredProbesAreIgnoredAndThePrintThenFailsOnItsFirstRequest) {
    ScriptedTransport transport;
    thermlink::PrinterClient client(transport);
    transport.attach(client);
    EXPECT_EQ(_wake_niimbot(client), std::nullopt) << "no heartbeat was answered";
    ASSERT_EQ(transport.writes.size(), 2u);
    EXPECT_EQ(transport.writes[0], hex("55 55 40 01 0B 4A AA AA"));
    EXPECT_EQ(transport.writes[1], hex("55 55 DC 01 01 DC AA AA"));

    EXPECT_THROW(client.print_image(LabelBitmap(384, 240)), thermlink::UnansweredRequestError);
    // Two probes plus the first request of the print: with no answer to that one, nothing more may
    // be sent.
    EXPECT_EQ(transport.writes.size(), 3u);
}

TEST(WakeNiimbot, ThePauseAfterTheProbesGoesThroughTheClient) {
    ScriptedTransport transport;
    thermlink::PrinterClient client(transport);
    transport.attach(client);
    _wake_niimbot(client);
    ASSERT_FALSE(transport.timeline.empty());
    EXPECT_EQ(transport.timeline.front(), "write 55 55 40 01 0b 4a aa aa");
    // The pause must be the last entry, after both probes, even though neither was answered.
    EXPECT_EQ(transport.timeline.back(), "pause 300");
}

TEST(WakeNiimbot, ProbeFailuresOfEveryKindAreIgnored) {
    struct Failing : ScriptedTransport {
        // Each read fails once its probe is written, so two writes show that the first failure
        // does not hold back the second probe.
        QByteArray read(int) override { throw OSError(QStringLiteral("unplugged")); }
    } unplugged;
    thermlink::PrinterClient client(unplugged);
    EXPECT_NO_THROW(_wake_niimbot(client));
    EXPECT_EQ(unplugged.writes.size(), 2u);

    ScriptedTransport refusing;
    thermlink::PrinterClient refused(refusing);
    // Here the probes do get packets back, but refusals, and these must be let pass like silence.
    refusing.chunks = {thermlink::NiimbotPacket(0xDB, hex("01")).to_bytes(),
                       thermlink::NiimbotPacket(0x00, hex("00")).to_bytes()};
    EXPECT_NO_THROW(_wake_niimbot(refused));
    EXPECT_EQ(refusing.writes.size(), 2u);
}

} // namespace
} // namespace tw::printer
