#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tw::thermlink {

// One packet of the printer protocol, in either direction. On the wire it travels as a frame:
// 55 55, type, length N, N data bytes, checksum (type ^ N ^ every data byte), AA AA.
class NiimbotPacket {
public:
    static constexpr int MAX_DATA = 255;
    static constexpr int FRAME_OVERHEAD = 7;

    NiimbotPacket(std::uint8_t type, QByteArray data) : type(type), data(std::move(data)) {}

    // The frame of this packet. Throws RefusedArgumentError when the data is longer than 255
    // bytes.
    QByteArray to_bytes() const;

    // Parses a byte string holding exactly one frame. Throws MalformedFrameError when the
    // magic or trailer is wrong, the length byte disagrees with the size, or the checksum
    // does not match.
    static NiimbotPacket from_bytes(QByteArrayView frame);

    friend bool operator==(const NiimbotPacket&, const NiimbotPacket&) = default;

    std::uint8_t type;
    QByteArray data;
};

} // namespace tw::thermlink
