/*
 * Plays the printer's side of the serial conversation on a thread of its own. The thread waits in
 * poll on the pseudo-terminal and a wake pipe, gathers bytes in a buffer, cuts valid frames out of
 * it, records them and passes them to a dispatcher that checks and answers them. Image rows get no
 * answer; they fill the current page, which becomes a numbered label when the page ends. Other
 * threads read the results as copies under one mutex. That mutex is not recursive, so the thread
 * lets go of it before it logs or handles a frame.
 */
#include "printer-sim/printer_simulator.h"

#include "thermlink/printer.h"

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
    // The steady clock does not jump when the wall clock is set, but its zero point is arbitrary,
    // so only differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
std::runtime_error os_failure(const char* what) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

// The descriptor belongs to the caller only once this returns; the failure paths that throw close
// it first.
RawPtyEnd open_raw_pty(int extra_flags) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | extra_flags);
    if (fd < 0) {
        throw os_failure("posix_openpt");
    }
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        // Built before the close, which may itself change errno.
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

    // Non-blocking, so that a client that does not read cannot hold the thread inside write;
    // write_all waits in short polls instead and can notice a stop.
    RawPtyEnd pty = open_raw_pty(O_NONBLOCK);
    master_fd_ = pty.fd;
    port_path_ = pty.path;
    if (pipe2(wake_fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        const auto failure = os_failure("pipe2");
        ::close(master_fd_);
        throw failure;
    }
    pictures_ = LabelPictures(config_.png_dir);
    // Started last, because run() uses the descriptors, the start time and the picture writer at
    // once.
    thread_ = std::thread([this] { run(); });
}

PrinterSimulator::~PrinterSimulator() {
    stop();
    ::close(wake_fds_[0]);
    ::close(wake_fds_[1]);
}

// Must not be called from the log callback: that runs on the simulator's thread, which would then
// try to join itself.
void PrinterSimulator::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const char byte = 1;
        // Nothing reads this byte back, so the pipe stays readable and any later poll on it
        // returns at once. That cuts short a nap in progress as well as the wait in run().
        [[maybe_unused]] const ssize_t n = ::write(wake_fds_[1], &byte, 1);
        thread_.join();
    }
    // Closed only after the join, since the thread uses the descriptor without a lock. After a
    // hang-up it is already -1 and is not closed twice.
    if (master_fd_ >= 0) {
        ::close(master_fd_);
        master_fd_ = -1;
    }
}

// Replaces the whole set, including a paper_out that finish_page switched on. The thread works on
// copies, so a change shows at its next call of behaviour(). It does not undo a silence that has
// already begun.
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

// Only the frame list is emptied; labels, protocol errors and the time origin of later frames stay
// as they are.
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

// Logs before locking, so the callback may call the getters. The caller must not hold mutex_.
void PrinterSimulator::protocol_error(const QString& line) {
    log(QStringLiteral("protocol error: ") + line);
    std::lock_guard lock(mutex_);
    protocol_errors_.push_back(line);
}

// Reports a run of stray bytes as one error instead of one per byte.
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

// Repeats after partial writes until all bytes are out. False means a stop, a closed port or a
// write error, and part of the data may have gone out by then.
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
            // The buffer is full: wait for room, but at most 50 ms, so that stopping_ is looked at
            // again.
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
    sequence_.disturb();
    ::close(master_fd_);
    // The -1 ends the loops in run() and take_frames() and makes write_all() refuse. The flag is
    // set after the close, so whoever sees hung_up() true finds the port already closed.
    master_fd_ = -1;
    hung_up_ = true;
}

