#include "shell/capture_controller.h"

#include "common/errors.h"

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

CaptureController::CaptureController(const platform::Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform), hand_off_(new HandOff(this)),
      slow_timer_(new QTimer(this)) {
    screen_ = std::make_shared<GuiThreadScreen>(platform.screen, hand_off_);
    if (platform.screen) {
        platform_.screen = screen_;
    }
    slow_timer_->setSingleShot(true);
    slow_timer_->setInterval(SLOW_AFTER_MS);
    connect(slow_timer_, &QTimer::timeout, this, [this] {
        if (busy()) {
            emit slow();
        }
    });
}

CaptureController::~CaptureController() {
    abandon();
}

bool CaptureController::start(const QString& title, platform::WindowHandle window,
                              const std::optional<capture::BpCurrentPatient>& registry_at_press) {
    if (worker_) {
        return false;
    }
    screen_->reset();
    worker_.reset(QThread::create([this, title, window, registry_at_press] {
        try {
            capture::CaptureResult found =
                capture::run_capture_chain(platform_, title, window, registry_at_press);
            hand_off_->post([this, found = std::move(found)] {
                if (!worker_) {
                    return; // abandoned
                }
                ended();
                emit captured(found);
            });
        } catch (...) {
            hand_off_->post([this, error = current_error_text()] {
                if (!worker_) {
                    return; // abandoned
                }
                ended();
                emit failed(error);
            });
        }
    }));
    worker_->start();
    slow_timer_->start();
    return true;
}

void CaptureController::abandon() {
    slow_timer_->stop();
    if (!worker_) {
        return;
    }
    screen_->give_up();
    worker_->wait();
    worker_.reset();
}

void CaptureController::ended() {
    slow_timer_->stop();
    if (worker_) {
        worker_->wait(); // it has posted its result and is returning
        worker_.reset();
    }
}

} // namespace tw
