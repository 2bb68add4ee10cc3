/*
 * Turns a packet into its wire frame and back, refusing what does not fit the format. Both
 * directions use the same checksum(), so a frame from to_bytes() parses back to an equal packet.
 * from_bytes() checks the size before it touches the length byte or the checksum, and expects its
 * caller to have cut out exactly one frame.
 */
#include "thermlink/packet.h"

#include "thermlink/errors.h"

namespace tw::thermlink {

namespace {

// For type 0x21 with the one data byte 03 this gives 0x21 ^ 0x01 ^ 0x03 = 0x23, so the frame is 55
// 55 21 01 03 23 AA AA.
std::uint8_t checksum(std::uint8_t type, QByteArrayView data) {
    std::uint8_t sum = type ^ std::uint8_t(data.size());
    for (char c : data) {
        sum ^= std::uint8_t(c);
    }
    return sum;
}

} // namespace

QByteArray NiimbotPacket::to_bytes() const {
    // The length travels in one byte: 256 would be sent as 0.
    if (data.size() > MAX_DATA) {
        throw RefusedArgumentError(
            QStringLiteral("packet data of %1 bytes cannot be framed (at most %2)")
                .arg(data.size())
                .arg(MAX_DATA));
    }
    QByteArray frame;
    frame.reserve(data.size() + FRAME_OVERHEAD);
    frame.append("\x55\x55", 2);
    frame.append(char(type));
    frame.append(char(data.size()));
    frame.append(data);
    frame.append(char(checksum(type, data)));
    frame.append("\xAA\xAA", 2);
    return frame;
}

NiimbotPacket NiimbotPacket::from_bytes(QByteArrayView frame) {
    const qsizetype n = frame.size();
    auto at = [&](qsizetype i) {
        return std::uint8_t(frame[i]);
    };
    if (n < 2 || at(0) != 0x55 || at(1) != 0x55) {
        throw MalformedFrameError(QStringLiteral("frame does not begin with 55 55"));
    }
    if (n < 4 || at(n - 2) != 0xAA || at(n - 1) != 0xAA) {
        throw MalformedFrameError(QStringLiteral("frame does not end with AA AA"));
    }
    // The magic and trailer may not overlap, and the frame must be exactly as long as its
    // length byte says.
    if (n < FRAME_OVERHEAD || n != at(3) + FRAME_OVERHEAD) {
        throw MalformedFrameError(
            QStringLiteral("frame of %1 bytes does not match its length byte").arg(n));
    }
    const std::uint8_t type = at(2);
    const QByteArrayView data = frame.sliced(4, at(3));
    if (checksum(type, data) != at(n - 3)) {
        throw MalformedFrameError(QStringLiteral("frame checksum does not match"));
    }
    return NiimbotPacket(type, data.toByteArray());
}

} // namespace tw::thermlink
