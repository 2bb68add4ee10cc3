/*
 * Drives PrinterClient over a ScriptedTransport, which hands out prepared chunks as reads and
 * records writes and pauses in one timeline. A test either queues reply bytes before it calls the
 * client or installs a responder that queues them after each write. It then checks the returned
 * value, the exception or the exact bytes sent. The tests build on one another, from splitting the
 * receive buffer into frames, through one request and its reply, to the whole print sequence. The
 * trace test changes logging state shared by the process and puts it back before it ends.
 */
#include "fakes/scripted_transport.h"
#include "thermlink/thermlink.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <deque>

namespace tw::thermlink {
namespace {

using tw::fakes::hex;
using tw::fakes::ScriptedTransport;

// Builds a whole frame with the client's own encoder. Type 0x31 with data 01 gives 55 55 31 01 01
// 31 AA AA: head, type, data length, data, the exclusive-or of everything from the type on, and
// tail. Tests that spell out such bytes in hex check the encoder itself.
QByteArray frame(std::uint8_t type, const QByteArray& data) {
    return NiimbotPacket(type, data).to_bytes();
}

class ClientTest : public ::testing::Test {
protected:
    ClientTest() { transport.attach(client); }

    // Entries carry the duration, as in "pause 100", so matching the prefix counts pauses of any
    // length.
    int pauses() const {
        return int(std::count_if(transport.timeline.begin(), transport.timeline.end(),
                                 [](const std::string& e) { return e.rfind("pause", 0) == 0; }));
    }

    // Must be declared before client, which is constructed from it; members are built in the order
    // of their declaration.
    ScriptedTransport transport;
    PrinterClient client{transport};
};

// --- Receive pass ---

TEST_F(ClientTest, ReceivePassReturnsTwoWholeFramesInOrder) {
    // One read delivers both frames, so the pass has to go on after the first and leave nothing in
    // the buffer.
    transport.chunks.push_back(frame(0x31, hex("01")) + frame(0xF4, hex("00")));
    const auto packets = client._recv();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], NiimbotPacket(0x31, hex("01")));
    EXPECT_EQ(packets[1], NiimbotPacket(0xF4, hex("00")));
    EXPECT_TRUE(client.packetbuf().isEmpty());
}

TEST_F(ClientTest, FrameSplitAcrossTwoReadsCompletesOnTheSecondPass) {
    const QByteArray whole = frame(0x14, hex("01"));
    // The first read brings 55 55 14 01 01, which lacks the checksum and the tail. The client
    // holds these five bytes until the second read adds 14 AA AA.
    transport.chunks = {whole.first(5), whole.sliced(5)};
    EXPECT_TRUE(client._recv().empty());
    EXPECT_EQ(client.packetbuf(), whole.first(5));
    const auto packets = client._recv();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], NiimbotPacket(0x14, hex("01")));
    EXPECT_TRUE(client.packetbuf().isEmpty());
}

TEST_F(ClientTest, FourBytesOrFewerStayUntouched) {
    // Even a length byte that claims no data is not looked at until a fifth byte arrives.
    transport.chunks = {hex("55 55"), hex("31 00")};
    EXPECT_TRUE(client._recv().empty());
    EXPECT_TRUE(client._recv().empty());
    EXPECT_EQ(client.packetbuf(), hex("55 55 31 00"));
}

TEST_F(ClientTest, FrameClaimingMoreThanHasArrivedWaitsWithoutBlocking) {
    // The length byte 05 calls for twelve bytes in all, seven of framing and five of data, and
    // only six are here. The pass ends after its one read and keeps them for the next.
    transport.chunks = {hex("55 55 31 05 01 02")};
    EXPECT_TRUE(client._recv().empty());
    EXPECT_EQ(transport.reads_made, 1);
    EXPECT_EQ(client.packetbuf(), hex("55 55 31 05 01 02"));
}

TEST_F(ClientTest, CompleteFrameIsReturnedAndTheTailOfTheNextIsKept) {
    transport.chunks = {frame(0x31, hex("01")) + hex("55 55 F4")};
    EXPECT_EQ(client._recv().size(), 1u);
    EXPECT_EQ(client.packetbuf(), hex("55 55 F4"));
}

