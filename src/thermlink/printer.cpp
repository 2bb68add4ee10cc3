/*
 * Drives the label printer over a byte transport: it sends request frames, waits for the matching
 * replies and decodes them into values and records. Requests go through _transceive(), which
 * writes one frame and then calls _recv() for a limited number of passes; exchange() and
 * exchange_bool() add the errors for a silent printer and an empty reply. Image rows take another
 * path, _send(), which waits for nothing. Received bytes gather in _packetbuf, which outlives a
 * single call, so a frame may arrive in pieces. print_image() puts the calls in the order of a
 * print job.
 */
#include "thermlink/printer.h"

#include "thermlink/errors.h"

#include <QStringDecoder>

#include <optional>
#include <thread>

namespace tw::thermlink {

Q_LOGGING_CATEGORY(lcThermlink, "tagwright.thermlink", QtInfoMsg)

namespace {

using namespace std::chrono_literals;

constexpr int RECV_CHUNK = 1024;
// With PASS_PAUSE after each fruitless pass, a request is given up after 6 x 100 ms of pauses plus
// the time the six reads take.
constexpr int EXCHANGE_PASSES = 6;
constexpr auto PASS_PAUSE = 100ms;
constexpr auto END_PAGE_PAUSE = 300ms;
constexpr auto END_PRINT_POLL_PAUSE = 100ms;

QByteArray one_byte(int value) {
    return QByteArray(1, char(std::uint8_t(value)));
}

// High byte first: 300 is 0x012C and goes out as 01 2C. Larger values lose their upper bits here,
// so callers run check_u16() first.
void append_u16(QByteArray& out, unsigned value) {
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

unsigned u16_at(const QByteArray& data, qsizetype i) {
    return (unsigned(std::uint8_t(data[i])) << 8) | std::uint8_t(data[i + 1]);
}

void check_u16(const char* what, long long value) {
    if (value < 0 || value > 0xFFFF) {
        throw RefusedArgumentError(
            QStringLiteral("%1 %2 does not fit in 16 bits").arg(QLatin1String(what)).arg(value));
    }
}

void check_range(const char* what, long long value, int low, int high) {
    if (value < low || value > high) {
        throw RefusedArgumentError(QStringLiteral("%1 must be %2 to %3, not %4")
                                       .arg(QLatin1String(what))
                                       .arg(low)
                                       .arg(high)
                                       .arg(value));
    }
}

QString decode_utf8(const QByteArray& bytes, const char* what) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw ValueError(
            QStringLiteral("tag reply: the %1 is not valid UTF-8").arg(QLatin1String(what)));
    }
    return text;
}

} // namespace

QString request_name(std::uint8_t code) {
    switch (RequestCodeEnum(code)) {
    case RequestCodeEnum::GET_INFO:
        return QStringLiteral("GET_INFO");
    case RequestCodeEnum::GET_RFID:
        return QStringLiteral("GET_RFID");
    case RequestCodeEnum::HEARTBEAT:
        return QStringLiteral("HEARTBEAT");
    case RequestCodeEnum::SET_LABEL_TYPE:
        return QStringLiteral("SET_LABEL_TYPE");
    case RequestCodeEnum::SET_LABEL_DENSITY:
        return QStringLiteral("SET_LABEL_DENSITY");
    case RequestCodeEnum::START_PRINT:
        return QStringLiteral("START_PRINT");
    case RequestCodeEnum::END_PRINT:
        return QStringLiteral("END_PRINT");
    case RequestCodeEnum::START_PAGE_PRINT:
        return QStringLiteral("START_PAGE_PRINT");
    case RequestCodeEnum::END_PAGE_PRINT:
        return QStringLiteral("END_PAGE_PRINT");
    case RequestCodeEnum::ALLOW_PRINT_CLEAR:
        return QStringLiteral("ALLOW_PRINT_CLEAR");
    case RequestCodeEnum::SET_DIMENSION:
        return QStringLiteral("SET_DIMENSION");
    case RequestCodeEnum::SET_QUANTITY:
        return QStringLiteral("SET_QUANTITY");
    case RequestCodeEnum::GET_PRINT_STATUS:
        return QStringLiteral("GET_PRINT_STATUS");
    }
    return QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0'));
}

std::uint64_t _packet_to_int(const NiimbotPacket& packet) {
    std::uint64_t value = 0;
    for (char c : packet.data) {
        // Once the top byte is in use, another shift would push it out of the 64 bits. The test
        // looks at the value and not at the length, so nine bytes with a leading zero still pass;
        // no bytes at all give 0.
        if (value >> 56) {
            throw ValueError(
                QStringLiteral("reply value of %1 bytes is too large").arg(packet.data.size()));
        }
        value = (value << 8) | std::uint8_t(c);
    }
    return value;
}