void PrinterSimulator::reply(std::uint8_t type, const QByteArray& data) {
    const Behaviour b = behaviour();
    // A missing, late, split or garbage-led reply may make the client start over, so the sequence
    // is told beforehand not to hold that against it.
    if (b.never_answer || silenced_ || b.reply_delay_ms > 0 || !b.garbage_before_reply.isEmpty() ||
        b.split_replies) {
        sequence_.disturb();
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
        // A time-out or an interrupted poll leaves both revents at zero, and the loop simply goes
        // round again.
        if (::poll(fds, 2, 200) < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents) {
            break;
        }
        // Input is looked at before the hang-up flag, so bytes sent just before the client closed
        // its end are still read.
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_fd_, chunk, sizeof chunk);
            if (n > 0) {
                // EIO is what Linux gives when nobody holds the far end open. It does not end the
                // thread, so another client can connect later.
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
    // Checked for each frame, because handling one may hang up; frames behind it are then left
    // alone.
    while (!inbuf_.isEmpty() && master_fd_ >= 0 && !stopping_) {
        // A lone 0x55 at the end of the buffer passes this test and waits for its partner in a
        // later read.
        if (at(0) != 0x55 || (inbuf_.size() >= 2 && at(1) != 0x55)) {
            stray_.append(inbuf_[0]);
            inbuf_.remove(0, 1);
            continue;
        }
        if (inbuf_.size() < 4) {
            break;
        }
        // The fourth byte counts the data bytes only; the overhead covers the rest of the frame.
        const qsizetype length = at(3) + FRAME_OVERHEAD;
        if (inbuf_.size() < length) {
            break;
        }
        // The XOR runs over type, length and data. Type 0x21, length 0x01 and data 0x03 give 0x23.
        std::uint8_t checksum = 0;
        for (qsizetype i = 2; i < length - 3; ++i) {
            checksum ^= at(i);
        }
        if (at(length - 3) != checksum || at(length - 2) != 0xAA || at(length - 1) != 0xAA) {
            // Reports earlier stray bytes first, to keep the errors in order of arrival. Then only
            // one byte is dropped, so a good frame hidden inside the bad one's claimed length is
            // still found.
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
            // The lock ends with this block, since handle() takes the same mutex again.
            std::lock_guard lock(mutex_);
            received_.push_back({type, data, now_seconds() - started_});
        }
        handle(type, data);
    }
    flush_stray();
}

// Checks report but do not block: a request with bad data or out of order is noted as a protocol
// error and still goes on to the answers below.
void PrinterSimulator::handle(std::uint8_t type, const QByteArray& data) {
    if (type == code::IMAGE_ROW) {
        handle_row(data);
        return;
    }
    log(QStringLiteral("recv %1 %2").arg(thermlink::request_name(type), hex(data)));
    if (const auto refused = refused_data(type, data)) {
        protocol_error(*refused);
    }
    for (const QString& broken : sequence_.follow(type)) {
        protocol_error(broken);
    }

    const Behaviour b = behaviour();
    // Tested before the not-supported case, so the error frame wins when both settings match.
    if (applies(b.error_reply_to, type)) {
        sequence_.drop(); // the printer drops the job
        reply(ERROR_REPLY, QByteArray(1, '\x01'));
        return;
    }
    if (applies(b.not_supported_reply_to, type)) {
        sequence_.drop();
        reply(NOT_SUPPORTED_REPLY, QByteArray(1, '\0'));
        return;
    }

    // Empty data reads as 0, which the label type and density ranges below refuse.
    const int arg = data.isEmpty() ? 0 : std::uint8_t(data[0]);
    const QByteArray yes(1, '\x01');
    const QByteArray no(1, '\0');
    const std::uint8_t reply_type = reply_type_of(type);
    switch (type) {
    case code::GET_INFO:
        // The reply code is the request's argument plus 0x40, so 0x08 is answered as 0x48. The
        // limit keeps the sum in one byte: 0xBF gives 0xFF. Anything else gets no answer.
        if (!data.isEmpty() && arg < 0xC0) {
            reply(std::uint8_t(0x40 + arg), info_value(arg, density_, label_type_));
        }
        return;
    case code::GET_RFID:
        reply(reply_type, tag_record());
        return;
    case code::HEARTBEAT: {
        const QByteArray beat = heartbeat_data(b.lid_open, b.battery, b.paper_out);
        if (b.garble_heartbeat) {
            QByteArray frame = frame_of(reply_type, beat);
            // Inverting all bits guarantees a mismatch, whatever the right value was: 0x23 becomes
            // 0xDC.
            frame[frame.size() - 3] = char(~frame[frame.size() - 3]); // the checksum
            sequence_.disturb();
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
            sequence_.drop(); // the printer will not start with the lid open or no paper
            log(QStringLiteral("refusing to print: %1")
                    .arg(b.lid_open ? QStringLiteral("lid open") : QStringLiteral("no paper")));
            reply(ERROR_REPLY, QByteArray(1, '\x01'));
            return;
        }
        // Refilled at each accepted start, which makes the count apply per print.
        end_print_false_left_ = b.end_print_false_count;
        reply(reply_type, yes);
        return;
    case code::START_PAGE_PRINT:
        // Drops the previous page, so rows count as outside a page until SET_DIMENSION creates a
        // new one.
        page_.reset();
        page_rows_received_ = 0;
        reply(reply_type, yes);
        return;
    case code::SET_DIMENSION:
        if (data.size() == 4) {
            // Two big-endian numbers, rows first: 00 F0 01 80 means 240 rows of 384 dots. Page
            // takes them the other way round, width first.
            const int rows = (std::uint8_t(data[0]) << 8) | std::uint8_t(data[1]);
            const int dots = (std::uint8_t(data[2]) << 8) | std::uint8_t(data[3]);
            page_.emplace(dots, rows);
            page_rows_received_ = 0;
            reply(reply_type, yes);
        } else {
            reply(reply_type, no);
        }
        return;
    case code::END_PAGE_PRINT:
        if (page_ && page_rows_received_ != page_->bitmap().height) {
            protocol_error(QStringLiteral("the page ended after %1 of its %2 rows")
                               .arg(page_rows_received_)
                               .arg(page_->bitmap().height));
        }
        // Done before the answer, so a client that has its reply can already see the label through
        // the getters. A page short of rows is finished too.
        finish_page();
        reply(reply_type, yes);
        return;
    case code::END_PRINT:
        // With a count of 2, the first two END_PRINT requests get no and the third gets yes.
        if (end_print_false_left_ > 0) {
            --end_print_false_left_;
            reply(reply_type, no);
        } else {
            sequence_.end_print_answered();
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
    // Reached only by codes that have no case above.
    reply(NOT_SUPPORTED_REPLY, QByteArray(1, '\0'));
}

void PrinterSimulator::handle_row(const QByteArray& data) {
    const Behaviour b = behaviour();
    if (!page_ || !sequence_.taking_rows()) {
        protocol_error(QStringLiteral("an image row outside a page: %1").arg(hex(data.left(8))));
    } else {
        for (const QString& wrong : page_->take_row(data, page_rows_received_)) {
            protocol_error(wrong);
        }
    }
    // Counts refused rows too, so the limits below go by frames received. With a limit of 10, the
    // tenth row sets it off; a hang-up takes precedence over silence.
    ++page_rows_received_;
    if (b.hang_up_after_rows >= 0 && page_rows_received_ >= b.hang_up_after_rows) {
        hang_up();
    } else if (b.silent_after_rows >= 0 && page_rows_received_ >= b.silent_after_rows &&
               !silenced_) {
        log(QStringLiteral("going silent after %1 rows").arg(page_rows_received_));
        // Nothing clears this again, so the silence lasts for the simulator's lifetime.
        silenced_ = true;
    }
}

void PrinterSimulator::finish_page() {
    if (!page_) {
        log(QStringLiteral("end of a page that has no dimension"));
        return;
    }
    const LabelBitmap& label = page_->bitmap();
    const int missing = page_->missing_rows();
    std::unique_lock lock(mutex_);
    // The number can be used after unlocking because only this thread changes the count. Writing
    // the picture and logging then hold up no getter.
    const int number = labels_printed_ + 1;
    lock.unlock();
    QString failed;
    const QString png = pictures_.write(label, number, failed);
    // A failed write is only logged; the label still counts as printed.
    if (!failed.isEmpty()) {
        log(QStringLiteral("could not write %1").arg(failed));
    }
    log(QStringLiteral("label %1 printed: %2 x %3 dots, %4 rows received, %5 missing%6")
            .arg(number)
            .arg(label.width)
            .arg(label.height)
            .arg(page_rows_received_)
            .arg(missing)
            .arg(png.isEmpty() ? QString() : QStringLiteral(" -> ") + png));
    lock.lock();
    labels_printed_ = number;
    // Changes the live settings, not a copy, so the next START_PRINT sees it. With 2 labels on the
    // roll, the second still prints and the following start is refused.
    if (behaviour_.labels_on_roll >= 0 && number >= behaviour_.labels_on_roll) {
        behaviour_.paper_out = true; // the roll is used up
    }
    last_label_ = label;
    last_png_path_ = png;
    last_missing_rows_ = missing;
}

} // namespace tw::printersim