TEST_F(ClientTest, StrayBytesFailThisExchangeAndTheNextOne) {
    // Read from the stray bytes, the length byte claims no data: seven bytes that fail to
    // parse.
    const QByteArray stray = hex("01 02 03 00");
    transport.chunks = {stray + frame(0x31, hex("01"))};
    EXPECT_THROW(client.set_label_density(3), MalformedFrameError);
    // The stray bytes stay at the front of the buffer, so the next exchange meets them again and
    // fails although its own reply is well formed.
    EXPECT_EQ(client.packetbuf().first(4), stray);

    transport.chunks = {frame(0x33, hex("01"))};
    EXPECT_THROW(client.set_label_type(1), MalformedFrameError);
    EXPECT_EQ(transport.writes.size(), 2u); // each request still went out
}

// --- Exchange ---

// The error frame fails the exchange without a message, naming the request it refused.
TEST_F(ClientTest, ErrorFrameAfterTheReplyInTheSamePassFails) {
    // The awaited reply 0x31 comes first, yet the error frame behind it decides. The client
    // therefore cannot return a reply as soon as it sees one; it has to look at the rest of the
    // pass.
    transport.chunks = {frame(0x31, hex("01")) + frame(ERROR_TYPE, hex("01"))};
    try {
        client.set_label_density(3);
        FAIL() << "nothing thrown";
    } catch (const PrinterError& e) {
        EXPECT_EQ(e.request(), std::optional<std::uint8_t>(0x21));
        EXPECT_EQ(error_text(e).toStdString(), "PrinterError: ");
    }
}

TEST_F(ClientTest, NotSupportedFrameFailsTheExchange) {
    transport.chunks = {frame(NOT_SUPPORTED_TYPE, QByteArray())};
    EXPECT_THROW(client.start_print(), NotSupportedError);
}

TEST_F(ClientTest, LaterAwaitedReplyInOnePassReplacesTheEarlier) {
    // The first frame would give false and the second true, so a true result shows that the second
    // was used.
    transport.chunks = {frame(0x02, hex("00")) + frame(0x02, hex("01"))};
    EXPECT_TRUE(client.start_print());
}

TEST_F(ClientTest, OtherFramesAreDroppedAndTheExchangeGoesOn) {
    // Three passes: two frames of types this request does not await, an empty read, then the
    // reply. A pause follows each of the first two passes, but none follows the one that brings
    // the reply.
    transport.chunks = {frame(0x77, hex("01")) + frame(0xF4, hex("01")), QByteArray(),
                        frame(0x02, hex("01"))};
    EXPECT_TRUE(client.start_print());
    EXPECT_EQ(transport.reads_made, 3);
    EXPECT_EQ(pauses(), 2);
}

TEST_F(ClientTest, UnansweredGetInfoReturnsNothingAfterSixPasses) {
    // With nothing queued the exchange gives up after six passes, and get_info turns that into an
    // empty optional. The request is written once and not repeated.
    EXPECT_FALSE(client.get_info(InfoEnum::DEVICESERIAL).has_value());
    EXPECT_EQ(transport.reads_made, 6);
    EXPECT_EQ(pauses(), 6); // the pause follows the sixth pass too
    ASSERT_EQ(transport.writes.size(), 1u);
    EXPECT_EQ(transport.writes[0], hex("55 55 40 01 0B 4A AA AA"));
}

// The same six empty passes end in an exception here, and its text has to name the request, so
// that a failed print shows which step went unanswered.
TEST_F(ClientTest, UnansweredSetLabelDensityFailsNamingTheRequest) {
    try {
        client.set_label_density(3);
        FAIL() << "no failure";
    } catch (const UnansweredRequestError& e) {
        EXPECT_NE(std::string(e.what()).find("SET_LABEL_DENSITY"), std::string::npos) << e.what();
    }
    EXPECT_EQ(transport.reads_made, 6);
}

TEST_F(ClientTest, TransportFailurePassesThroughUnchanged) {
    // Only read is replaced, so the request can still be written and the failure comes while
    // waiting for the reply. The client must let the exception through with its type and text
    // unchanged.
    struct Broken : ScriptedTransport {
        QByteArray read(int) override { throw OSError(QStringLiteral("unplugged")); }
    } broken;
    PrinterClient c(broken);
    try {
        c.heartbeat();
        FAIL() << "no failure";
    } catch (const OSError& e) {
        EXPECT_STREQ(e.what(), "unplugged");
    }
}