PrinterClient::PrinterClient(BaseTransport& transport) : _transport(transport) {}

void PrinterClient::pause(std::chrono::milliseconds ms) const {
    if (pause_) {
        pause_(ms);
    } else {
        std::this_thread::sleep_for(ms);
    }
}

void PrinterClient::_log_buffer(const char* prefix, const QByteArray& bytes) {
    if (lcThermlink().isDebugEnabled()) {
        qCDebug(lcThermlink).noquote()
            << QLatin1String(prefix) + QStringLiteral(": ") + QString::fromLatin1(bytes.toHex(':'));
    }
}

void PrinterClient::_send(const NiimbotPacket& packet) {
    _transport.write(packet.to_bytes());
}

// Makes one read and cuts as many whole frames as it can from the front of the buffer. An empty
// result is normal: nothing came, or the frame is still incomplete and stays buffered for the next
// call.
std::vector<NiimbotPacket> PrinterClient::_recv() {
    std::vector<NiimbotPacket> packets;
    _packetbuf.append(_transport.read(RECV_CHUNK));
    // The length byte is at index 3, so it can be read from here on. A value of 1 means a frame of
    // 1 + 7 = 8 bytes; with fewer at hand the rest is awaited.
    while (_packetbuf.size() > 4) {
        const qsizetype length = std::uint8_t(_packetbuf[3]) + NiimbotPacket::FRAME_OVERHEAD;
        if (_packetbuf.size() < length) {
            break;
        }
        // A frame that fails to parse stays at the front of the buffer: there is no
        // resynchronisation. The frames before it in this read are returned first; the next
        // pass meets the bad frame again.
        std::optional<NiimbotPacket> parsed;
        try {
            parsed = NiimbotPacket::from_bytes(QByteArrayView(_packetbuf).first(length));
        } catch (const MalformedFrameError&) {
            if (packets.empty()) {
                throw;
            }
            return packets;
        }
        NiimbotPacket packet = std::move(*parsed);
        _log_buffer("recv", packet.to_bytes());
        packets.push_back(std::move(packet));
        _packetbuf.remove(0, length);
    }
    return packets;
}

// Sends a request and looks for a reply of type reqcode + respoffset, giving nullopt when none
// came in the passes. Packets of other types are dropped, and of several matching ones in a read
// the last is kept. An error or not-supported frame ends the exchange at once.
std::optional<NiimbotPacket> PrinterClient::_transceive(std::uint8_t reqcode,
                                                        const QByteArray& data, int respoffset) {
    // As an int: 0x40 + a key of 0xC0 or more names no byte type, so it is never answered.
    const int awaited = int(reqcode) + respoffset;
    const QByteArray frame = NiimbotPacket(reqcode, data).to_bytes();
    _log_buffer("send", frame);
    _transport.write(frame);

    for (int pass = 0; pass < EXCHANGE_PASSES; ++pass) {
        std::optional<NiimbotPacket> reply;
        for (NiimbotPacket& packet : _recv()) {
            if (packet.type == ERROR_TYPE) {
                throw PrinterError(reqcode, QString());
            }
            if (packet.type == NOT_SUPPORTED_TYPE) {
                throw NotSupportedError();
            }
            if (packet.type == awaited) {
                reply = std::move(packet);
            }
        }
        // Looked at after the whole batch, so an error frame behind the reply in the same read
        // still throws.
        if (reply) {
            return reply;
        }
        pause(PASS_PAUSE);
    }
    return std::nullopt;
}

NiimbotPacket PrinterClient::exchange(RequestCodeEnum code, const QByteArray& data) {
    std::optional<NiimbotPacket> reply = _transceive(std::uint8_t(code), data, respoffset(code));
    if (!reply) {
        throw UnansweredRequestError(
            QStringLiteral("the printer did not answer %1").arg(request_name(std::uint8_t(code))));
    }
    return std::move(*reply);
}

bool PrinterClient::exchange_bool(RequestCodeEnum code, const QByteArray& data) {
    const NiimbotPacket reply = exchange(code, data);
    if (reply.data.isEmpty()) {
        throw ValueError(
            QStringLiteral("the reply to %1 has no data").arg(request_name(std::uint8_t(code))));
    }
    return reply.data[0] != 0;
}

// The key serves as the reply's offset too: GET_INFO is 0x40, so key 9 is answered by type 0x49.
// Silence gives nullopt, while error and not-supported frames still throw.
std::optional<InfoValue> PrinterClient::get_info(std::uint8_t key) {
    std::optional<NiimbotPacket> reply =
        _transceive(std::uint8_t(RequestCodeEnum::GET_INFO), one_byte(key), key);
    if (!reply) {
        return std::nullopt;
    }
    switch (InfoEnum(key)) {
    case InfoEnum::DEVICESERIAL:
        return QString::fromLatin1(reply->data.toHex());
    case InfoEnum::SOFTVERSION:
    case InfoEnum::HARDVERSION:
        // Versions come as hundredths: the bytes 01 02 make 258, given as 2.58.
        return double(_packet_to_int(*reply)) / 100.0;
    default:
        return _packet_to_int(*reply);
    }
}

