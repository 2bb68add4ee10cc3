#pragma once

#include "capture/bp_registry.h"
#include "capture/capture_chain.h"
#include "platform/platform.h"
#include "shell/hand_off.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>
#include <optional>

class QTimer;

namespace tw {

class GuiThreadScreen;

// One capture at a time, beside the GUI: the capture chain (its window-field walk and OCR are
// slow) runs on a worker thread, and what it found comes back to the GUI thread. Screenshots
// are the one step that must be taken on the GUI thread: the worker asks for them there and
// waits.
class CaptureController : public QObject {
    Q_OBJECT

public:
    // A capture still running after this long is announced (slow()).
    static constexpr int SLOW_AFTER_MS = 300;

    // `platform` must outlive the controller.
    explicit CaptureController(const platform::Platform& platform, QObject* parent = nullptr);
    // Gives up a screenshot the worker waits for and waits for the worker.
    ~CaptureController() override;

    bool busy() const { return worker_ != nullptr; }
    // Runs the capture chain over a press's window; false, doing nothing, while one runs.
    bool start(const QString& title, platform::WindowHandle window,
               const std::optional<capture::BpCurrentPatient>& registry_at_press);
    // Stops waiting for the capture: its result, when it comes, is dropped; the worker is
    // waited for.
    void abandon();

signals:
    // The capture has run SLOW_AFTER_MS and is still reading.
    void slow();
    // What the chain found.
    void captured(const tw::capture::CaptureResult& found);
    // The chain failed as a whole (its title parse): the error text.
    void failed(const QString& error);

private:
    void ended();

    platform::Platform platform_; // the screen replaced by one that grabs on the GUI thread
    std::shared_ptr<GuiThreadScreen> screen_;
    HandOff* hand_off_; // a child
    QTimer* slow_timer_;
    std::unique_ptr<QThread> worker_;
};

} // namespace tw