// --- Results ---

struct InfoCase {
    InfoEnum key;
    const char* reply_data;
    InfoValue expected;
};

class GetInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(GetInfo, ConvertsTheReply) {
    const InfoCase& c = GetParam();
    ScriptedTransport transport;
    PrinterClient client(transport);
    transport.attach(client);
    // A reply of the neighbouring key's type is not the awaited one and is dropped.
    transport.chunks = {frame(0x40 + std::uint8_t(c.key) + 1, hex("99")) +
                        frame(0x40 + std::uint8_t(c.key), hex(c.reply_data))};
    const auto value = client.get_info(c.key);
    ASSERT_TRUE(value.has_value());
    // Versions are fractions, so they are compared with a small tolerance. Other results are
    // compared as whole variants, which also fails when the value is right but held as another
    // type.
    if (std::holds_alternative<double>(c.expected)) {
        ASSERT_TRUE(std::holds_alternative<double>(*value));
        EXPECT_DOUBLE_EQ(std::get<double>(*value), std::get<double>(c.expected));
    } else {
        EXPECT_EQ(*value, c.expected);
    }
    // The request keeps type 0x40 and carries the key as its one data byte; it is the reply type
    // that moves with the key.
    EXPECT_EQ(transport.writes.at(0), frame(0x40, QByteArray(1, char(c.key))));
}

// Versions are a big-endian number divided by 100: 01 0A is 266, hence 2.66. The serial becomes
// lower-case hex text. The remaining keys give big-endian integers, so 01 00 02 is 65538.
INSTANTIATE_TEST_SUITE_P(
    Keys, GetInfo,
    ::testing::Values(InfoCase{InfoEnum::SOFTVERSION, "01 0A", 2.66},
                      InfoCase{InfoEnum::HARDVERSION, "00 64", 1.0},
                      InfoCase{InfoEnum::DEVICESERIAL, "12 AB 00", QStringLiteral("12ab00")},
                      InfoCase{InfoEnum::BATTERY, "04", std::uint64_t(4)},
                      InfoCase{InfoEnum::DEVICETYPE, "01 00 02", std::uint64_t(0x010002)},
                      InfoCase{InfoEnum::DENSITY, "", std::uint64_t(0)}));

// A plain number works as a key too: 4 awaits type 0x40 + 4 = 0x44, and the data is read as an
// integer.
TEST_F(ClientTest, GetInfoWithAKeyOfNoNameAwaitsFortyPlusKey) {
    transport.chunks = {frame(0x44, hex("07"))};
    EXPECT_EQ(client.get_info(4), InfoValue(std::uint64_t(7)));
}

// The value is what counts, not the number of bytes, as both replies have nine. 01 and eight zero
// bytes make 2^64, one more than fits; with a leading 00 the other eight bytes give the largest
// value that does.
TEST_F(ClientTest, IntegerReplyTooLargeForSixtyFourBitsFails) {
    transport.chunks = {frame(0x41, hex("01 00 00 00 00 00 00 00 00"))};
    EXPECT_THROW(client.get_info(InfoEnum::DENSITY), ValueError);
    transport.chunks = {frame(0x41, hex("00 FF FF FF FF FF FF FF FF"))};
    EXPECT_EQ(client.get_info(InfoEnum::DENSITY), InfoValue(std::uint64_t(0xFFFFFFFFFFFFFFFFull)));
}

struct HeartbeatCase {
    int length;
    HeartbeatRecord expected;
};

class Heartbeat : public ::testing::TestWithParam<HeartbeatCase> {};

TEST_P(Heartbeat, PicksTheBytesByDataLength) {
    ScriptedTransport transport;
    PrinterClient client(transport);
    transport.attach(client);
    QByteArray data;
    // The longest case has 20 bytes, so the values stop at 119 and fit a signed char.
    for (int i = 0; i < GetParam().length; ++i) {
        data.append(char(100 + i)); // byte i holds 100 + i
    }
    transport.chunks = {frame(0xDD, data)};
    EXPECT_EQ(client.heartbeat(), GetParam().expected) << GetParam().length;
}

