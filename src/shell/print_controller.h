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

signals:
    void copy_starting(int copy, int copies);
    void label_printed(const tw::PrintRequest& request, int copy);
    void heartbeat_read(const tw::thermlink::HeartbeatRecord& beat);
    // Every copy printed, or the job failed or was cancelled. After a success the worker may
    // still read the printer's state; busy() stays true until idle().
    void finished(const tw::PrintRequest& request, const tw::PrintOutcome& outcome);
    // The job has ended: the next may start.
    void idle();

private:
    void worker_ended();
    void report(const PrintRequest& request, const PrintOutcome& outcome);
    void end_if_done();
    void join_worker();

    Settings& settings_;
    platform::Platform& platform_;
    double last_print_ts_ = 0.0;
    bool busy_ = false;
    bool reporting_ = false;  // finished() handlers are running
    bool reported_ = false;   // the running job's outcome has been reported
    bool worker_done_ = true; // no worker, or it has ended and been joined
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> cancel_{false};
    HandOff* hand_off_; // a child
};

} // namespace tw
