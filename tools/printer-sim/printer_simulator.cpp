#include "printer-sim/printer_simulator.h"

#include "thermlink/errors.h"
#include "thermlink/packet.h"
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

using thermlink::NiimbotPacket;
using thermlink::RequestCodeEnum;

namespace {

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::runtime_error os_failure(const char* what) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

QByteArray u16(unsigned value) {
    QByteArray out;
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
    return out;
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
        return thermlink::NOT_SUPPORTED_TYPE;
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
    ::close(master_fd_);
    master_fd_ = -1;
    hung_up_ = true;
}

void PrinterSimulator::reply(std::uint8_t type, const QByteArray& data) {
    const Behaviour b = behaviour();
    if (b.never_answer || silenced_) {
        return;
    }
    if (b.reply_delay_ms > 0 && nap(b.reply_delay_ms)) {
        return;
    }
    const QByteArray frame = NiimbotPacket(type, data).to_bytes();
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

        // Take every whole frame off the front of the buffer; skip bytes that do not begin
        // one, so that a confused sender cannot wedge the printer.
        while (inbuf_.size() >= NiimbotPacket::FRAME_OVERHEAD && master_fd_ >= 0 && !stopping_) {
            if (std::uint8_t(inbuf_[0]) != 0x55 || std::uint8_t(inbuf_[1]) != 0x55) {
                log(QStringLiteral("skipped stray byte %1")
                        .arg(std::uint8_t(inbuf_[0]), 2, 16, QLatin1Char('0')));
                inbuf_.remove(0, 1);
                continue;
            }
            const qsizetype length = std::uint8_t(inbuf_[3]) + NiimbotPacket::FRAME_OVERHEAD;
            if (inbuf_.size() < length) {
                break;
            }
            try {
                const NiimbotPacket packet =
                    NiimbotPacket::from_bytes(QByteArrayView(inbuf_).first(length));
                inbuf_.remove(0, length);
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back({packet.type, packet.data, now_seconds() - started_});
                }
                handle(packet.type, packet.data);
            } catch (const thermlink::MalformedFrameError& e) {
                log(QStringLiteral("skipped a malformed frame: %1")
                        .arg(QString::fromUtf8(e.what())));
                inbuf_.remove(0, 1);
            }
        }
    }
}

void PrinterSimulator::handle(std::uint8_t type, const QByteArray& data) {
    if (type == thermlink::IMAGE_ROW_TYPE) {
        handle_row(data);
        return;
    }
    log(QStringLiteral("recv %1 %2")
            .arg(thermlink::request_name(type), QString::fromLatin1(data.toHex(' '))));

    const Behaviour b = behaviour();
    if (applies(b.error_reply_to, type)) {
        reply(thermlink::ERROR_TYPE, QByteArray(1, '\x01'));
        return;
    }
    if (applies(b.not_supported_reply_to, type)) {
        reply(thermlink::NOT_SUPPORTED_TYPE, QByteArray(1, '\0'));
        return;
    }

    const int arg = data.isEmpty() ? 0 : std::uint8_t(data[0]);
    const QByteArray yes(1, '\x01');
    const QByteArray no(1, '\0');
    const auto code = RequestCodeEnum(type);
    const std::uint8_t reply_type = reply_type_of(type);
    switch (code) {
    case RequestCodeEnum::GET_INFO:
        if (!data.isEmpty() && arg < 0xC0) {
            reply(std::uint8_t(0x40 + arg), info_value(arg, density_, label_type_));
        }
        return;
    case RequestCodeEnum::GET_RFID:
        reply(reply_type, tag_record());
        return;
    case RequestCodeEnum::HEARTBEAT: {
        // 13 data bytes: closing state, power level, paper state and tag read state last.
        QByteArray beat(13, '\0');
        beat[10] = 4;
        beat[12] = 1;
        reply(reply_type, beat);
        return;
    }
    case RequestCodeEnum::SET_LABEL_TYPE:
        if (arg >= 1 && arg <= 3) {
            label_type_ = arg;
        }
        reply(reply_type, arg >= 1 && arg <= 3 ? yes : no);
        return;
    case RequestCodeEnum::SET_LABEL_DENSITY:
        if (arg >= 1 && arg <= 5) {
            density_ = arg;
        }
        reply(reply_type, arg >= 1 && arg <= 5 ? yes : no);
        return;
    case RequestCodeEnum::START_PRINT:
        end_print_false_left_ = b.end_print_false_count;
        reply(reply_type, yes);
        return;
    case RequestCodeEnum::START_PAGE_PRINT:
        page_.reset();
        page_rows_received_ = 0;
        reply(reply_type, yes);
        return;
    case RequestCodeEnum::SET_DIMENSION:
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
    case RequestCodeEnum::END_PAGE_PRINT:
        finish_page();
        reply(reply_type, yes);
        return;
    case RequestCodeEnum::END_PRINT:
        if (end_print_false_left_ > 0) {
            --end_print_false_left_;
            reply(reply_type, no);
        } else {
            reply(reply_type, yes);
        }
        return;
    case RequestCodeEnum::ALLOW_PRINT_CLEAR:
    case RequestCodeEnum::SET_QUANTITY:
        reply(reply_type, yes);
        return;
    case RequestCodeEnum::GET_PRINT_STATUS:
        reply(reply_type, u16(unsigned(labels_printed())) + char(100) + char(100));
        return;
    }
    reply(thermlink::NOT_SUPPORTED_TYPE, QByteArray(1, '\0'));
}

void PrinterSimulator::handle_row(const QByteArray& data) {
    const Behaviour b = behaviour();
    if (!page_) {
        log(QStringLiteral("row outside a page, ignored"));
    } else {
        const int width = page_->width;
        const int row_bytes = (width + 7) / 8;
        const int pad = row_bytes * 8 - width;
        const int y = data.size() >= 2 ? (std::uint8_t(data[0]) << 8) | std::uint8_t(data[1]) : -1;
        if (data.size() != 6 + row_bytes || y < 0 || y >= page_->height) {
            log(QStringLiteral("row of %1 bytes numbered %2 does not fit the page, ignored")
                    .arg(data.size())
                    .arg(y));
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
                  .filePath(QStringLiteral("label-%1.png").arg(number, 4, 10, QLatin1Char('0')));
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
    last_label_ = *page_;
    last_png_path_ = png;
    last_missing_rows_ = missing;
}

} // namespace tw::printersim