// Since byte i holds 100 + i, each expected number names its position: 118 at length 20 is byte
// 18. At length 10, byte 8 fills both the first and the last field, hence 108 twice. Lengths 11
// and 0 give a default record instead of a failure.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Heartbeat,
    ::testing::Values(HeartbeatCase{20, {std::nullopt, std::nullopt, 118, 119}},
                      HeartbeatCase{19, {115, 116, 117, 118}},
                      HeartbeatCase{13, {109, 110, 111, 112}},
                      HeartbeatCase{10, {108, 109, std::nullopt, 108}},
                      HeartbeatCase{9, {108, std::nullopt, std::nullopt, std::nullopt}},
                      HeartbeatCase{11, {}}, HeartbeatCase{0, {}}));

// Lays out a tag record: eight id bytes, the barcode and the serial each behind a length byte,
// then the tail. "693" becomes 03 36 39 33. A length is a single byte, so neither text may exceed
// 255 bytes.
QByteArray tag_reply(const QByteArray& barcode, const QByteArray& serial, const QByteArray& tail) {
    return hex("01 02 03 04 05 06 07 08") + char(barcode.size()) + barcode + char(serial.size()) +
           serial + tail;
}

TEST_F(ClientTest, GetRfidReadsTheTagRecord) {
    transport.chunks = {frame(0x1B, tag_reply("693", "PZ1", hex("00 64 00 0A 02")))};
    const auto tag = client.get_rfid();
    ASSERT_TRUE(tag.has_value());
    // The tail holds 100, 10 and 2, the first two as 16-bit big-endian numbers. The record lists
    // the second of them before the first, hence 10, 100, 2.
    EXPECT_EQ(*tag, (RfidRecord{QStringLiteral("0102030405060708"), QStringLiteral("693"),
                                QStringLiteral("PZ1"), 10, 100, 2}));
}

// A first byte of zero ends the parsing, so the short rest is no error. With a first byte that is
// not zero, a record just as short throws.
TEST_F(ClientTest, GetRfidWithPresenceZeroGivesNothingWhateverFollows) {
    transport.chunks = {frame(0x1B, hex("00 FF FF"))};
    EXPECT_FALSE(client.get_rfid().has_value());
}

TEST_F(ClientTest, GetRfidFailsOnABadRecord) {
    // In turn: one byte missing at the end, one byte too many, a barcode that is not UTF-8 (C3
    // needs a continuation byte and 28 is not one), and data that ends inside the eight-byte id.
    for (const QByteArray& bad :
         {tag_reply("693", "PZ1", hex("00 64 00 0A")),
          tag_reply("693", "PZ1", hex("00 64 00 0A 02 00")),
          tag_reply("\xC3\x28", "PZ1", hex("00 64 00 0A 02")), hex("01 02 03")}) {
        transport.chunks = {frame(0x1B, bad)};
        EXPECT_THROW(client.get_rfid(), ValueError) << bad.toHex(' ').toStdString();
    }
}

// The first two bytes form one big-endian number, 0x0102, and the other two stand alone.
TEST_F(ClientTest, GetPrintStatusNeedsExactlyFourBytes) {
    transport.chunks = {frame(0xB3, hex("01 02 33 44"))};
    EXPECT_EQ(client.get_print_status(), (PrintStatusRecord{0x0102, 0x33, 0x44}));
    transport.chunks = {frame(0xB3, hex("01 02 33"))};
    EXPECT_THROW(client.get_print_status(), ValueError);
}

TEST_F(ClientTest, BooleanReplyWithoutDataFails) {
    // The frame is well formed and of the awaited type, so the exchange itself succeeds. The
    // failure comes from the conversion, which has no first byte to read.
    transport.chunks = {frame(0xF4, QByteArray())};
    EXPECT_THROW(client.end_print(), ValueError);
}

// Bytes after the first do not count, so 00 01 is false, and 02 is as true as 01. The quantity
// goes out as two bytes, which 0xFFFF fills completely.
TEST_F(ClientTest, BooleanIsTheFirstDataByteNotZero) {
    transport.chunks = {frame(0x30, hex("00 01"))};
    EXPECT_FALSE(client.allow_print_clear());
    transport.chunks = {frame(0x16, hex("02"))};
    EXPECT_TRUE(client.set_quantity(0xFFFF));
    EXPECT_EQ(transport.writes.back(), frame(0x15, hex("FF FF")));
}

