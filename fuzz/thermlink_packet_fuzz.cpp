// from_bytes on arbitrary bytes: it either fails as a malformed frame or returns a packet
// whose frame is exactly the input.

#include "thermlink/errors.h"
#include "thermlink/packet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto packet = tw::thermlink::NiimbotPacket::from_bytes(input);
        if (packet.to_bytes() != input) {
            __builtin_trap();
        }
    } catch (const tw::thermlink::MalformedFrameError&) {
    }
    return 0;
}
