#include "printer-sim/printer_simulator.h"

#include "thermlink/printer.h"

#include <QDir>
#include <QImage>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace tw::printersim {

namespace {

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::runtime_error os_failure(const char* what) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The highest N among the folder's label-N.png files; 0 when there are none.
int highest_png_number(const QString& dir) {
    int highest = 0;
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("label-*.png")}, QDir::Files | QDir::Readable);
    for (const QString& name : names) {
        bool ok = false;
        const int n = name.mid(6, name.size() - 10).toInt(&ok, 10);
        if (ok && n > highest) {
            highest = n;
        }
    }
    return highest;
}

QByteArray u16(unsigned value) {
    QByteArray out;
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
    return out;
}

// The request codes a B1 knows, written out here rather than taken from the client.
namespace code {
constexpr std::uint8_t GET_INFO = 0x40;
constexpr std::uint8_t GET_RFID = 0x1A;
constexpr std::uint8_t HEARTBEAT = 0xDC;
constexpr std::uint8_t SET_LABEL_TYPE = 0x23;
constexpr std::uint8_t SET_LABEL_DENSITY = 0x21;
constexpr std::uint8_t START_PRINT = 0x01;
constexpr std::uint8_t END_PRINT = 0xF3;
constexpr std::uint8_t START_PAGE_PRINT = 0x03;
constexpr std::uint8_t END_PAGE_PRINT = 0xE3;
constexpr std::uint8_t ALLOW_PRINT_CLEAR = 0x20;
constexpr std::uint8_t SET_DIMENSION = 0x13;
constexpr std::uint8_t SET_QUANTITY = 0x15;
constexpr std::uint8_t GET_PRINT_STATUS = 0xA3;
constexpr std::uint8_t IMAGE_ROW = 0x85;
} // namespace code

constexpr std::uint8_t ERROR_REPLY = 0xDB;
constexpr std::uint8_t NOT_SUPPORTED_REPLY = 0x00;
constexpr qsizetype FRAME_OVERHEAD = 7; // magic, type, length, checksum, trailer

// One frame as the printer sends it: 55 55, type, length, data, XOR checksum, AA AA.
QByteArray frame_of(std::uint8_t type, const QByteArray& data) {
    QByteArray frame("\x55\x55", 2);
    frame.append(char(type));
    frame.append(char(data.size()));
    frame.append(data);
    std::uint8_t checksum = type ^ std::uint8_t(data.size());
    for (const char b : data) {
        checksum ^= std::uint8_t(b);
    }
    frame.append(char(checksum));
    frame.append("\xAA\xAA", 2);
    return frame;
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString name_of(std::uint8_t type) {
    return thermlink::request_name(type) +
           QStringLiteral(" (0x%1)").arg(type, 2, 16, QLatin1Char('0'));
}

bool applies(int rule, std::uint8_t type) {
    return rule == ANY_REQUEST || rule == int(type);
}

// What a well-behaved B1 answers to the information request.
QByteArray info_value(int key, int density, int label_type) {
    switch (thermlink::InfoEnum(key)) {
    case thermlink::InfoEnum::DENSITY:
        return QByteArray(1, char(density));
    case thermlink::InfoEnum::PRINTSPEED:
        return QByteArray(1, char(1));
    case thermlink::InfoEnum::LABELTYPE:
        return QByteArray(1, char(label_type));
    case thermlink::InfoEnum::LANGUAGETYPE:
        return QByteArray(1, char(1));
    case thermlink::InfoEnum::AUTOSHUTDOWNTIME:
        return QByteArray(1, char(2));
    case thermlink::InfoEnum::DEVICETYPE:
        return u16(4096);
    case thermlink::InfoEnum::SOFTVERSION:
        return u16(266);
    case thermlink::InfoEnum::BATTERY:
        return QByteArray(1, char(4));
    case thermlink::InfoEnum::DEVICESERIAL:
        return QByteArray::fromHex("12ab0042c0ffee");
    case thermlink::InfoEnum::HARDVERSION:
        return u16(100);
    }
    return QByteArray(1, '\0');
}

QByteArray tag_record() {
    const QByteArray barcode = "6972842743589";
    const QByteArray serial = "PZ1G223456";
    return QByteArray::fromHex("8804a1b2c3d4e5f6") + char(barcode.size()) + barcode +
           char(serial.size()) + serial + u16(230) + u16(12) + char(1);
}

// The reply type a B1 answers each request code with (GET_INFO aside, answered with 0x40 + its
// key). Written out here rather than taken from the client, so that a wrong reply type in the
// client is not met by the same mistake on this side.
std::uint8_t reply_type_of(std::uint8_t request) {
    switch (request) {
    case 0x1A: // GET_RFID
        return 0x1B;
    case 0xDC: // HEARTBEAT
        return 0xDD;
    case 0x23: // SET_LABEL_TYPE
        return 0x33;
    case 0x21: // SET_LABEL_DENSITY
        return 0x31;
    case 0x01: // START_PRINT
        return 0x02;
    case 0xF3: // END_PRINT
        return 0xF4;
    case 0x03: // START_PAGE_PRINT
        return 0x04;
    case 0xE3: // END_PAGE_PRINT
        return 0xE4;
    case 0x20: // ALLOW_PRINT_CLEAR
        return 0x30;
    case 0x13: // SET_DIMENSION
        return 0x14;
    case 0x15: // SET_QUANTITY
        return 0x16;
    case 0xA3: // GET_PRINT_STATUS
        return 0xB3;
    default:
        return NOT_SUPPORTED_REPLY;
    }
}

} // namespace