// The values lie just outside what is accepted, such as 0 and 6 for the density or 65536 for a
// 16-bit dimension. print_image has to check the density and the image before its first request,
// or a bad image would leave the printer with a job already begun.
TEST_F(ClientTest, ArgumentsOutOfRangeAreRefusedBeforeAnythingIsWritten) {
    EXPECT_THROW(client.set_label_density(0), RefusedArgumentError);
    EXPECT_THROW(client.set_label_density(6), RefusedArgumentError);
    EXPECT_THROW(client.set_label_type(0), RefusedArgumentError);
    EXPECT_THROW(client.set_label_type(4), RefusedArgumentError);
    EXPECT_THROW(client.set_dimension(65536, 1), RefusedArgumentError);
    EXPECT_THROW(client.set_dimension(1, -1), RefusedArgumentError);
    EXPECT_THROW(client.set_quantity(70000), RefusedArgumentError);
    EXPECT_THROW(client.print_image(LabelBitmap(8, 8), 6), RefusedArgumentError);
    EXPECT_THROW(client.print_image(LabelBitmap(MAX_IMAGE_WIDTH + 1, 1)), RefusedArgumentError);
    EXPECT_THROW(client.print_image(LabelBitmap(8, MAX_IMAGE_HEIGHT + 1)), RefusedArgumentError);
    LabelBitmap inconsistent(8, 8);
    // Width and height still promise 8 by 8 dots, so encoding the last row would run past the end
    // of the data.
    inconsistent.dots.pop_back();
    EXPECT_THROW(client.print_image(inconsistent), RefusedArgumentError);
    EXPECT_TRUE(transport.writes.empty());
}

// --- Image rows ---

std::vector<NiimbotPacket> encode(const LabelBitmap& image) {
    std::vector<NiimbotPacket> rows;
    // The encoder hands each row to the callback as a packet, so rows can be checked without a
    // transport or a client.
    PrinterClient::_encode_image(image, [&](const NiimbotPacket& p) { rows.push_back(p); });
    return rows;
}

// Twelve dots take two bytes, and the four spare bits are on the left. The dot at x = 0 therefore
// lands on bit 11, giving 08 00, and the dot at x = 11 on bit 0, giving 00 01.
TEST(EncodeImage, TwelveDotRowIsAlignedToTheRight) {
    LabelBitmap image(12, 2);
    image.set_ink(0, 0, true);
    image.set_ink(11, 1, true);
    const auto rows = encode(image);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].data, hex("00 00 00 00 00 01 08 00"));
    EXPECT_EQ(rows[1].data, hex("00 01 00 00 00 01 00 01"));
}

TEST(EncodeImage, InkIsOneAndTheLeftmostDotIsTheTopBit) {
    LabelBitmap image(384, 6);
    image.set_ink(0, 5, true);
    image.set_ink(9, 5, true);
    const auto rows = encode(image);
    ASSERT_EQ(rows.size(), 6u);
    // The dot at x = 0 is the top bit of the first byte, 80; x = 9 is the second bit from the left
    // of the next byte, 40. The length 36 is 54: six bytes that start with the row number, then
    // 384 / 8 = 48 bytes of dots.
    EXPECT_EQ(rows[5].to_bytes(),
              hex("55 55 85 36 00 05 00 00 00 01 80 40") + QByteArray(46, '\0') + hex("77 AA AA"));
    EXPECT_EQ(rows[0].to_bytes(),
              hex("55 55 85 36 00 00 00 00 00 01") + QByteArray(48, '\0') + hex("B2 AA AA"));
}

TEST(EncodeImage, AllInkRowIsAllOnesAndRowNumbersAreBigEndian) {
    LabelBitmap image(16, 300);
    for (int x = 0; x < 16; ++x) {
        image.set_ink(x, 299, true);
    }
    const auto rows = encode(image);
    ASSERT_EQ(rows.size(), 300u);
    // Row 299 is 0x012B, sent high byte first. A row number cut to one byte would go unnoticed in
    // images of up to 256 rows.
    EXPECT_EQ(rows[299].data, hex("01 2B 00 00 00 01 FF FF"));
}

