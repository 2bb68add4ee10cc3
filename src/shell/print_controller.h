#pragma once

#include "platform/platform.h"
#include "shell/hand_off.h"
#include "shell/print_job.h"
#include "storage/settings.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tw {

// One print job at a time, beside the GUI. The label is made and the ports chosen on the GUI
// thread; a worker thread opens the port, wakes the printer, sends the copies and reads the
// heartbeats, and hands every step back to the GUI thread through a HandOff, where the
// signals are emitted.
class PrintController : public QObject {
    Q_OBJECT

public:
    // The printer is woken when the last success is more than this many seconds ago.
    static constexpr int WAKE_AFTER_IDLE_S = 1800;

    // `settings` and `platform` must outlive the controller; both are used on the GUI thread
    // only.
    PrintController(Settings& settings, platform::Platform& platform, QObject* parent = nullptr);
    // Stops the job after its current label and waits for it.
    ~PrintController() override;

    // From start() until the job has ended and its finished() handlers have returned.
    bool busy() const { return busy_; }
    // From start() until the job's outcome is reported: labels may still come out. After a
    // success the job may still read the printer's state for a moment, busy but done.
    bool labels_pending() const { return busy_ && !reported_; }
    // Starts the job; false, doing nothing, while another runs.
    bool start(const PrintRequest& request);
    // Stops the running job after its current label (or during the wake-up); the labels not
    // printed end in an outcome with `cancelled` set.
    void cancel();
    // Blocks until the running job has ended, handling what it reported on the way (its
    // audit rows must not be lost when the program closes).
    void wait();

    // Wall-clock seconds of the last success; 0 before the first.
    double last_print_ts() const { return last_print_ts_; }
    // Labels printed since the start.
    int labels_printed() const { return labels_printed_; }

    // `print` runs once the printer is free: the waiting ones in order after the running job's
    // idle(), until one of them starts a job (gives true). A waiting print whose request has
    // gone meanwhile gives false.
    void when_free(std::function<bool()> print);
    // The prints waiting for the printer are dropped.
    void drop_waiting() { waiting_.clear(); }

    // The printer's state from the last heartbeat it answered, and when it was read; none
    // before the first.
    const std::optional<thermlink::HeartbeatRecord>& printer_state() const {
        return printer_state_;
    }
    platform::LocalTime printer_state_at() const { return printer_state_at_; }
    // The state was read during the job now running or last ended.
    bool printer_state_from_job() const { return printer_state_from_job_; }

signals:
    void copy_starting(int copy, int copies);
    void label_printed(const tw::PrintRequest& request, int copy);
    // A heartbeat was read: printer_state() holds it.
    void heartbeat_read(const tw::thermlink::HeartbeatRecord& beat);
    // Every copy printed, or the job failed or was cancelled. After a success the worker may
    // still read the printer's state; busy() stays true until idle().
    void finished(const tw::PrintRequest& request, const tw::PrintOutcome& outcome);
    // The job has ended: the next may start. The prints waiting for the printer start after
    // this signal's handlers.
    void idle();

private:
    void worker_ended();
    void report(const PrintRequest& request, const PrintOutcome& outcome);
    void end_if_done();
    void join_worker();

    Settings& settings_;
    platform::Platform& platform_;
    double last_print_ts_ = 0.0;
    int labels_printed_ = 0;
    std::deque<std::function<bool()>> waiting_;
    std::optional<thermlink::HeartbeatRecord> printer_state_;
    platform::LocalTime printer_state_at_;
    bool printer_state_from_job_ = false;
    bool busy_ = false;
    bool reporting_ = false;  // finished() handlers are running
    bool reported_ = false;   // the running job's outcome has been reported
    bool worker_done_ = true; // no worker, or it has ended and been joined
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> cancel_{false};
    HandOff* hand_off_; // a child
};

} // namespace tw
