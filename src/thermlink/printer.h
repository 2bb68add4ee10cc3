#pragma once

#include "common/label_bitmap.h"
#include "platform/platform.h"
#include "thermlink/packet.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QSerialPort;
class QBluetoothSocket;

namespace tw::thermlink {

// The trace of the frames exchanged ("send: 55:55:..."), at debug level and off by default.
// Switch it on with QT_LOGGING_RULES="tagwright.thermlink.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcThermlink)

// Keys of the information request. The printer answers key k with reply type 0x40 + k.
enum class InfoEnum : std::uint8_t {
    DENSITY = 1,
    PRINTSPEED = 2,
    LABELTYPE = 3,
    LANGUAGETYPE = 6,
    AUTOSHUTDOWNTIME = 7,
    DEVICETYPE = 8,
    SOFTVERSION = 9,
    BATTERY = 10,
    DEVICESERIAL = 11,
    HARDVERSION = 12,
};

enum class RequestCodeEnum : std::uint8_t {
    GET_INFO = 0x40,
    GET_RFID = 0x1A,
    HEARTBEAT = 0xDC,
    SET_LABEL_TYPE = 0x23,
    SET_LABEL_DENSITY = 0x21,
    START_PRINT = 0x01,
    END_PRINT = 0xF3,
    START_PAGE_PRINT = 0x03,
    END_PAGE_PRINT = 0xE3,
    ALLOW_PRINT_CLEAR = 0x20,
    SET_DIMENSION = 0x13,
    SET_QUANTITY = 0x15,
    GET_PRINT_STATUS = 0xA3,
};

// What a request's reply type is offset by from its code. GET_INFO is offset by its key
// instead; for it this gives 0.
constexpr int respoffset(RequestCodeEnum code) {
    switch (code) {
    case RequestCodeEnum::GET_INFO:
        return 0;
    case RequestCodeEnum::SET_LABEL_TYPE:
    case RequestCodeEnum::SET_LABEL_DENSITY:
    case RequestCodeEnum::ALLOW_PRINT_CLEAR:
    case RequestCodeEnum::GET_PRINT_STATUS:
        return 16;
    default:
        return 1;
    }
}

// The name of a request code ("SET_LABEL_DENSITY"), or "0x.." for codes without one.
QString request_name(std::uint8_t code);

inline constexpr std::uint8_t IMAGE_ROW_TYPE = 0x85;     // one image row, never answered
inline constexpr std::uint8_t ERROR_TYPE = 0xDB;         // the printer refuses the request
inline constexpr std::uint8_t NOT_SUPPORTED_TYPE = 0x00; // the printer does not know it

// The widest bitmap whose rows fit in a packet, and the most rows a 16-bit row number counts.
inline constexpr int MAX_IMAGE_WIDTH = 8 * (NiimbotPacket::MAX_DATA - 6);
inline constexpr int MAX_IMAGE_HEIGHT = 65535;

// A byte stream to the printer.
class BaseTransport {
public:
    virtual ~BaseTransport() = default;
    // At most `length` bytes that have arrived; fewer or none when the read time-out passes.
    virtual QByteArray read(int length) = 0;
    // Sends the bytes; returns how many were sent.
    virtual qint64 write(const QByteArray& data) = 0;
};

// The result of get_info: an integer, a version number (integer / 100) or the serial text.
using InfoValue = std::variant<std::uint64_t, double, QString>;

struct HeartbeatRecord {
    std::optional<int> closingstate;
    std::optional<int> powerlevel;
    std::optional<int> paperstate;
    std::optional<int> rfidreadstate;
    friend bool operator==(const HeartbeatRecord&, const HeartbeatRecord&) = default;
};

struct RfidRecord {
    QString uuid; // 16 lower-case hexadecimal digits
    QString barcode;
    QString serial;
    int used_len = 0;
    int total_len = 0;
    int type = 0;
    friend bool operator==(const RfidRecord&, const RfidRecord&) = default;
};

struct PrintStatusRecord {
    int page = 0;
    int progress1 = 0;
    int progress2 = 0;
    friend bool operator==(const PrintStatusRecord&, const PrintStatusRecord&) = default;
};

// The reply's data bytes as one unsigned big-endian number (no bytes give 0). Throws
// ValueError when the number does not fit in 64 bits.
std::uint64_t _packet_to_int(const NiimbotPacket& packet);

// Speaks to one printer through a transport, one request at a time. Every operation blocks
// until done and fails by throwing (see thermlink/errors.h); transport failures pass through
// unchanged.
class PrinterClient {
public:
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // The transport must outlive the client; the client never closes it.
    explicit PrinterClient(BaseTransport& transport);

    // Replaces the real sleep of the protocol's pauses (tests record them instead).
    void set_pause_function(Pause pause) { pause_ = std::move(pause); }
    // Waits `ms` through the pause function, or sleeps when none is set. The protocol's own
    // pauses and those of the client's users (the wake-up probes) all go through here.
    void pause(std::chrono::milliseconds ms) const;