// --- The print sequence ---

// The reply type a printer answers each request of the print sequence with, written out so
// that a wrong offset in the client is not answered by the same mistake.
std::uint8_t reply_type_of(std::uint8_t request) {
    switch (request) {
    case 0x21: // SET_LABEL_DENSITY
        return 0x31;
    case 0x23: // SET_LABEL_TYPE
        return 0x33;
    case 0x01: // START_PRINT
        return 0x02;
    case 0x03: // START_PAGE_PRINT
        return 0x04;
    case 0x13: // SET_DIMENSION
        return 0x14;
    case 0xE3: // END_PAGE_PRINT
        return 0xE4;
    case 0xF3: // END_PRINT
        return 0xF4;
    default:
        // Records the failure without stopping the test. The not-supported reply then makes the
        // client's exchange throw, so the print ends there.
        ADD_FAILURE() << "unexpected request " << int(request);
        return NOT_SUPPORTED_TYPE;
    }
}

// Answers every request as a printer would, with end-print replies taken from a list.
void answer_like_a_printer(ScriptedTransport& t, std::deque<int> end_print_replies) {
    // The responder owns the list and takes one entry from it per end-print request, which is why
    // the lambda is mutable. Once the list is empty it answers true.
    t.responder = [replies = std::move(end_print_replies)](const QByteArray& written,
                                                           ScriptedTransport& self) mutable {
        const auto request = NiimbotPacket::from_bytes(written);
        // Rows get no reply, so a client that waited for one after each row would add pauses to
        // the timeline.
        if (request.type == IMAGE_ROW_TYPE) {
            return;
        }
        QByteArray value = hex("01");
        if (request.type == std::uint8_t(RequestCodeEnum::END_PRINT)) {
            value = QByteArray(1, char(replies.empty() ? 1 : replies.front()));
            if (!replies.empty()) {
                replies.pop_front();
            }
        }
        self.chunks.push_back(frame(reply_type_of(request.type), value));
    };
}

TEST_F(ClientTest, PrintImageSendsTheWholeSequenceInOrder) {
    answer_like_a_printer(transport, {0, 0, 1});
    LabelBitmap image(384, 240);
    image.set_ink(0, 5, true);
    image.set_ink(9, 5, true);
    client.print_image(image);

    std::vector<std::string> expected = {
        "write 55 55 21 01 03 23 aa aa",          // density 3
        "write 55 55 23 01 01 23 aa aa",          // label type 1
        "write 55 55 01 01 01 01 aa aa",          // start print
        "write 55 55 03 01 01 03 aa aa",          // start page
        "write 55 55 13 04 00 f0 01 80 66 aa aa", // dimension: rows, then dots per row
    };
    for (int y = 0; y < 240; ++y) {
        QByteArray row(54, '\0');
        row[0] = char(y >> 8);
        row[1] = char(y & 0xFF);
        row[5] = 1;
        if (y == 5) {
            row[6] = char(0x80);
            row[7] = char(0x40);
        }
        const QByteArray bytes = frame(0x85, row);
        // 54 bytes of data and seven of framing.
        ASSERT_EQ(bytes.size(), 61);
        expected.push_back("write " + bytes.toHex(' ').toStdString());
    }
    // End print is repeated until its reply is true. The replies 0, 0, 1 thus lead to three
    // requests, with a pause of 100 after each false one; the pause of 300 comes once, after the
    // end of the page.
    for (const char* tail :
         {"write 55 55 e3 01 01 e3 aa aa", "pause 300", "write 55 55 f3 01 01 f3 aa aa",
          "pause 100", "write 55 55 f3 01 01 f3 aa aa", "pause 100",
          "write 55 55 f3 01 01 f3 aa aa"}) {
        expected.push_back(tail);
    }
    // Comparing the timeline rather than the writes alone also fixes where pauses fall, so an
    // extra one between the rows would fail the test.
    EXPECT_EQ(transport.timeline, expected);
}

