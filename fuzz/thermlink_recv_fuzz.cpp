// The client's receive passes, exchanges and reply parsers on arbitrary printer output.
// The first input byte picks the read sizes; the rest arrives in reads of that size. The
// received frames plus the bytes left in the buffer must always be exactly what was read.

#include "thermlink/errors.h"
#include "thermlink/printer.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzTransport : public tw::thermlink::BaseTransport {
public:
    FuzzTransport(QByteArray input, int chunk) : input_(std::move(input)), chunk_(chunk) {}
    QByteArray read(int length) override {
        const QByteArray out = input_.mid(at_, std::min(length, chunk_));
        at_ += out.size();
        return out;
    }
    qint64 write(const QByteArray& data) override { return data.size(); }
    bool exhausted() const { return at_ >= input_.size(); }
    QByteArray consumed() const { return input_.first(at_); }

private:
    QByteArray input_;
    qsizetype at_ = 0;
    int chunk_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int chunk = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const bool exchanges = data[0] & 0x80;

    FuzzTransport transport(input, chunk);
    tw::thermlink::PrinterClient client(transport);
    client.set_pause_function([](std::chrono::milliseconds) {});

    if (!exchanges) {
        // Receive passes alone: check that nothing is lost or invented.
        QByteArray framed;
        for (int pass = 0; pass < 4096 && !transport.exhausted(); ++pass) {
            try {
                for (const auto& packet : client._recv()) {
                    framed += packet.to_bytes();
                }
            } catch (const tw::thermlink::MalformedFrameError&) {
                break; // the bytes stay in the buffer: nothing more can be parsed
            }
        }
        if (framed + client.packetbuf() != transport.consumed()) {
            __builtin_trap();
        }
        return 0;
    }

    // Every operation in turn on the same client, as a printer's replies would drive them.
    for (int round = 0; round < 64 && !transport.exhausted(); ++round) {
        try {
            switch (round % 8) {
            case 0:
                client.get_info(std::uint8_t(round * 5));
                break;
            case 1:
                client.heartbeat();
                break;
            case 2:
                client.get_rfid();
                break;
            case 3:
                client.get_print_status();
                break;
            case 4:
                client.end_print();
                break;
            case 5:
                client.get_info(tw::thermlink::InfoEnum::DEVICESERIAL);
                break;
            case 6:
                client.get_info(tw::thermlink::InfoEnum::SOFTVERSION);
                break;
            default:
                client.set_dimension(240, 384);
                break;
            }
        } catch (const tw::Error&) {
        }
    }
    return 0;
}