RawPtyEnd open_raw_pty(int extra_flags) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | extra_flags);
    if (fd < 0) {
        throw os_failure("posix_openpt");
    }
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        const auto failure = os_failure("unlockpt");
        ::close(fd);
        throw failure;
    }
    char name[128] = {};
    if (ptsname_r(fd, name, sizeof name) != 0) {
        const auto failure = os_failure("ptsname");
        ::close(fd);
        throw failure;
    }
    // Raw line: no echo, no translation of carriage returns or other bytes. (Termios calls on
    // the near end apply to the terminal it controls.)
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetspeed(&tio, B115200);
        tcsetattr(fd, TCSANOW, &tio);
    }
    return RawPtyEnd{fd, QString::fromLocal8Bit(name)};
}

PrinterSimulator::PrinterSimulator(SimulatorConfig config) : config_(std::move(config)) {
    behaviour_ = config_.behaviour;
    started_ = now_seconds();

    RawPtyEnd pty = open_raw_pty(O_NONBLOCK);
    master_fd_ = pty.fd;
    port_path_ = pty.path;
    if (pipe2(wake_fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        const auto failure = os_failure("pipe2");
        ::close(master_fd_);
        throw failure;
    }
    if (!config_.png_dir.isEmpty()) {
        QDir().mkpath(config_.png_dir);
        png_numbers_before_ = highest_png_number(config_.png_dir);
    }
    thread_ = std::thread([this] { run(); });
}

PrinterSimulator::~PrinterSimulator() {
    stop();
    ::close(wake_fds_[0]);
    ::close(wake_fds_[1]);
}

void PrinterSimulator::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fds_[1], &byte, 1);
        thread_.join();
    }
    if (master_fd_ >= 0) {
        ::close(master_fd_);
        master_fd_ = -1;
    }
}

void PrinterSimulator::set_behaviour(const Behaviour& behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
}

Behaviour PrinterSimulator::behaviour() const {
    std::lock_guard lock(mutex_);
    return behaviour_;
}

std::vector<ReceivedFrame> PrinterSimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::uint8_t> PrinterSimulator::request_types() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> types;
    for (const ReceivedFrame& f : received_) {
        if (f.type != thermlink::IMAGE_ROW_TYPE) {
            types.push_back(f.type);
        }
    }
    return types;
}

void PrinterSimulator::clear_received() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

std::optional<LabelBitmap> PrinterSimulator::last_label() const {
    std::lock_guard lock(mutex_);
    return last_label_;
}

QString PrinterSimulator::last_png_path() const {
    std::lock_guard lock(mutex_);
    return last_png_path_;
}

int PrinterSimulator::labels_printed() const {
    std::lock_guard lock(mutex_);
    return labels_printed_;
}

int PrinterSimulator::last_label_missing_rows() const {
    std::lock_guard lock(mutex_);
    return last_missing_rows_;
}

