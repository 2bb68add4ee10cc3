// The printer simulator answers every request of the protocol in the layout the client reads.

#include "fakes/sim_fixture.h"
#include "thermlink/thermlink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <chrono>
#include <thread>

namespace tw::printersim {
namespace {

using tw::fakes::protocol_errors;
using tw::fakes::sample_label;
using namespace tw::thermlink;

class Simulator : public tw::fakes::SimulatorTest {};

// Density is read as 3, set to 5 and read again, so the second read shows that the simulator keeps
// what it is told and does more than acknowledge it.
TEST_F(Simulator, AnswersEveryRequestInTheLayoutTheClientReads) {
    start();
    expect_clean_protocol = false; // queries after a density are out of a print's order
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);

    EXPECT_EQ(client.get_info(InfoEnum::DENSITY), InfoValue(std::uint64_t(3)));
    EXPECT_EQ(client.get_info(InfoEnum::BATTERY), InfoValue(std::uint64_t(4)));
    EXPECT_EQ(client.get_info(InfoEnum::SOFTVERSION), InfoValue(2.66));
    EXPECT_EQ(client.get_info(InfoEnum::DEVICESERIAL), InfoValue(QStringLiteral("12ab0042c0ffee")));
    const auto tag = client.get_rfid();
    // The lines below dereference the tag, so an empty one has to end the test here.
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

// One simulator serves all the cases. Each starts from a fresh Behaviour, so the lid opened in the
// second case is closed again in the third.
TEST_F(Simulator, StateSwitchesShowInTheHeartbeatAndAnOpenLidOrNoPaperRefusesToPrint) {
    struct Case {
        int battery;
        bool lid_open;
        bool paper_out;
        HeartbeatRecord beat;
    };
    const Case cases[] = {
        {1, false, false, {0, 1, 0, 1}},
        {4, true, false, {1, 4, 0, 1}},
        {3, false, true, {0, 3, 1, 1}},
    };
    start();
    expect_clean_protocol = false;
    for (const Case& c : cases) {
        Behaviour b;
        b.battery = c.battery;
        b.lid_open = c.lid_open;
        b.paper_out = c.paper_out;
        sim->set_behaviour(b);
        // Made anew in each round and destroyed at its end, the client before the transport it
        // uses, so the port is opened afresh for the next case.
        SerialTransport transport(sim->port_path());
        PrinterClient client(transport);
        // Replaces the client's waiting with a function that returns at once, so pauses made
        // through it cost the test no time.
        client.set_pause_function([](std::chrono::milliseconds) {});
        EXPECT_EQ(client.heartbeat(), c.beat);
        if (c.lid_open || c.paper_out) {
            EXPECT_THROW(client.print_image(sample_label(384, 8)), PrinterError);
        } else {
            EXPECT_NO_THROW(client.print_image(sample_label(384, 8)));
        }
    }
    // Only the first case may print. A count above 1 would mean that a refused print still
    // produced a label.
    EXPECT_EQ(sim->labels_printed(), 1);
}

TEST_F(Simulator, RequestItDoesNotKnowIsNotSupported) {
    start();
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);
    EXPECT_THROW(client._transceive(0x77, QByteArray(1, '\x01')), NotSupportedError);
    EXPECT_EQ(protocol_errors(*sim), "unknown request 0x77 with data 01\n");
    // The unknown request is the point of this test and its record has just been compared, so the
    // fixture must not hold it against the run.
    expect_clean_protocol = false;
}

// 100 dots take 13 bytes a row, with 4 bits of the last byte unused. Comparing the whole label
// shows that those bits neither turn into dots nor shift the rows that follow.
TEST_F(Simulator, AssemblesRowsOfAWidthThatIsNotAMultipleOfEight) {
    start();
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);
    const LabelBitmap label = sample_label(100, 30, 9);
    client.print_image(label);
    EXPECT_TRUE(sim->last_label() == label);
    EXPECT_EQ(sim->last_label_missing_rows(), 0);
}

