/*
 * Checks the byte format of NiimbotPacket in both directions. A table of worked frames goes
 * through to_bytes and from_bytes, so packet and bytes must convert into each other exactly, while
 * a second table holds byte strings that from_bytes must reject with MalformedFrameError. Separate
 * tests cover the frame sizes, the data limit and which check comes first. A frame is 55 55, type,
 * data length, data, checksum and AA AA, where the checksum is the XOR of the type, length and
 * data bytes.
 */
#include "fakes/scripted_transport.h"
#include "thermlink/thermlink.h"

#include <gtest/gtest.h>

namespace tw::thermlink {
namespace {

using tw::fakes::hex;

struct WorkedFrame {
    const char* what;
    NiimbotPacket packet;
    QByteArray frame;
};

// Length byte 36 is 54 in decimal, so the bytes in row_header_and_dots and zero_bytes must add up
// to 54, as 8 + 46 and 6 + 48 do. The tail supplies the checksum and the trailer.
QByteArray image_row_frame(const char* row_header_and_dots, int zero_bytes, const char* tail) {
    return hex("55 55 85 36") + hex(row_header_and_dots) + QByteArray(zero_bytes, '\0') + hex(tail);
}

class WorkedFrames : public ::testing::TestWithParam<WorkedFrame> {};

TEST_P(WorkedFrames, FrameAndParseBackByteForByte) {
    const WorkedFrame& w = GetParam();
    // Compared as spaced hex so that a mismatch prints readable bytes.
    EXPECT_EQ(w.packet.to_bytes().toHex(' '), w.frame.toHex(' ')) << w.what;
    EXPECT_EQ(NiimbotPacket::from_bytes(w.frame), w.packet) << w.what;
}

// For 240 x 384 the checksum is 13 ^ 04 ^ 00 ^ F0 ^ 01 ^ 80 = 66. Dots run from the high bit down:
// 80 is dot 0 in the first dot byte, 40 is dot 9 in the second. In the last row the equal bytes
// cancel, leaving 40 ^ 04 = 44, and AA AA inside the data must not end the frame.
INSTANTIATE_TEST_SUITE_P(
    Protocol, WorkedFrames,
    ::testing::Values(
        WorkedFrame{"density 3", NiimbotPacket(0x21, hex("03")), hex("55 55 21 01 03 23 AA AA")},
        WorkedFrame{"label type 1", NiimbotPacket(0x23, hex("01")), hex("55 55 23 01 01 23 AA AA")},
        WorkedFrame{"get_info DEVICESERIAL", NiimbotPacket(0x40, hex("0B")),
                    hex("55 55 40 01 0B 4A AA AA")},
        WorkedFrame{"heartbeat", NiimbotPacket(0xDC, hex("01")), hex("55 55 DC 01 01 DC AA AA")},
        WorkedFrame{"start print", NiimbotPacket(0x01, hex("01")), hex("55 55 01 01 01 01 AA AA")},
        WorkedFrame{"dimension 240 x 384", NiimbotPacket(0x13, hex("00 F0 01 80")),
                    hex("55 55 13 04 00 F0 01 80 66 AA AA")},
        WorkedFrame{"end print", NiimbotPacket(0xF3, hex("01")), hex("55 55 F3 01 01 F3 AA AA")},
        WorkedFrame{"end print reply false", NiimbotPacket(0xF4, hex("00")),
                    hex("55 55 F4 01 00 F5 AA AA")},
        WorkedFrame{"density reply true", NiimbotPacket(0x31, hex("01")),
                    hex("55 55 31 01 01 31 AA AA")},
        WorkedFrame{"row 5, ink at dots 0 and 9",
                    NiimbotPacket(0x85, hex("00 05 00 00 00 01 80 40") + QByteArray(46, '\0')),
                    image_row_frame("00 05 00 00 00 01 80 40", 46, "77 AA AA")},
        WorkedFrame{"row 0, blank",
                    NiimbotPacket(0x85, hex("00 00 00 00 00 01") + QByteArray(48, '\0')),
                    image_row_frame("00 00 00 00 00 01", 48, "B2 AA AA")},
        WorkedFrame{"no data: checksum is the type", NiimbotPacket(0x5A, QByteArray()),
                    hex("55 55 5A 00 5A AA AA")},
        WorkedFrame{"magic and trailer inside the data", NiimbotPacket(0x40, hex("55 55 AA AA")),
                    hex("55 55 40 04 55 55 AA AA 44 AA AA")}));

TEST(NiimbotPacket, RowFramesAreSixtyOneBytes) {
    EXPECT_EQ(image_row_frame("00 00 00 00 00 01", 48, "B2 AA AA").size(), 61);
}

// The length field is one byte, so 255 data bytes plus 7 bytes of framing give 262. A count of 256
// would wrap to 0 in that field, hence the exception.
TEST(NiimbotPacket, LargestDataFramesAndOneMoreIsRefused) {
    EXPECT_EQ(NiimbotPacket(0x85, QByteArray(255, '\x01')).to_bytes().size(), 262);
    EXPECT_THROW(NiimbotPacket(0x85, QByteArray(256, '\x01')).to_bytes(), RefusedArgumentError);
}

struct BadFrame {
    const char* what;
    QByteArray bytes;
};

class MalformedFrames : public ::testing::TestWithParam<BadFrame> {};

TEST_P(MalformedFrames, FailAsMalformed) {
    EXPECT_THROW(NiimbotPacket::from_bytes(GetParam().bytes), MalformedFrameError)
        << GetParam().what;
}

// Five rows are the valid density 3 frame with a single byte changed. The empty, one-byte and 55
// 55 AA AA rows have no room for type, length and checksum.
INSTANTIATE_TEST_SUITE_P(
    Protocol, MalformedFrames,
    ::testing::Values(
        BadFrame{"empty", QByteArray()}, BadFrame{"one byte", hex("55")},
        BadFrame{"wrong magic", hex("55 54 21 01 03 23 AA AA")},
        BadFrame{"wrong trailer", hex("55 55 21 01 03 23 AA AB")},
        BadFrame{"wrong checksum", hex("55 55 21 01 03 24 AA AA")},
        BadFrame{"magic and trailer only", hex("55 55 AA AA")},
        BadFrame{"length byte says more than there is", hex("55 55 21 02 03 23 AA AA")},
        BadFrame{"length byte says less than there is", hex("55 55 21 00 03 23 AA AA")}));

TEST(NiimbotPacket, MagicIsCheckedBeforeTheChecksum) {
    try {
        // Both the magic (00 55) and the checksum (00 instead of 23) are wrong, so the error text
        // shows which check ran first.
        NiimbotPacket::from_bytes(hex("00 55 21 01 03 00 AA AA"));
        FAIL() << "no failure";
    } catch (const MalformedFrameError& e) {
        EXPECT_NE(std::string(e.what()).find("55 55"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace tw::thermlink
