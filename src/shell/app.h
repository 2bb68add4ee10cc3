#pragma once

#include "capture/bp_registry.h"
#include "platform/platform.h"
#include "shell/capture_controller.h"
#include "shell/label_preview.h"
#include "shell/print_controller.h"
#include "shell/print_job.h"
#include "shell/quick_dob_popup.h"
#include "shell/style.h"
#include "storage/audit_log.h"
#include "storage/settings.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;
class QTimer;
class QWidget;

namespace tw::capture {
class F12Hotkey;
}

namespace tw {

class MainWindow;

// The composition root: answers the main window's requests and shows the program's state in
// it, owns the settings, the audit log, the print counter and the hotkey listener, and wires the
// print and capture controllers to the windows. The print job runs beside the GUI in
// PrintController, the capture chain in CaptureController; App hands them their requests and shows
// what they report.
class App {
public:
    App(MainWindow* window, platform::Platform platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running settings, as the next print and preview read them.
    Settings& settings() { return settings_; }
    // Labels printed since the start.
    int print_count() const { return print_count_; }
    // A print job runs (or its failure is being reported); requests meanwhile are refused,
    // a popup's waits.
    bool printing() const { return print_->busy(); }
    // Wall-clock seconds of the last successful print; 0 before the first.
    double last_print_ts() const { return print_->last_print_ts(); }
    // Whether a hotkey listener was started.
    bool hotkey_listening() const { return hotkey_ != nullptr; }
    // Why the listener could not start or register its key; empty without one or while it works.
    QString hotkey_error() const;
    platform::Platform& platform() { return platform_; }

    // One print of `copies` labels from request to reported outcome; never fails towards the
    // caller.
    void print_label(const QString& name, const QString& dob,
                     const QString& source = QStringLiteral("manual"),
                     const QString& notes = QString(), int copies = 1);
    // Opens a quick-label popup over the main window whose Print prints with the source
    // "hotkey". The popup belongs to the main window and closes itself.
    QuickDOBPopup* open_quick_popup(const QString& name, const QString& title);
    // Takes a record saved in the settings window into the running program.
    void apply_settings(const Settings& new_settings);
    // Stops the listener and starts one for the hotkey setting now.
    void restart_hotkey();
    // The main window's close request: while a label prints, asks whether to stop after it
    // and quit (false: the window stays); then stops the listener, keeps the audit rows still
    // waiting and closes every window.
    bool close_requested();

private:
    // How long Printed stays before Ready.
    static constexpr int READY_AFTER_MS = 3000;

    // The capability strip: imaging, serial, printer protocol, the configured hotkey, Best
    // Practice's registry value, each with [OK], [-] or [X]; its long form is the tooltip.
    void show_capabilities();
    void set_status(const QString& text, const QString& detail = QString(),
                    const QString& color = style::READY_FG, const QString& bg = style::READY_BG);
    void show_help();
    void open_settings();
    void open_audit();
    // The main window's Print Label: checks the form, then prints it.
    void print_form();
    void test_print();
    // Asks over `parent` whether to print a date of birth that cannot be a real past date;
    // true when it is one or the user answered Yes.
    bool confirm_dob(QWidget* parent, const QString& dob);
    // The label a print of these fields would send, as a preview shows it.
    PreviewRenderer preview_renderer();

    // Starts the hotkey listener where the system has one. Whether the key was registered
    // arrives later, from the listener thread, and is shown by show_hotkey_state.
    void start_hotkey();
    // Shows the hotkey's state: `problem` empty when the key is registered, else what the
    // banner's detail line says in place of the hotkey prompt; the strip's hotkey item then
    // is not [OK].
    void show_hotkey_state(const QString& problem);
    // The listener's callback, on the listener thread: reads Best Practice's open record for
    // this press and queues the capture to the GUI thread, returning at once. A press over the
    // same window with the same title as the last press still queued or being captured (a
    // held key) is merged into it; a press over another window is captured after it. Touches
    // no widget and nothing App changes but the pending presses, under their lock.
    void on_hotkey_press(const QString& title, platform::WindowHandle hwnd = 0);
    // One capture: the capture chain beside the GUI, then the popup with what it found
    // (show_capture); popups of earlier captures still open are marked older. A press over
    // one of Tagwright's own windows captures nothing and brings the newest popup (or the main
    // form) forward.
    void queue_capture(const QString& title, platform::WindowHandle hwnd = 0,
                       const std::optional<capture::BpCurrentPatient>& registry_at_press = {});

    // Appends an audit row and shows in the banner whether rows are waiting.
    void record_audit(const QString& name, const QString& dob, const QString& source, bool success,
                      const QString& error = QString());
    // Writes the waiting audit rows if it can and updates the banner's warning.
    void retry_audit();
    // Shows the audit log's warning in the banner while rows wait, and retries them on a timer.
    void show_audit_warning();

    // Wires the main window's requests and puts up its first state.
    void connect_window();
    // Whether the window is one of Tagwright's own: the main window or one opened over it.
    bool is_own_window(platform::WindowHandle hwnd) const;
    // Raises the newest open popup, or the main window with the focus in its name field.
    void bring_forward();
    QString ready_detail() const;
    void report_failure(const QString& name, const QString& dob, const QString& source,
                        const PrintOutcome& outcome, int copies);
    // The banner's answer to a job's end: Printed, cancelled or failed.
    void print_finished(const PrintRequest& request, const PrintOutcome& outcome);
    // The job has ended: the print buttons come back and the first popup waiting prints.
    void print_idle();
    // The popup of a capture that ended, and the banner as it was before "Reading the
    // window...".
    void show_capture(const capture::CaptureResult& found);
    void capture_ended();
    // Starts the capture of the first press waiting, unless one runs.
    void start_next_capture();
    // Keeps the heartbeat as the printer's state and shows it with the time it was read.
    void show_printer_state(const thermlink::HeartbeatRecord& beat);
    // The printer-state line again: its date appears once it is not from today.
    void refresh_printer_state();

    MainWindow* window_;
    Settings settings_;
    int print_count_ = 0;
    std::unique_ptr<capture::F12Hotkey> hotkey_;
    // The audit writer: rows the log refuses wait in its side file and are retried until they
    // are in the log.
    AuditLog audit_;
    // Why the hotkey does not work, in the user's words; empty while it does (or may).
    QString hotkey_problem_;

    platform::Platform platform_;
    // Receives the presses queued by on_hotkey_press; set before the first listener starts and
    // never changed, so the listener thread may read it. Destroyed with App, which drops presses
    // still queued.
    std::unique_ptr<QObject> f12_receiver_;
    // The presses queued or being captured, oldest first, each as its window and title; a
    // press like the newest of them is merged into it. Shared with the listener thread.
    struct PendingPress {
        platform::WindowHandle hwnd = 0;
        QString title;
    };
    std::mutex f12_pending_mutex_;
    std::deque<PendingPress> f12_pending_;
    // Drops the oldest pending press once its capture is done.
    void press_done();
    // The quick-label popups opened by captures, oldest first (closed ones are dropped).
    std::vector<QPointer<QuickDOBPopup>> popups_;
    // Retries the waiting audit rows while there are any.
    QTimer* audit_retry_timer_ = nullptr;
    // The one print job at a time; owned by the main window's object tree.
    PrintController* print_ = nullptr;
    // Puts up Ready 3 s after a success; any later state of the banner stops it.
    QTimer* ready_timer_ = nullptr;
    // Redraws the printer-state line now and then, so that its date shows from midnight on.
    QTimer* printer_state_timer_ = nullptr;
    // The printer's state from the last heartbeat it answered and when it was read; none
    // before the first.
    std::optional<thermlink::HeartbeatRecord> printer_state_;
    platform::LocalTime printer_state_at_;
    // The state was read during the job now running or last ended.
    bool printer_state_from_job_ = false;
    // Popups whose Print waits for the running job, oldest first: each prints its request
    // and gives true, or gives false when its popup has closed meanwhile.
    std::vector<std::function<bool()>> waiting_prints_;
    // The capture running beside the GUI; owned by the main window's object tree.
    CaptureController* capture_ = nullptr;
    QString captured_at_; // hh:mm:ss of the press being captured
    // What the banner showed; kept while "Reading the window..." stands in for it.
    struct Banner {
        QString text, detail, color, bg;
    };
    Banner banner_;
    std::optional<Banner> before_reading_;
    int ready_left_ms_ = -1; // of a Ready timer stopped by "Reading the window..."
    // Presses handed to the GUI thread and not yet captured, in order: one capture runs at a
    // time.
    struct WaitingCapture {
        QString title;
        platform::WindowHandle hwnd = 0;
        std::optional<capture::BpCurrentPatient> registry_at_press;
    };
    std::vector<WaitingCapture> captures_waiting_;
    // Why settings_.json was not used at start; shown with the audit_ warnings until Settings
    // are saved.
    QString settings_notice_;
};

} // namespace tw
