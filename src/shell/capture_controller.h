#pragma once

#include "capture/bp_registry.h"
#include "capture/capture_chain.h"
#include "platform/platform.h"
#include "shell/hand_off.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTimer;

namespace tw {

class GuiThreadScreen;
class QuickDOBPopup;

// The hotkey's presses from key to popup. A press is queued from the listener thread with the
// Best Practice record read at that moment; the GUI thread captures the queued presses one at
// a time, the capture chain (its window-field walk and OCR are slow) on a worker thread, and
// opens a popup with what each found. Screenshots are the one step that must be taken on the
// GUI thread: the worker asks for them there and waits. The controller keeps the popups it
// opened, so that a newer capture marks the older ones and a press over Tagwright itself
// brings the newest forward.
class CaptureController : public QObject {
    Q_OBJECT

public:
    // A capture still running after this long is announced (slow()).
    static constexpr int SLOW_AFTER_MS = 300;

    // What the controller asks of the program's windows, on the GUI thread.
    struct Windows {
        // Whether a press's window is one of Tagwright's own (no capture then).
        std::function<bool(platform::WindowHandle window)> is_own;
        // A new quick-label popup with the captured name (may be empty) and window title.
        std::function<QuickDOBPopup*(const QString& name, const QString& title)> open_popup;
        // Brings the main window forward, for a press over Tagwright while no popup is open.
        std::function<void()> raise_main;
    };

    // `platform` must outlive the controller.
    CaptureController(const platform::Platform& platform, Windows windows,
                      QObject* parent = nullptr);
    // Stops as stop() does.
    ~CaptureController() override;

    // A hotkey press over `window` whose title read `title`; from any thread, returning at
    // once. A press over the same window with the same title as the newest one still queued
    // or being captured (a held key) is merged into it; any other is captured after those
    // before it.
    void press(const QString& title, platform::WindowHandle window);
    // A capture runs.
    bool busy() const { return worker_ != nullptr; }
    // Drops the presses queued and the capture running (its worker is waited for): nothing
    // more opens. Presses made afterwards are ignored.
    void stop();

signals:
    // The capture has run SLOW_AFTER_MS and is still reading.
    void slow();
    // A capture has ended: its popup opens right after, unless the chain failed.
    void capture_ended();

private:
    struct Press {
        QString title;
        platform::WindowHandle window = 0;
        std::optional<capture::BpCurrentPatient> registry_at_press;
    };

    // On the GUI thread: the press joins those waiting and the first waiting starts.
    void queue(Press press);
    // Starts the capture of the first press waiting, unless one runs.
    void start_next();
    // Runs the capture chain over a press's window on the worker.
    void start(const Press& press);
    void ended();
    void show_capture(const capture::CaptureResult& found);
    // Drops the oldest press of the merge list once its capture is done.
    void press_done();
    // Raises the newest popup still open, or else the main window.
    void bring_forward();

    platform::Platform platform_; // the screen replaced by one that grabs on the GUI thread
    Windows windows_;
    std::shared_ptr<GuiThreadScreen> screen_;
    HandOff* hand_off_; // a child
    QTimer* slow_timer_;
    std::unique_ptr<QThread> worker_;
    // The presses queued or being captured, oldest first, as their window and title: a press
    // like the newest of them is merged into it. Shared with the listener thread.
    std::mutex pressed_mutex_;
    std::deque<std::pair<platform::WindowHandle, QString>> pressed_;
    bool stopped_ = false; // under pressed_mutex_
    // Presses handed to the GUI thread and not yet captured, in order.
    std::deque<Press> waiting_;
    QString captured_at_; // hh:mm:ss of the press being captured
    // The popups opened by captures, oldest first (closed ones are dropped).
    std::vector<QPointer<QuickDOBPopup>> popups_;
};

} // namespace tw