    // The print sequence: density, label type 1, start print, start page, dimension (rows,
    // dots per row), every row, end page, 0.3 s, then end print every 0.1 s until it says
    // true. Refuses, before anything is written, a density outside 1 to 5 and a bitmap too
    // wide or too tall for the protocol.
    void print_image(const LabelBitmap& image, int density = 3);

    // Absent when the printer does not answer.
    std::optional<InfoValue> get_info(std::uint8_t key);
    std::optional<InfoValue> get_info(InfoEnum key) { return get_info(std::uint8_t(key)); }
    // Absent when no tag is present.
    std::optional<RfidRecord> get_rfid();
    HeartbeatRecord heartbeat();
    bool set_label_type(int n);
    bool set_label_density(int n);
    bool start_print();
    bool end_print();
    bool start_page_print();
    bool end_page_print();
    bool allow_print_clear();
    bool set_dimension(long long first, long long second);
    bool set_quantity(long long n);
    PrintStatusRecord get_print_status();

    // How many end-print requests print_image makes before it gives up on the printer
    // finishing (about 36 s over a serial link).
    static constexpr int END_PRINT_MAX_POLLS = 60;

    // --- The steps of an exchange; public so that tests and fuzzers can drive them. ---

    // One request/reply exchange; the reply packet, or absent after six passes without it.
    std::optional<NiimbotPacket> _transceive(std::uint8_t reqcode, const QByteArray& data,
                                             int respoffset = 1);
    // One receive pass: the frames completed in it, in order of arrival.
    std::vector<NiimbotPacket> _recv();
    // Writes the packet's frame; no trace, no reply awaited.
    void _send(const NiimbotPacket& packet);
    // One trace line: "send: 55:55:..." or "recv: ...".
    static void _log_buffer(const char* prefix, const QByteArray& bytes);
    // Hands the image's row packets to `sink` one at a time, top row first.
    static void _encode_image(const LabelBitmap& image,
                              const std::function<void(const NiimbotPacket&)>& sink);

    // Bytes received and not yet parsed into frames.
    const QByteArray& packetbuf() const { return _packetbuf; }
    // Forgets the bytes received and not yet parsed: a frame that failed to parse stays at
    // the front of the buffer, and the next exchange would stumble over it again.
    void discard_received() { _packetbuf.clear(); }

private:
    NiimbotPacket exchange(RequestCodeEnum code, const QByteArray& data);
    bool exchange_bool(RequestCodeEnum code, const QByteArray& data);

    BaseTransport& _transport;
    QByteArray _packetbuf;
    Pause pause_;
};

// The serial ports SerialTransport's automatic choice sees.
using SerialPortLister = std::function<QList<platform::SerialPortRecord>()>;

// The printer over a serial (USB COM) port at 115200 baud, other line settings left at the
// library's defaults. The port is open exactly as long as the transport exists.
class SerialTransport : public BaseTransport {
public:
    static constexpr qint32 BAUD_RATE = 115200;
    static constexpr int READ_TIMEOUT_MS = 500;
    // A write that makes no progress for this long fails rather than blocking for ever.
    static constexpr int WRITE_STALL_TIMEOUT_MS = 5000;

    // `port` is the name the serial library opens (COM3, ttyUSB0) or a device path
    // (/dev/pts/3); "auto" picks the machine's only port. `lister` stands in for the
    // enumeration in tests. Throws OSError when the port cannot be found or opened.
    explicit SerialTransport(const QString& port = QStringLiteral("auto"),
                             SerialPortLister lister = {});
    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Returns as soon as `length` bytes have arrived, or 0.5 s after the read began with
    // whatever arrived. Throws OSError when the port fails (a hang-up, an unplugged cable).
    QByteArray read(int length) override;
    // Writes every byte; throws OSError when the port fails or stalls.
    qint64 write(const QByteArray& data) override;

    // The name of the machine's only serial port; throws OSError when there are none or
    // several.
    QString _detect_port() const;

    // The port name as given (or detected); QSerialPort reads device paths back shortened.
    const QString& port_name() const { return port_; }

private:
    void check_port_error(const char* what) const;

    SerialPortLister lister_;
    QString port_;
    std::unique_ptr<QSerialPort> _serial;
};

// The printer over Bluetooth: an RFCOMM stream socket on channel 1. Needs a Qt application
// object on the calling thread; waits in a local event loop.
class BluetoothTransport : public BaseTransport {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 10000;
    static constexpr int READ_TIMEOUT_MS = 500;
    static constexpr quint16 RFCOMM_CHANNEL = 1;

    // `address` such as "AA:BB:CC:DD:EE:FF". Throws OSError when it cannot connect.
    explicit BluetoothTransport(const QString& address);
    ~BluetoothTransport() override;
    BluetoothTransport(const BluetoothTransport&) = delete;
    BluetoothTransport& operator=(const BluetoothTransport&) = delete;

    // One receive of at most `length` bytes: returns as soon as any bytes are there, or empty
    // after 0.5 s.
    QByteArray read(int length) override;
    // One send; returns the count the socket took, which may be fewer than given.
    qint64 write(const QByteArray& data) override;

private:
    std::unique_ptr<QBluetoothSocket> _sock;
};

} // namespace tw::thermlink