std::optional<RfidRecord> PrinterClient::get_rfid() {
    const QByteArray data = exchange(RequestCodeEnum::GET_RFID, one_byte(1)).data;
    if (data.isEmpty()) {
        throw ValueError(QStringLiteral("the tag reply has no data"));
    }
    // A reply that begins with a zero byte carries no tag record, so its length is not checked.
    if (data[0] == 0) {
        return std::nullopt;
    }
    auto need = [&](qsizetype end) {
        if (data.size() < end) {
            throw ValueError(
                QStringLiteral("the tag reply of %1 bytes is too short").arg(data.size()));
        }
    };
    RfidRecord record;
    need(9);
    record.uuid = QString::fromLatin1(data.first(8).toHex());
    const int barcode_len = std::uint8_t(data[8]);
    // The extra byte is the serial's length. With a barcode of 13 bytes it stands at index 22 and
    // the serial starts at 23; a serial of 16 bytes then puts the tail at 39, and the whole reply
    // is 44 bytes long.
    need(9 + barcode_len + 1);
    const QByteArray barcode = data.sliced(9, barcode_len);
    const int serial_len = std::uint8_t(data[9 + barcode_len]);
    const qsizetype serial_at = 10 + barcode_len;
    need(serial_at + serial_len);
    const QByteArray serial = data.sliced(serial_at, serial_len);
    const qsizetype tail_at = serial_at + serial_len;
    if (data.size() - tail_at != 5) {
        throw ValueError(QStringLiteral("the tag reply has %1 bytes after the serial, not 5")
                             .arg(data.size() - tail_at));
    }
    record.barcode = decode_utf8(barcode, "barcode");
    record.serial = decode_utf8(serial, "serial");
    record.total_len = int(u16_at(data, tail_at));
    record.used_len = int(u16_at(data, tail_at + 2));
    record.type = std::uint8_t(data[tail_at + 4]);
    return record;
}

HeartbeatRecord PrinterClient::heartbeat() {
    const QByteArray data = exchange(RequestCodeEnum::HEARTBEAT, one_byte(1)).data;
    auto at = [&](int i) {
        return std::optional<int>(std::uint8_t(data[i]));
    };
    HeartbeatRecord record;
    // The size of the reply alone selects the offsets. Fields that a layout does not assign, and
    // all of them for a size without a case, keep the defaults of HeartbeatRecord.
    switch (data.size()) {
    case 20:
        record.paperstate = at(18);
        record.rfidreadstate = at(19);
        break;
    case 19:
        record.closingstate = at(15);
        record.powerlevel = at(16);
        record.paperstate = at(17);
        record.rfidreadstate = at(18);
        break;
    case 13:
        record.closingstate = at(9);
        record.powerlevel = at(10);
        record.paperstate = at(11);
        record.rfidreadstate = at(12);
        break;
    case 10:
        record.closingstate = at(8);
        record.powerlevel = at(9);
        record.rfidreadstate = at(8);
        break;
    case 9:
        record.closingstate = at(8);
        break;
    default:
        break;
    }
    return record;
}

bool PrinterClient::set_label_type(int n) {
    check_range("label type", n, 1, 3);
    return exchange_bool(RequestCodeEnum::SET_LABEL_TYPE, one_byte(n));
}

bool PrinterClient::set_label_density(int n) {
    check_range("density", n, 1, 5);
    return exchange_bool(RequestCodeEnum::SET_LABEL_DENSITY, one_byte(n));
}

bool PrinterClient::start_print() {
    return exchange_bool(RequestCodeEnum::START_PRINT, one_byte(1));
}

bool PrinterClient::end_print() {
    return exchange_bool(RequestCodeEnum::END_PRINT, one_byte(1));
}

bool PrinterClient::start_page_print() {
    return exchange_bool(RequestCodeEnum::START_PAGE_PRINT, one_byte(1));
}

bool PrinterClient::end_page_print() {
    return exchange_bool(RequestCodeEnum::END_PAGE_PRINT, one_byte(1));
}

bool PrinterClient::allow_print_clear() {
    return exchange_bool(RequestCodeEnum::ALLOW_PRINT_CLEAR, one_byte(1));
}

// The meaning of the two numbers is left to the caller; print_image() passes the rows first, then
// the dots per row. 240 and 384 travel as 00 F0 01 80.
bool PrinterClient::set_dimension(long long first, long long second) {
    check_u16("dimension", first);
    check_u16("dimension", second);
    QByteArray data;
    append_u16(data, unsigned(first));
    append_u16(data, unsigned(second));
    return exchange_bool(RequestCodeEnum::SET_DIMENSION, data);
}

