#pragma once

#include "common/label_bitmap.h"
#include "printer-sim/sim_pages.h"
#include "printer-sim/sim_protocol.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A stand-in for the NIIMBOT B1 printer on a pseudo-terminal. It answers the printer's
// requests, assembles the rows of each print into a label (and a PNG file), and can be told
// to misbehave. It runs on a thread of its own, so a test can drive a real serial port
// against it from the same process without an event loop.
namespace tw::printersim {

// The near end of a new raw pseudo-terminal (no echo, no translation, 115200 baud) and the
// path of its far end, which a serial port opens. The caller closes `fd`. Throws
// std::runtime_error when none can be made.
struct RawPtyEnd {
    int fd = -1;
    QString path;
};
RawPtyEnd open_raw_pty(int extra_flags = 0);

inline constexpr int NO_REQUEST = -1;
inline constexpr int ANY_REQUEST = 0x100;

// How the printer misbehaves. The defaults make a well-behaved printer.
struct Behaviour {
    bool never_answer = false;               // reads and logs, answers nothing
    int error_reply_to = NO_REQUEST;         // this request code (or ANY_REQUEST) gets 0xDB
    int not_supported_reply_to = NO_REQUEST; // this request code (or ANY_REQUEST) gets 0x00
    QByteArray garbage_before_reply;         // written ahead of every reply frame
    bool split_replies = false;              // each reply in two writes with a pause between
    int split_pause_ms = 700;                // longer than the client's read time-out
    int end_print_false_count = 0;           // END_PRINT says false this many times per print
    int silent_after_rows = -1;              // stop answering after this many rows of a page
    int hang_up_after_rows = -1;             // close the port after this many rows of a page
    int reply_delay_ms = 0;                  // wait this long before every reply
    bool garble_heartbeat = false;           // heartbeat replies carry a wrong checksum
    // The printer's state, as its heartbeat reports it. An open lid or no paper also makes it
    // refuse START_PRINT with an error frame.
    int battery = 4;         // power level, 0 to 4 quarters
    bool lid_open = false;   // closing state 1
    bool paper_out = false;  // paper state 1
    int labels_on_roll = -1; // paper_out comes on once this many labels have printed
};

// One frame the printer received.
struct ReceivedFrame {
    std::uint8_t type = 0;
    QByteArray data;
    double at_seconds = 0; // since the simulator started
};

struct SimulatorConfig {
    Behaviour behaviour;
    QString png_dir;                         // where label-NNNN.png files go; empty: none written
    std::function<void(const QString&)> log; // one line per event; called on the simulator's thread
};

class PrinterSimulator {
public:
    // Opens the pseudo-terminal and starts answering. Throws std::runtime_error when no
    // pseudo-terminal can be had.
    explicit PrinterSimulator(SimulatorConfig config = {});
    // Stops the thread and closes the port.
    ~PrinterSimulator();
    PrinterSimulator(const PrinterSimulator&) = delete;
    PrinterSimulator& operator=(const PrinterSimulator&) = delete;

    // The device path a serial port opens, such as /dev/pts/3.
    QString port_path() const { return port_path_; }

    void set_behaviour(const Behaviour& behaviour);
    Behaviour behaviour() const;

    // Every frame received (image rows included), in order.
    std::vector<ReceivedFrame> received() const;
    // The types of the frames received other than image rows, in order.
    std::vector<std::uint8_t> request_types() const;
    // Forgets what was received.
    void clear_received();

    // The label of the last page that ended (END_PAGE_PRINT), its PNG, and how many.
    std::optional<LabelBitmap> last_label() const;
    QString last_png_path() const;
    int labels_printed() const;
    // Rows of the last finished page that never arrived.
    int last_label_missing_rows() const;

    // Everything the printer could not take, one line each: bytes outside any frame,
    // malformed frames, requests whose data a B1 would refuse, rows that break the page, and
    // steps out of the print sequence's order. Empty for a client that speaks the protocol
    // correctly. A sequence that the simulator itself broke off (an error or not-supported
    // reply, silence, garbage, a hang-up) may be started again without a complaint.
    std::vector<QString> protocol_errors() const;

    // True once the simulator has hung up (hang_up_after_rows).
    bool hung_up() const { return hung_up_; }

    // Stops answering and closes the port; safe to call more than once.
    void stop();

private:
    void run();
    void handle(std::uint8_t type, const QByteArray& data);
    void handle_row(const QByteArray& data);
    void finish_page();
    void reply(std::uint8_t type, const QByteArray& data);
    bool write_all(const QByteArray& bytes);
    bool nap(int ms);
    void hang_up();
    void log(const QString& line) const;
    void take_frames();
    void protocol_error(const QString& line);
    void flush_stray();

    SimulatorConfig config_;
    QString port_path_;
    int master_fd_ = -1;
    int wake_fds_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> hung_up_{false};
    double started_ = 0;

    mutable std::mutex mutex_; // guards everything below
    Behaviour behaviour_;
    std::vector<ReceivedFrame> received_;
    std::optional<LabelBitmap> last_label_;
    QString last_png_path_;
    int labels_printed_ = 0;
    int last_missing_rows_ = 0;
    std::vector<QString> protocol_errors_;

    // The printer's state; touched only by the simulator's thread.
    QByteArray inbuf_;
    bool silenced_ = false;
    int density_ = 3;
    int label_type_ = 1;
    int end_print_false_left_ = 0;
    std::optional<Page> page_;
    int page_rows_received_ = 0;
    LabelPictures pictures_;
    PrintSequence sequence_;
    QByteArray stray_; // bytes not taken as a frame, not yet reported
};

} // namespace tw::printersim
