/*
 * Turns hotkey presses into popups, one capture at a time. press() may run on another thread: it
 * notes the press in pressed_ for merging and queues it to the GUI thread, where start_next()
 * takes it from waiting_ and start() runs the chain on a worker. The worker posts its result back
 * through the hand-off; there ended() clears the worker before the popup opens and the next press
 * starts. A non-null worker_ marks a capture as running. pressed_ and stopped_ are guarded by
 * pressed_mutex_, while waiting_, popups_ and worker_ are used on the GUI thread without a lock.
 */
#include "shell/capture_controller.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "shell/quick_dob_popup.h"

#include <QMetaObject>
#include <QTime>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace tw {

// The screen seam for the capture worker: a grab asked from the worker is taken on the GUI
// thread (Qt's screen grab works there only) while the worker waits; given up, it answers
// with no picture at once.
class GuiThreadScreen : public platform::ScreenCapture,
                        public std::enable_shared_from_this<GuiThreadScreen> {
public:
    GuiThreadScreen(std::shared_ptr<platform::ScreenCapture> inner, HandOff* hand_off)
        : inner_(std::move(inner)), hand_off_(hand_off) {}

    bool available() override { return inner_ && inner_->available(); }

    QImage grab(const std::optional<platform::WindowRect>& box) override {
        struct Answer {
            bool ready = false;
            QImage image;
            std::string error;
        };
        // Shared by both sides, since a grab given up returns while the posted call may still be
        // to come; that call then writes to an answer nobody reads.
        auto answer = std::make_shared<Answer>();
        hand_off_->post([self = shared_from_this(), box, answer] {
            QImage image;
            std::string error;
            try {
                image = self->inner_->grab(box);
            } catch (const std::exception& e) {
                error = e.what();
            }
            std::lock_guard lock(self->mutex_);
            answer->image = std::move(image);
            answer->error = std::move(error);
            answer->ready = true;
            self->changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        // Both flags change under mutex_, so a wake-up cannot be missed. A picture that is ready
        // wins over giving up.
        changed_.wait(lock, [&] { return answer->ready || given_up_; });
        if (!answer->ready) {
            throw std::runtime_error("the program is closing");
        }
        if (!answer->error.empty()) {
            throw std::runtime_error(answer->error);
        }
        return answer->image;
    }

    // From the GUI thread: a grab waited for, or asked from now on, gives up.
    void give_up() {
        std::lock_guard lock(mutex_);
        given_up_ = true;
        changed_.notify_all();
    }

    void reset() {
        std::lock_guard lock(mutex_);
        given_up_ = false;
    }

private:
    std::shared_ptr<platform::ScreenCapture> inner_;
    HandOff* hand_off_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool given_up_ = false;
};

CaptureController::CaptureController(const platform::Platform& platform, Windows windows,
                                     QObject* parent)
    : QObject(parent), platform_(platform), windows_(std::move(windows)),
      hand_off_(new HandOff(this)), slow_timer_(new QTimer(this)) {
    screen_ = std::make_shared<GuiThreadScreen>(platform.screen, hand_off_);
    // Without a screen platform_.screen stays null, so the chain is not handed a wrapper with
    // nothing behind it.
    if (platform.screen) {
        platform_.screen = screen_;
    }
    slow_timer_->setSingleShot(true);
    // A capture that ends after 200 ms stops the timer before it fires; one that takes 900 ms is
    // announced once, at about 300 ms.
    slow_timer_->setInterval(SLOW_AFTER_MS);
    connect(slow_timer_, &QTimer::timeout, this, [this] {
        if (busy()) {
            emit slow();
        }
    });
}

CaptureController::~CaptureController() {
    // The worker uses members of this object, so it must have finished before they are destroyed.
    stop();
}

void CaptureController::press(const QString& title, platform::WindowHandle window) {
    {
        std::lock_guard lock(pressed_mutex_);
        if (stopped_) {
            return;
        }
        // Only the newest entry is compared: with A and B noted, another B is dropped, but another
        // A is added as a third capture.
        if (!pressed_.empty() && pressed_.back().first == window &&
            pressed_.back().second == title) {
            return; // the same key still held over the same window, before its capture ran
        }
        pressed_.emplace_back(window, title);
    }
    // Read with the title and window of this press, so that a capture that waits behind
    // another cannot pair them with a record opened since.
    Press press{title, window, capture::read_registry_at_press(*platform_.registry)};
    // Queued, so presses run in order, each when the GUI thread is next in an event loop.
    QMetaObject::invokeMethod(
        this, [this, press = std::move(press)] { queue(press); }, Qt::QueuedConnection);
}

void CaptureController::queue(Press press) {
    {
        std::lock_guard lock(pressed_mutex_);
        if (stopped_) {
            return;
        }
    }
    waiting_.push_back(std::move(press));
    start_next();
}

void CaptureController::start_next() {
    while (!busy() && !waiting_.empty()) {
        const Press press = waiting_.front();
        waiting_.pop_front();
        std::erase_if(popups_, [](const QPointer<QuickDOBPopup>& p) { return p.isNull(); });
        try {
            if (press.window != 0 && windows_.is_own(press.window)) {
                diag::line("[F12] A Tagwright window is in front: nothing captured");
                bring_forward();
                press_done();
                continue;
            }
            const platform::LocalTime now = platform_.clock->local_now();
            captured_at_ =
                QTime(now.hour, now.minute, now.second).toString(QStringLiteral("HH:mm:ss"));
            start(press);
        } catch (...) {
            // This capture ends here; the program and the listener go on.
            diag::line(QStringLiteral("[F12] capture failed: ") + current_error_text());
            press_done();
        }
    }
}

void CaptureController::start(const Press& press) {
    screen_->reset();
    worker_.reset(QThread::create([this, press] {
        try {
            capture::CaptureResult found = capture::run_capture_chain(
                platform_, press.title, press.window, press.registry_at_press);
            hand_off_->post([this, found = std::move(found)] {
                // A result posted just before stop() can still arrive after it, and must open
                // nothing.
                if (!worker_) {
                    return; // stopped
                }
                ended();
                show_capture(found);
                start_next();
            });
        } catch (...) {
            // The text is taken here, while the exception is still being handled on this thread.
            // None may leave the thread function, as that would end the program.
            hand_off_->post([this, error = current_error_text()] {
                if (!worker_) {
                    return; // stopped
                }
                ended();
                diag::line(QStringLiteral("[F12] capture failed: ") + error);
                start_next();
            });
        }
    }));
    worker_->start();
    slow_timer_->start();
}

void CaptureController::stop() {
    {
        std::lock_guard lock(pressed_mutex_);
        stopped_ = true;
        pressed_.clear();
    }
    waiting_.clear();
    slow_timer_->stop();
    if (!worker_) {
        return;
    }
    // This comes before the wait: the worker may be waiting for a grab that this very thread would
    // have to take, and the two would block each other for good.
    screen_->give_up();
    worker_->wait();
    worker_.reset();
}

void CaptureController::ended() {
    slow_timer_->stop();
    worker_->wait(); // it has posted its result and is returning
    worker_.reset();
    press_done();
    emit capture_ended();
}

void CaptureController::show_capture(const capture::CaptureResult& found) {
    try {
        QuickDOBPopup* popup = windows_.open_popup(found.name.value_or(QString()), found.title);
        if (found.dob) {
            popup->set_dob(*found.dob);
        }
        popup->show_capture(found, captured_at_);
        // Closed popups go first, because their pointers are null. The new popup joins the list
        // only after the loop, so it is not marked older itself.
        std::erase_if(popups_, [](const QPointer<QuickDOBPopup>& p) { return p.isNull(); });
        for (const QPointer<QuickDOBPopup>& older : popups_) {
            older->mark_older();
        }
        popups_.push_back(popup);
    } catch (...) {
        diag::line(QStringLiteral("[F12] capture failed: ") + current_error_text());
    }
}

void CaptureController::press_done() {
    std::lock_guard lock(pressed_mutex_);
    // The front entry is taken to be the press just finished, which holds while presses are noted
    // and queued in the same order.
    if (!pressed_.empty()) {
        pressed_.pop_front();
    }
}

void CaptureController::bring_forward() {
    // Newest first, passing over popups closed since the list was last tidied.
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it) {
        if (*it) {
            (*it)->raise();
            (*it)->activateWindow();
            return;
        }
    }
    windows_.raise_main();
}

} // namespace tw