bool PrinterClient::set_quantity(long long n) {
    check_u16("quantity", n);
    QByteArray data;
    append_u16(data, unsigned(n));
    return exchange_bool(RequestCodeEnum::SET_QUANTITY, data);
}

PrintStatusRecord PrinterClient::get_print_status() {
    const QByteArray data = exchange(RequestCodeEnum::GET_PRINT_STATUS, one_byte(1)).data;
    if (data.size() != 4) {
        throw ValueError(
            QStringLiteral("the print status reply has %1 data bytes, not 4").arg(data.size()));
    }
    return PrintStatusRecord{int(u16_at(data, 0)), std::uint8_t(data[2]), std::uint8_t(data[3])};
}

// Hands one packet per row to the sink, starting with row 0. Its data is a six-byte head, with the
// row number in the first two bytes and 1 in the last, followed by the row's dots at one bit each.
void PrinterClient::_encode_image(const LabelBitmap& image,
                                  const std::function<void(const NiimbotPacket&)>& sink) {
    const int width = image.width;
    const int row_bytes = (width + 7) / 8;
    // Rows whose width is not a multiple of 8 are aligned to the right: the padding bits
    // come first, at the top of the first byte.
    const int pad = row_bytes * 8 - width;
    QByteArray data(6 + row_bytes, '\0');
    data[5] = 1;
    for (int y = 0; y < image.height; ++y) {
        data[0] = char((y >> 8) & 0xFF);
        data[1] = char(y & 0xFF);
        // Fetched anew for each row: the packet passed to the sink shares this array's memory, and
        // if a sink keeps it, the next write moves the array to a copy of its own.
        char* bits = data.data() + 6;
        const std::uint8_t* row = image.dots.data() + size_t(y) * size_t(width);
        // Shift the dots in one by one (ink = 1) behind the padding bits, a byte at a time.
        unsigned acc = 0;
        // Counting the padding as filled makes pad + width a multiple of 8, so the last dot
        // completes a byte and nothing is left to flush. A row of 12 dots has 4 padding bits: its
        // first byte closes after 4 dots, its second after 8 more.
        int filled = pad;
        for (int x = 0; x < width; ++x) {
            acc = (acc << 1) | unsigned(row[x] == 0);
            if (++filled == 8) {
                *bits++ = char(acc);
                acc = 0;
                filled = 0;
            }
        }
        sink(NiimbotPacket(IMAGE_ROW_TYPE, data));
    }
}

// The density and the bitmap are checked before the first byte goes out, so a refused argument
// leaves the printer untouched. After that, an exception from a step ends the job where it stands.
void PrinterClient::print_image(const LabelBitmap& image, int density) {
    check_range("density", density, 1, 5);
    if (image.width < 0 || image.height < 0 ||
        image.dots.size() != size_t(image.width) * size_t(image.height)) {
        throw RefusedArgumentError(QStringLiteral("the bitmap's dots do not match its size"));
    }
    if (image.width > MAX_IMAGE_WIDTH) {
        throw RefusedArgumentError(QStringLiteral("a bitmap %1 dots wide is wider than %2 dots")
                                       .arg(image.width)
                                       .arg(MAX_IMAGE_WIDTH));
    }
    if (image.height > MAX_IMAGE_HEIGHT) {
        throw RefusedArgumentError(QStringLiteral("a bitmap of %1 rows has more than %2 rows")
                                       .arg(image.height)
                                       .arg(MAX_IMAGE_HEIGHT));
    }

    set_label_density(density);
    set_label_type(1);
    start_print();
    start_page_print();
    set_dimension(image.height, image.width);
    // Rows are sent without waiting for a reply. An error frame that arrives meanwhile is met by
    // the exchange in end_page_print() and reported as a refusal of END_PAGE_PRINT.
    _encode_image(image, [this](const NiimbotPacket& row) { _send(row); });
    end_page_print();
    pause(END_PAGE_PAUSE);
    // A false reply means the print is not finished, so END_PRINT is sent again,
    // END_PRINT_MAX_POLLS times at most in all, with no pause after the last. A request left
    // unanswered throws from exchange() instead of counting as a poll.
    for (int poll = 1; !end_print(); ++poll) {
        if (poll >= END_PRINT_MAX_POLLS) {
            throw PrintNotFinishedError(
                QStringLiteral("the printer did not report the end of the print after %1 "
                               "end-print requests")
                    .arg(END_PRINT_MAX_POLLS));
        }
        pause(END_PRINT_POLL_PAUSE);
    }
}

} // namespace tw::thermlink
