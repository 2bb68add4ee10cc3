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

class QFrame;
class QSpinBox;
class QObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace tw::capture {
class F12Hotkey;
}

namespace tw {

// The application controller: owns the settings, the print counter, the print controller
// and the hotkey listener, and builds the main window on `root`. The print job runs beside
// the GUI in PrintController; App hands it the request and shows its progress and outcome.
class App {
public:
    App(QWidget* root, platform::Platform platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Fields, in the order the constructor sets them.
    QWidget* root;
    Settings settings;
    int print_count = 0;
    std::unique_ptr<capture::F12Hotkey> f12;
    // The audit writer: rows the log refuses wait in its side file and are retried until they
    // are in the log.
    AuditLog audit;

    // Widgets other parts of the program reach.
    QLabel* count_label = nullptr;
    QFrame* status_frame = nullptr;
    QLabel* status_label = nullptr;
    QLabel* detail_label = nullptr;
    QLineEdit* name_var = nullptr;
    QLineEdit* dob_var = nullptr;
    QLineEdit* notes_var = nullptr;
    QSpinBox* copies_var = nullptr;
    QPushButton* cancel_button = nullptr; // shown while a job runs
    QLabel* capability_label = nullptr;
    QLabel* printer_label = nullptr;
    LabelPreview* label_preview = nullptr; // the form's label as it will print
    QLabel* audit_warning_label = nullptr;

    // A print job runs (or its failure is being reported); requests meanwhile are refused,
    // a popup's waits.
    bool printing() const { return print_->busy(); }
    // Wall-clock seconds of the last successful print; 0 before the first.
    double last_print_ts() const { return print_->last_print_ts(); }
    // Stops the running job after its current label.
    void cancel_print() { print_->cancel(); }

    // The capability strip: imaging, serial, printer protocol, the configured hotkey, Best
    // Practice's registry value, each with [OK], [-] or [X].
    // Puts the strip and its long form (the tooltip) on the window.
    void _show_capabilities();
    void _set_status(const QString& text, const QString& detail = QString(),
                     const QString& color = style::READY_FG, const QString& bg = style::READY_BG);
    void _show_help();

    // Button actions.
    void _on_print_clicked();
    void _on_test_print();

    // Asks over `parent` whether to print a date of birth that cannot be a real past date;
    // true when it is one or the user answered Yes.
    bool _confirm_dob(QWidget* parent, const QString& dob);

    // One print of `copies` labels from request to reported outcome; never fails towards the
    // caller.
    void _print(const QString& name, const QString& dob,
                const QString& source = QStringLiteral("manual"), const QString& notes = QString(),
                int copies = 1);
    void _open_settings();
    // Takes a record saved in the settings window into the running program.
    void _save_settings(const Settings& new_settings);
    void _open_audit();

    // Opens a quick-label popup over the main window whose Print prints with the source
    // "hotkey". The popup belongs to the main window and closes itself.
    QuickDOBPopup* _open_quick_popup(const QString& name, const QString& title);

    // Starts the hotkey listener where the system has one. Whether the key was registered
    // arrives later, from the listener thread, and is shown by _show_f12_state.
    void _start_f12();
    // Shows the hotkey's state: `problem` empty when the key is registered, else what the
    // banner's detail line says in place of the hotkey prompt; the strip's hotkey item then
    // is not [OK].
    void _show_f12_state(const QString& problem);
    // Why the hotkey does not work, in the user's words; empty while it does (or may).
    QString _f12_problem;
    // Stops the listener in f12 and starts one for the hotkey setting now.
    void _restart_f12();
    // The listener's callback, on the listener thread: reads Best Practice's open record for
    // this press and queues the capture to the GUI thread, returning at once. A press over the
    // same window with the same title as the last press still queued or being captured (a
    // held key) is merged into it; a press over another window is captured after it. Touches
    // no widget and nothing App changes but the pending presses, under their lock.
    void _on_f12(const QString& title, platform::WindowHandle hwnd = 0);
    // One capture: the capture chain beside the GUI, then the popup with what it found
    // (_show_capture); popups of earlier captures still open are marked older. A press over
    // one of Tagwright's own windows captures nothing and brings the newest popup (or the main
    // form) forward.
    void _handle_f12_title(const QString& title, platform::WindowHandle hwnd = 0,
                           const std::optional<capture::BpCurrentPatient>& registry_at_press = {});
    // The main window's close request: while a label prints, asks whether to stop after it
    // and quit (false: the window stays); then stops the listener, keeps the audit rows still
    // waiting and closes every window.
    bool _on_close();

    // Appends an audit row and shows in the banner whether rows are waiting.
    void _audit(const QString& name, const QString& dob, const QString& source, bool success,
                const QString& error = QString());
    // Writes the waiting audit rows if it can and updates the banner's warning.
    void _retry_audit();
    // Shows the audit log's warning in the banner while rows wait, and retries them on a timer.
    void _show_audit_warning();

    platform::Platform& platform() { return platform_; }

    // The label a print of these fields would send, as a preview shows it.
    PreviewRenderer _preview_renderer();

private:
    // How long Printed stays before Ready.
    static constexpr int READY_AFTER_MS = 3000;

    void _build_ui();
    // Whether the window is one of Tagwright's own: the main window or one opened over it.
    bool _is_own_window(platform::WindowHandle hwnd) const;
    // Raises the newest open popup, or the main window with the focus in its name field.
    void _bring_forward();
    QString _ready_detail() const;
    void _report_failure(const QString& name, const QString& dob, const QString& source,
                         const PrintOutcome& outcome, int copies);
    // The banner's answer to a job's end: Printed, cancelled or failed.
    void _print_finished(const PrintRequest& request, const PrintOutcome& outcome);
    // The job has ended: the print buttons come back and the first popup waiting prints.
    void _print_idle();
    // The popup of a capture that ended, and the banner as it was before "Reading the
    // window...".
    void _show_capture(const capture::CaptureResult& found);
    void _capture_ended();
    // Starts the capture of the first press waiting, unless one runs.
    void _start_next_capture();
    // Keeps the heartbeat as the printer's state and shows it with the time it was read.
    void _show_printer_state(const thermlink::HeartbeatRecord& beat);
    // The printer-state line again: its date appears once it is not from today.
    void _refresh_printer_state();

    platform::Platform platform_;
    // Receives the presses queued by _on_f12; set before the first listener starts and never
    // changed, so the listener thread may read it. Destroyed with App, which drops presses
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
    void _press_done();
    // The quick-label popups opened by captures, oldest first (closed ones are dropped).
    std::vector<QPointer<QuickDOBPopup>> popups_;
    // Retries the waiting audit rows while there are any.
    QTimer* audit_retry_timer_ = nullptr;
    // The one print job at a time; owned by root's object tree.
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
    // The capture running beside the GUI; owned by root's object tree.
    CaptureController* capture_ = nullptr;
    QString captured_at_; // hh:mm:ss of the press being captured
    // What the banner showed; kept while "Reading the window..." stands in for it.
    struct Banner {
        QString text, detail, color, bg;
    };
    Banner banner_;
    std::optional<Banner> before_reading_;
    int ready_left_ms_ = -1; // of a Ready timer stopped by "Reading the window..."
    QPushButton* print_button_ = nullptr;
    QPushButton* test_print_button_ = nullptr;
    // Presses handed to the GUI thread and not yet captured, in order: one capture runs at a
    // time.
    struct WaitingCapture {
        QString title;
        platform::WindowHandle hwnd = 0;
        std::optional<capture::BpCurrentPatient> registry_at_press;
    };
    std::vector<WaitingCapture> captures_waiting_;
    // Why settings.json was not used at start; shown with the audit warnings until Settings
    // are saved.
    QString settings_notice_;
};

} // namespace tw