std::vector<QString> PrinterSimulator::protocol_errors() const {
    std::lock_guard lock(mutex_);
    return protocol_errors_;
}

void PrinterSimulator::protocol_error(const QString& line) {
    log(QStringLiteral("protocol error: ") + line);
    std::lock_guard lock(mutex_);
    protocol_errors_.push_back(line);
}

void PrinterSimulator::flush_stray() {
    if (!stray_.isEmpty()) {
        protocol_error(
            QStringLiteral("%1 bytes outside any frame: %2").arg(stray_.size()).arg(hex(stray_)));
        stray_.clear();
    }
}

void PrinterSimulator::log(const QString& line) const {
    if (config_.log) {
        config_.log(line);
    }
}

// Sleeps up to `ms`; true when the simulator is being stopped.
bool PrinterSimulator::nap(int ms) {
    pollfd wake{wake_fds_[0], POLLIN, 0};
    return ::poll(&wake, 1, ms) > 0 || stopping_;
}

bool PrinterSimulator::write_all(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (stopping_ || master_fd_ < 0) {
            return false;
        }
        const ssize_t n =
            ::write(master_fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd out{master_fd_, POLLOUT, 0};
            ::poll(&out, 1, 50);
        } else {
            return false;
        }
    }
    return true;
}

void PrinterSimulator::hang_up() {
    log(QStringLiteral("hanging up"));
    disturbed_ = true;
    ::close(master_fd_);
    master_fd_ = -1;
    hung_up_ = true;
}

void PrinterSimulator::reply(std::uint8_t type, const QByteArray& data) {
    const Behaviour b = behaviour();
    if (b.never_answer || silenced_ || b.reply_delay_ms > 0 || !b.garbage_before_reply.isEmpty() ||
        b.split_replies) {
        disturbed_ = true; // the client may give up on this sequence through no fault of its own
    }
    if (b.never_answer || silenced_) {
        return;
    }
    if (b.reply_delay_ms > 0 && nap(b.reply_delay_ms)) {
        return;
    }
    const QByteArray frame = frame_of(type, data);
    log(QStringLiteral("send %1").arg(QString::fromLatin1(frame.toHex(' '))));
    if (!b.garbage_before_reply.isEmpty()) {
        write_all(b.garbage_before_reply);
    }
    if (b.split_replies && frame.size() > 1) {
        const qsizetype half = frame.size() / 2;
        if (!write_all(frame.first(half)) || nap(b.split_pause_ms)) {
            return;
        }
        write_all(frame.sliced(half));
    } else {
        write_all(frame);
    }
}

