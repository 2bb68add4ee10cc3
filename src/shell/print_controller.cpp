/*
 * Runs one print job at a time: it prepares the job in the caller, sends it on a worker thread and
 * posts every event back through hand_off_. busy_ stays set from start() until the outcome has
 * been reported and the worker has ended, in whichever order; then idle goes out and a waiting
 * print may start.
 */
#include "shell/print_controller.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace tw {

PrintController::PrintController(Settings& settings, platform::Platform& platform, QObject* parent)
    : QObject(parent), settings_(settings), platform_(platform), hand_off_(new HandOff(this)) {}

// The worker uses this object, so it must end before the members go; cancelling first shortens the
// wait.
PrintController::~PrintController() {
    cancel_ = true;
    join_worker();
}

void PrintController::join_worker() {
    if (worker_) {
        worker_->wait();
        worker_.reset();
    }
}

// False means only that a job is running. A request that fails in preparation still returns true,
// and its failure arrives through finished.
bool PrintController::start(const PrintRequest& request) {
    if (busy_) {
        return false;
    }
    busy_ = true;
    reported_ = false;
    cancel_ = false;
    printer_state_from_job_ = false;
    PrintOutcome failure;
    std::optional<PreparedJob> job = prepare_print_job(request, settings_, platform_,
                                                       last_print_ts_, WAKE_AFTER_IDLE_S, failure);
    if (!job) {
        // Reported from the event loop, as a job that ran would be.
        worker_done_ = true;
        hand_off_->post([this, request, failure] { report(request, failure); });
        return true;
    }
    worker_done_ = false;
    // A QThread, not a bare thread: the serial port wants an event dispatcher on its thread.
    worker_.reset(QThread::create([this, request, job = std::move(*job)] {
        // These callbacks run on the worker, so they post copies of their values and leave the
        // controller's state alone.
        PrintProgress progress;
        const int copies = job.copies;
        progress.starting = [this, copies](int copy) {
            hand_off_->post([this, copy, copies] { emit copy_starting(copy, copies); });
        };
        progress.printed = [this, request](int copy) {
            hand_off_->post([this, request, copy] {
                ++labels_printed_;
                emit label_printed(request, copy);
            });
        };
        progress.heartbeat = [this](const thermlink::HeartbeatRecord& beat) {
            hand_off_->post([this, beat] {
                printer_state_ = beat;
                printer_state_at_ = platform_.clock->local_now();
                printer_state_from_job_ = true;
                emit heartbeat_read(beat);
            });
        };
        // The success is reported before the printer's state after the last label is read.
        progress.all_printed = [this, request, &job] {
            PrintOutcome done;
            done.labels_printed = job.copies;
            hand_off_->post([this, request, done] { report(request, done); });
        };
        // Answered on the worker itself, as the job needs the reply at once.
        progress.cancelled = [this] {
            return cancel_.load();
        };
        PrintOutcome outcome = send_print_job(job, progress);
        hand_off_->post([this, request, outcome = std::move(outcome)] {
            if (outcome.printed()) {
                // Reported at all_printed; only the port it printed on was not known then.
                settle_print_job(outcome, settings_, *platform_.clock, last_print_ts_);
            } else {
                report(request, outcome);
            }
            worker_ended();
        });
    }));
    worker_->start();
    return true;
}

void PrintController::cancel() {
    cancel_ = true;
}

void PrintController::wait() {
    // Joining first means the worker can post nothing more once the drain begins.
    join_worker();
    hand_off_->drain();
}

void PrintController::report(const PrintRequest& request, const PrintOutcome& outcome) {
    // A slot on finished may run an event loop of its own, as a message box does, and
    // worker_ended() may arrive inside it. The flag holds back idle until the slots have returned.
    reporting_ = true;
    reported_ = true;
    if (!outcome.printed()) {
        settle_print_job(outcome, settings_, *platform_.clock, last_print_ts_);
    }
    emit finished(request, outcome);
    reporting_ = false;
    end_if_done();
}

void PrintController::worker_ended() {
    join_worker(); // it has posted its last event and is returning
    worker_done_ = true;
    end_if_done();
}

// Called from both report() and worker_ended(); whichever comes last gets past the check.
void PrintController::end_if_done() {
    if (!busy_ || reporting_ || !worker_done_) {
        return;
    }
    busy_ = false;
    emit idle();
    // The first print still waiting goes now.
    while (!busy_ && !waiting_.empty()) {
        const std::function<bool()> next = std::move(waiting_.front());
        // Removed before it is called, so that it can queue itself again. If it returns false, the
        // next one gets its turn.
        waiting_.pop_front();
        if (next()) {
            return;
        }
    }
}

void PrintController::when_free(std::function<bool()> print) {
    waiting_.push_back(std::move(print));
}

} // namespace tw