// The highest number in the folder is 9, so the two prints become 10 and 11, although 1 and 3 to 8
// are free. label-notes.png begins like a label but has no number, and must not disturb the count.
TEST_F(Simulator, NumbersItsPicturesOnFromAnEarlierRunsInsteadOfOverwritingThem) {
    // A failed ASSERT returns from this lambda only, not from the test; gtest still marks the test
    // as failed.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(QDir(png_dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("label-0002.png", "earlier run");
    write("label-0009.png", "earlier run");
    write("label-notes.png", "not a label");
    // Started only after the files are written, since they stand for what an earlier run left in
    // the folder.
    start();
    SerialTransport transport(sim->port_path());
    PrinterClient client(transport);
    client.print_image(sample_label(64, 16, 3));
    client.print_image(sample_label(64, 16, 4));

    EXPECT_EQ(QFileInfo(sim->last_png_path()).fileName(), QStringLiteral("label-0011.png"));
    EXPECT_TRUE(QFileInfo::exists(QDir(png_dir.path()).filePath("label-0010.png")));
    QFile earlier(QDir(png_dir.path()).filePath("label-0009.png"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier run"));
}

// Raw bytes to the printer, and what it must make of them.
struct WireCase {
    // Also becomes the test's name through the function at the end of the table, so two cases must
    // not turn into the same name.
    const char* what;
    std::vector<const char*> frames; // "type data" in hexadecimal, framed here; "raw: ..." as is
    const char* error;               // a line the simulator must record; empty: none at all
};

class SimulatorChecks : public tw::fakes::SimulatorTest,
                        public ::testing::WithParamInterface<WireCase> {};

// Writes to the transport without a PrinterClient, which lets a case send frames that are wrong or
// out of order.
TEST_P(SimulatorChecks, RecordsWhatTheClientGotWrong) {
    start();
    expect_clean_protocol = false;
    SerialTransport transport(sim->port_path());
    // Counts only the specs framed here. Raw bytes are not expected among the received frames: the
    // wrong checksum case expects none at all.
    size_t frames = 0;
    for (const QByteArray spec : GetParam().frames) {
        if (spec.startsWith("raw: ")) {
            // Skips the five characters of "raw: "; fromHex passes over the blanks between the
            // digits.
            transport.write(QByteArray::fromHex(spec.mid(5)));
            continue;
        }
        // The first byte is the type and the rest the data: "13 00 02 00 08" is type 0x13 with
        // four bytes. to_bytes adds the frame around them. Its checksum is the XOR of type, length
        // and data, so 21 01 03 would need 23, and the raw case with 00 there is malformed.
        const QByteArray bytes = QByteArray::fromHex(spec);
        transport.write(NiimbotPacket(std::uint8_t(bytes[0]), bytes.mid(1)).to_bytes());
        ++frames;
    }
    const std::string expected = GetParam().error;
    // The frame count alone is not enough when an error is expected: the wait goes on until that
    // line has been recorded too.
    const auto done = [&] {
        return sim->received().size() >= frames &&
               (expected.empty() || protocol_errors(*sim).find(expected) != std::string::npos);
    };
    // Looks every 10 ms for up to 3 seconds. Running out of time is not a failure in itself; the
    // checks below then report what is missing.
    for (int waited = 0; !done() && waited < 3000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The wait accepts this many frames or more, so the exact comparison is what catches an extra
    // one.
    EXPECT_EQ(sim->received().size(), frames);
    if (expected.empty()) {
        EXPECT_EQ(protocol_errors(*sim), "");
    } else {
        EXPECT_NE(protocol_errors(*sim).find(expected), std::string::npos) << protocol_errors(*sim);
    }
}

// A macro because it has to expand to four separate elements inside a brace list. After these
// frames the simulator waits for SET_DIMENSION (0x13).
#define PRINT_START "21 03", "23 01", "01 01", "03 01"

// "13 00 02 00 08" sets a page of 2 rows by 8 dots, high byte first. A row frame (85) carries a
// six-byte header and then the dots: two bytes of row number, three that must be 0 and one that
// must be 1. So "00 01 00 00 00 01" is row 1, which is an error while row 0 is due. The 8 bytes
// named in the wrong-width message are those six plus the two bytes of dots, where an 8-dot page
// takes one.
INSTANTIATE_TEST_SUITE_P(
    Wire, SimulatorChecks,
    ::testing::Values(
        WireCase{"a whole print of two rows",
                 {PRINT_START, "13 00 02 00 08", "85 00 00 00 00 00 01 ff",
                  "85 00 01 00 00 00 01 00", "e3 01", "f3 01", "40 0b"},
                 ""},
        WireCase{"bytes between frames",
                 {"21 03", "raw: 01 02 03", "23 01"},
                 "3 bytes outside any frame: 01 02 03"},
        WireCase{"a wrong checksum",
                 {"raw: 55 55 21 01 03 00 aa aa"},
                 "malformed frame (checksum or trailer): 55 55 21 01 03 00 aa aa"},
        WireCase{"density out of range",
                 {"21 06"},
                 "SET_LABEL_DENSITY (0x21) with data a B1 does not accept: '06'"},
        WireCase{"label type out of range",
                 {"21 03", "23 04"},
                 "SET_LABEL_TYPE (0x23) with data a B1 does not accept: '04'"},
        WireCase{"a fixed payload that is not 01",
                 {"21 03", "23 01", "01 02"},
                 "START_PRINT (0x01) with data a B1 does not accept: '02'"},
        WireCase{"a step left out",
                 {"21 03", "01 01"},
                 "START_PRINT (0x01) out of order: the print sequence waited for "
                 "SET_LABEL_TYPE (0x23)"},
        WireCase{"a query in the middle of a print",
                 {"21 03", "a3 01"},
                 "GET_PRINT_STATUS (0xa3) in the middle of a print"},
        WireCase{"a new print before the last one ended",
                 {PRINT_START, "21 03"},
                 "SET_LABEL_DENSITY (0x21) began a new print while the last one waited for "
                 "SET_DIMENSION (0x13)"},
        WireCase{"a row count that is not zero",
                 {PRINT_START, "13 00 01 00 08", "85 00 00 00 01 00 01 ff"},
                 "row 0 of the page came with the header '00 00 00 01 00 01'"},
        WireCase{"a repeat byte that is not 1",
                 {PRINT_START, "13 00 01 00 08", "85 00 00 00 00 00 02 ff"},
                 "row 0 of the page came with the header '00 00 00 00 00 02'"},
        WireCase{"rows out of order",
                 {PRINT_START, "13 00 02 00 08", "85 00 01 00 00 00 01 ff"},
                 "row 0 of the page came with the header '00 01 00 00 00 01'"},
        WireCase{"a row of the wrong width",
                 {PRINT_START, "13 00 01 00 08", "85 00 00 00 00 00 01 ff 00"},
                 "a row of 8 bytes numbered 0 does not fit a page of 8 x 1 dots"},
        WireCase{"a page ended early",
                 {PRINT_START, "13 00 02 00 08", "85 00 00 00 00 00 01 ff", "e3 01"},
                 "the page ended after 1 of its 2 rows"},
        WireCase{
            "a row outside a page", {"85 00 00 00 00 00 01 ff"}, "an image row outside a page"}),
    [](const ::testing::TestParamInfo<WireCase>& info) {
        // gtest allows only letters, digits and underscores in a test name, so "a wrong checksum"
        // becomes a_wrong_checksum.
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // isalnum is undefined for a negative char, hence the cast.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
} // namespace tw::printersim