TEST_F(ClientTest, PrintImageStopsAtTheFirstFailedStepAndSendsNothingMore) {
    answer_like_a_printer(transport, {});
    // Copied before the responder is replaced, because the new one passes all requests but the
    // start of the page on to it.
    auto printer = transport.responder;
    transport.responder = [printer](const QByteArray& written, ScriptedTransport& self) {
        if (NiimbotPacket::from_bytes(written).type ==
            std::uint8_t(RequestCodeEnum::START_PAGE_PRINT)) {
            self.chunks.push_back(frame(ERROR_TYPE, hex("05")));
        } else {
            printer(written, self);
        }
    };
    EXPECT_THROW(client.print_image(LabelBitmap(384, 240)), PrinterError);
    // Density, label type, start print and start page. No dimension, row or end print follows the
    // refused step.
    ASSERT_EQ(transport.writes.size(), 4u);
    EXPECT_EQ(transport.writes.back(), hex("55 55 03 01 01 03 AA AA"));
}

TEST_F(ClientTest, FalseRepliesBeforeTheRowsDoNotStopThePrint) {
    // Each request except end print is answered with 00. Only end print has to come back true for
    // the job to finish; for the others a reply of the right type is enough.
    transport.responder = [](const QByteArray& written, ScriptedTransport& self) {
        const auto request = NiimbotPacket::from_bytes(written);
        if (request.type != IMAGE_ROW_TYPE) {
            const bool end = request.type == std::uint8_t(RequestCodeEnum::END_PRINT);
            self.chunks.push_back(frame(reply_type_of(request.type), end ? hex("01") : hex("00")));
        }
    };
    client.print_image(LabelBitmap(16, 3));
    // Five requests before the rows, three rows, then end page and end print.
    EXPECT_EQ(transport.writes.size(), 5u + 3u + 2u);
}

TEST_F(ClientTest, PrinterThatNeverFinishesFailsAfterTheBound) {
    // The list has to outlast END_PRINT_MAX_POLLS: once it is empty the responder answers true and
    // the print would succeed.
    answer_like_a_printer(transport, std::deque<int>(1000, 0));
    EXPECT_THROW(client.print_image(LabelBitmap(8, 2)), PrintNotFinishedError);
    const auto end_prints = std::count(transport.writes.begin(), transport.writes.end(),
                                       hex("55 55 F3 01 01 F3 AA AA"));
    EXPECT_EQ(end_prints, PrinterClient::END_PRINT_MAX_POLLS);
}

// --- Trace ---

QStringList* g_trace = nullptr;

// Qt takes a plain function as its message handler, with no room for a context argument, so the
// target list is reached through g_trace. While installed, it drops messages that are not debug
// output of this category.
void capture_trace(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_trace && type == QtDebugMsg && QLatin1String(context.category) == "tagwright.thermlink") {
        g_trace->append(message);
    }
}

TEST_F(ClientTest, TraceIsOffByDefaultAndShowsFramesWhenSwitchedOn) {
    EXPECT_FALSE(lcThermlink().isDebugEnabled());

    QStringList lines;
    g_trace = &lines;
    // The handler, the filter rules and g_trace are shared by the whole process. All three are put
    // back before the ASSERT below, which could leave the test early while g_trace still pointed
    // at a local list.
    const QtMessageHandler previous = qInstallMessageHandler(capture_trace);
    QLoggingCategory::setFilterRules(QStringLiteral("tagwright.thermlink.debug=true"));
    transport.chunks = {frame(0x4B, hex("12 AB"))};
    // Nothing may escape before the handler is put back: later tests would trace into `lines`.
    EXPECT_NO_THROW(client.get_info(InfoEnum::DEVICESERIAL));
    answer_like_a_printer(transport, {});
    EXPECT_NO_THROW(client.print_image(LabelBitmap(8, 3)));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    g_trace = nullptr;

    // Guards the two reads that follow. The total checked after them is 16: one pair of lines for
    // get_info and seven pairs for density, label type, start print, start page, dimension, end
    // page and end print.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("send: 55:55:40:01:0b:4a:aa:aa"));
    EXPECT_EQ(lines[1], QStringLiteral("recv: 55:55:4b:02:12:ab:f0:aa:aa"));
    // Seven requests with their replies; the three rows are not traced.
    EXPECT_EQ(lines.size(), 2 + 7 * 2);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("send: 55:55:85"))) << line.toStdString();
    }
}

} // namespace
} // namespace tw::thermlink