void PrinterSimulator::run() {
    char chunk[4096];
    while (!stopping_ && master_fd_ >= 0) {
        pollfd fds[2] = {{master_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
        if (::poll(fds, 2, 200) < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents) {
            break;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_fd_, chunk, sizeof chunk);
            if (n > 0) {
                inbuf_.append(chunk, n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                break;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No serial port has the other end open: wait for one.
            if (nap(20)) {
                break;
            }
            continue;
        }

        take_frames();
    }
    flush_stray();
}

// Takes every whole frame off the front of the buffer. A byte that cannot begin a frame, and
// the first byte of a malformed frame, are set aside and reported, so that a confused sender
// cannot wedge the printer and still cannot pass unnoticed.
void PrinterSimulator::take_frames() {
    const auto at = [this](qsizetype i) {
        return std::uint8_t(inbuf_[i]);
    };
    while (!inbuf_.isEmpty() && master_fd_ >= 0 && !stopping_) {
        if (at(0) != 0x55 || (inbuf_.size() >= 2 && at(1) != 0x55)) {
            stray_.append(inbuf_[0]);
            inbuf_.remove(0, 1);
            continue;
        }
        if (inbuf_.size() < 4) {
            break;
        }
        const qsizetype length = at(3) + FRAME_OVERHEAD;
        if (inbuf_.size() < length) {
            break;
        }
        std::uint8_t checksum = 0;
        for (qsizetype i = 2; i < length - 3; ++i) {
            checksum ^= at(i);
        }
        if (at(length - 3) != checksum || at(length - 2) != 0xAA || at(length - 1) != 0xAA) {
            flush_stray();
            protocol_error(QStringLiteral("malformed frame (checksum or trailer): %1")
                               .arg(hex(inbuf_.first(length))));
            stray_.append(inbuf_[0]);
            inbuf_.remove(0, 1);
            continue;
        }
        flush_stray();
        const std::uint8_t type = at(2);
        const QByteArray data = inbuf_.sliced(4, length - FRAME_OVERHEAD);
        inbuf_.remove(0, length);
        {
            std::lock_guard lock(mutex_);
            received_.push_back({type, data, now_seconds() - started_});
        }
        handle(type, data);
    }
    flush_stray();
}

// The data a B1 accepts with each request; false (and a protocol error) for anything else.
bool PrinterSimulator::check_request(std::uint8_t type, const QByteArray& data) {
    const int first = data.isEmpty() ? -1 : std::uint8_t(data[0]);
    bool ok = false;
    switch (type) {
    case code::GET_INFO:
        ok = data.size() == 1;
        break;
    case code::SET_LABEL_DENSITY:
        ok = data.size() == 1 && first >= 1 && first <= 5;
        break;
    case code::SET_LABEL_TYPE:
        ok = data.size() == 1 && first >= 1 && first <= 3;
        break;
    case code::SET_DIMENSION:
        ok = data.size() == 4 && (std::uint8_t(data[0]) | std::uint8_t(data[1])) != 0 &&
             (std::uint8_t(data[2]) | std::uint8_t(data[3])) != 0;
        break;
    case code::SET_QUANTITY:
        ok = data.size() == 2;
        break;
    case code::GET_RFID:
    case code::HEARTBEAT:
    case code::START_PRINT:
    case code::END_PRINT:
    case code::START_PAGE_PRINT:
    case code::END_PAGE_PRINT:
    case code::ALLOW_PRINT_CLEAR:
    case code::GET_PRINT_STATUS:
        ok = data == QByteArray(1, '\x01');
        break;
    default:
        protocol_error(QStringLiteral("unknown request 0x%1 with data %2")
                           .arg(type, 2, 16, QLatin1Char('0'))
                           .arg(hex(data)));
        return false;
    }
    if (!ok) {
        protocol_error(QStringLiteral("%1 with data a B1 does not accept: '%2'")
                           .arg(name_of(type), hex(data)));
    }
    return ok;
}

// Follows the print sequence: density, label type, start print, start page, dimension, the
// rows, end page, then end print until it is answered true. Queries belong outside it.
void PrinterSimulator::check_order(std::uint8_t type) {
    struct Step {
        std::uint8_t code;
        Stage from;
        Stage to;
    };
    static const Step SEQUENCE[] = {
        {code::SET_LABEL_DENSITY, Stage::Idle, Stage::DensitySet},
        {code::SET_LABEL_TYPE, Stage::DensitySet, Stage::LabelTypeSet},
        {code::START_PRINT, Stage::LabelTypeSet, Stage::PrintStarted},
        {code::START_PAGE_PRINT, Stage::PrintStarted, Stage::PageStarted},
        {code::SET_DIMENSION, Stage::PageStarted, Stage::Rows},
        {code::END_PAGE_PRINT, Stage::Rows, Stage::PageEnded},
        {code::END_PRINT, Stage::PageEnded, Stage::PageEnded},
    };
    const auto expected = [this]() -> QString {
        for (const Step& step : SEQUENCE) {
            if (step.from == stage_) {
                return name_of(step.code);
            }
        }
        return QStringLiteral("nothing");
    };
    // The density (or the wake-up probes) begin a new attempt: fine after a finished print, or
    // after one that the simulator broke off itself.
    const bool begins_attempt =
        type == code::SET_LABEL_DENSITY || type == code::GET_INFO || type == code::HEARTBEAT;
    if (begins_attempt && stage_ != Stage::Idle) {
        if (!disturbed_) {
            protocol_error(QStringLiteral("%1 began a new print while the last one waited for %2")
                               .arg(name_of(type), expected()));
        }
        stage_ = Stage::Idle;
    }
    if (stage_ == Stage::Idle) {
        disturbed_ = false;
    }
    for (const Step& step : SEQUENCE) {
        if (step.code != type) {
            continue;
        }
        if (stage_ != step.from) {
            protocol_error(QStringLiteral("%1 out of order: the print sequence waited for %2")
                               .arg(name_of(type), expected()));
        }
        stage_ = step.to;
        return;
    }
    if (stage_ != Stage::Idle) {
        protocol_error(QStringLiteral("%1 in the middle of a print, which waited for %2")
                           .arg(name_of(type), expected()));
    }
}

void PrinterSimulator::handle(std::uint8_t type, const QByteArray& data) {
    if (type == code::IMAGE_ROW) {
        handle_row(data);
        return;
    }
    log(QStringLiteral("recv %1 %2").arg(thermlink::request_name(type), hex(data)));
    check_request(type, data);
    check_order(type);

    const Behaviour b = behaviour();
    if (applies(b.error_reply_to, type)) {
        stage_ = Stage::Idle; // the printer drops the job
        disturbed_ = true;
        reply(ERROR_REPLY, QByteArray(1, '\x01'));
        return;
    }
    if (applies(b.not_supported_reply_to, type)) {
        stage_ = Stage::Idle;
        disturbed_ = true;
        reply(NOT_SUPPORTED_REPLY, QByteArray(1, '\0'));
        return;
    }

    const int arg = data.isEmpty() ? 0 : std::uint8_t(data[0]);
    const QByteArray yes(1, '\x01');
    const QByteArray no(1, '\0');
    const std::uint8_t reply_type = reply_type_of(type);
    switch (type) {
    case code::GET_INFO:
        if (!data.isEmpty() && arg < 0xC0) {
            reply(std::uint8_t(0x40 + arg), info_value(arg, density_, label_type_));
        }
        return;
    case code::GET_RFID:
        reply(reply_type, tag_record());
        return;
    case code::HEARTBEAT: {
        // 13 data bytes: closing state, power level, paper state and tag read state last.
        QByteArray beat(13, '\0');
        beat[9] = char(b.lid_open ? 1 : 0);
        beat[10] = char(b.battery);
        beat[11] = char(b.paper_out ? 1 : 0);
        beat[12] = 1;
        if (b.garble_heartbeat) {
            QByteArray frame = frame_of(reply_type, beat);
            frame[frame.size() - 3] = char(~frame[frame.size() - 3]); // the checksum
            disturbed_ = true;
            log(QStringLiteral("send %1").arg(QString::fromLatin1(frame.toHex(' '))));
            write_all(frame);
            return;
        }
        reply(reply_type, beat);
        return;
    }
    case code::SET_LABEL_TYPE:
        if (arg >= 1 && arg <= 3) {
            label_type_ = arg;
        }
        reply(reply_type, arg >= 1 && arg <= 3 ? yes : no);
        return;
    case code::SET_LABEL_DENSITY:
        if (arg >= 1 && arg <= 5) {
            density_ = arg;
        }
        reply(reply_type, arg >= 1 && arg <= 5 ? yes : no);
        return;
    case code::START_PRINT:
        if (b.lid_open || b.paper_out) {
            stage_ = Stage::Idle; // the printer will not start with the lid open or no paper
            disturbed_ = true;
            log(QStringLiteral("refusing to print: %1")
                    .arg(b.lid_open ? QStringLiteral("lid open") : QStringLiteral("no paper")));
            reply(ERROR_REPLY, QByteArray(1, '\x01'));
            return;
        }
        end_print_false_left_ = b.end_print_false_count;
        reply(reply_type, yes);
        return;
    case code::START_PAGE_PRINT:
        page_.reset();
        page_rows_received_ = 0;
        reply(reply_type, yes);
        return;
    case code::SET_DIMENSION:
        if (data.size() == 4) {
            const int rows = (std::uint8_t(data[0]) << 8) | std::uint8_t(data[1]);
            const int dots = (std::uint8_t(data[2]) << 8) | std::uint8_t(data[3]);
            page_ = LabelBitmap(dots, rows);
            page_rows_seen_.assign(size_t(rows), false);
            page_rows_received_ = 0;
            reply(reply_type, yes);
        } else {
            reply(reply_type, no);
        }
        return;
    case code::END_PAGE_PRINT:
        if (page_ && page_rows_received_ != page_->height) {
            protocol_error(QStringLiteral("the page ended after %1 of its %2 rows")
                               .arg(page_rows_received_)
                               .arg(page_->height));
        }
        finish_page();
        reply(reply_type, yes);
        return;
    case code::END_PRINT:
        if (end_print_false_left_ > 0) {
            --end_print_false_left_;
            reply(reply_type, no);
        } else {
            if (stage_ == Stage::PageEnded) {
                stage_ = Stage::Idle; // the print is complete
            }
            reply(reply_type, yes);
        }
        return;
    case code::ALLOW_PRINT_CLEAR:
    case code::SET_QUANTITY:
        reply(reply_type, yes);
        return;
    case code::GET_PRINT_STATUS:
        reply(reply_type, u16(unsigned(labels_printed())) + char(100) + char(100));
        return;
    }
    reply(NOT_SUPPORTED_REPLY, QByteArray(1, '\0'));
}

void PrinterSimulator::handle_row(const QByteArray& data) {
    const Behaviour b = behaviour();
    if (!page_ || stage_ != Stage::Rows) {
        protocol_error(QStringLiteral("an image row outside a page: %1").arg(hex(data.left(8))));
    } else {
        const int width = page_->width;
        const int row_bytes = (width + 7) / 8;
        const int pad = row_bytes * 8 - width;
        const int y = data.size() >= 2 ? (std::uint8_t(data[0]) << 8) | std::uint8_t(data[1]) : -1;
        // Row number, three zero counts and a 1, then the dots; rows come top to bottom.
        const QByteArray header = data.left(6);
        if (header.size() < 6 || header[2] != 0 || header[3] != 0 || header[4] != 0 ||
            header[5] != 1 || y != page_rows_received_) {
            protocol_error(QStringLiteral("row %1 of the page came with the header '%2'")
                               .arg(page_rows_received_)
                               .arg(hex(header)));
        }
        if (data.size() != 6 + row_bytes || y < 0 || y >= page_->height) {
            protocol_error(QStringLiteral("a row of %1 bytes numbered %2 does not fit a page of "
                                          "%3 x %4 dots")
                               .arg(data.size())
                               .arg(y)
                               .arg(width)
                               .arg(page_->height));
        } else {
            const char* bits = data.constData() + 6;
            for (int x = 0; x < width; ++x) {
                const int pos = pad + x;
                page_->set_ink(x, y, (std::uint8_t(bits[pos >> 3]) >> (7 - (pos & 7))) & 1);
            }
            page_rows_seen_[size_t(y)] = true;
        }
    }
    ++page_rows_received_;
    if (b.hang_up_after_rows >= 0 && page_rows_received_ >= b.hang_up_after_rows) {
        hang_up();
    } else if (b.silent_after_rows >= 0 && page_rows_received_ >= b.silent_after_rows &&
               !silenced_) {
        log(QStringLiteral("going silent after %1 rows").arg(page_rows_received_));
        silenced_ = true;
    }
}

void PrinterSimulator::finish_page() {
    if (!page_) {
        log(QStringLiteral("end of a page that has no dimension"));
        return;
    }
    const int missing = int(std::count(page_rows_seen_.begin(), page_rows_seen_.end(), false));
    QString png;
    std::unique_lock lock(mutex_);
    const int number = labels_printed_ + 1;
    lock.unlock();
    if (!config_.png_dir.isEmpty()) {
        png = QDir(config_.png_dir)
                  .filePath(QStringLiteral("label-%1.png")
                                .arg(png_numbers_before_ + number, 4, 10, QLatin1Char('0')));
        if (!to_grayscale_image(*page_).save(png, "PNG")) {
            log(QStringLiteral("could not write %1").arg(png));
            png.clear();
        }
    }
    log(QStringLiteral("label %1 printed: %2 x %3 dots, %4 rows received, %5 missing%6")
            .arg(number)
            .arg(page_->width)
            .arg(page_->height)
            .arg(page_rows_received_)
            .arg(missing)
            .arg(png.isEmpty() ? QString() : QStringLiteral(" -> ") + png));
    lock.lock();
    labels_printed_ = number;
    if (behaviour_.labels_on_roll >= 0 && number >= behaviour_.labels_on_roll) {
        behaviour_.paper_out = true; // the roll is used up
    }
    last_label_ = *page_;
    last_png_path_ = png;
    last_missing_rows_ = missing;
}

} // namespace tw::printersim
