#pragma once

#include "platform/platform.h"
#include "shell/audit_recorder.h"
#include "shell/capture_controller.h"
#include "shell/label_preview.h"
#include "shell/print_controller.h"
#include "shell/print_job.h"
#include "shell/quick_dob_popup.h"
#include "shell/style.h"
#include "storage/settings.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QObject;
class QTimer;
class QWidget;

namespace tw::capture {
class F12Hotkey;
}

namespace tw {

class MainWindow;

// The composition root: owns the settings, the audit recorder and the hotkey listener, answers
// the main window's requests and shows the program's state in it, and wires the controllers to
// the windows. PrintController runs the print job beside the GUI and keeps its progress and the
// printer's state; CaptureController takes the hotkey's presses to their popups; AuditRecorder
// keeps the audit log and its warning. App hands them their requests and shows what they
// report.
class App {
public:
    App(MainWindow* window, platform::Platform platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running settings, as the next print and preview read them.
    Settings& settings() { return settings_; }
    // Labels printed since the start.
    int print_count() const { return print_->labels_printed(); }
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

    // Wires the main window's requests and puts up its first state.
    void connect_window();
    // Whether the window is one of Tagwright's own: the main window or one opened over it.
    bool is_own_window(platform::WindowHandle hwnd) const;
    QString ready_detail() const;
    void report_failure(const QString& name, const QString& dob, const QString& source,
                        const PrintOutcome& outcome, int copies);
    // The banner's answer to a job's end: Printed, cancelled or failed.
    void print_finished(const PrintRequest& request, const PrintOutcome& outcome);
    // The printer-state line: the state with the time it was read, its date once it is not
    // from today.
    void refresh_printer_state();
    // "Reading the window..." gives way to what it stood in for, unless the banner moved on.
    void restore_banner();

    MainWindow* window_;
    Settings settings_;
    platform::Platform platform_;
    std::unique_ptr<AuditRecorder> audit_;
    std::unique_ptr<capture::F12Hotkey> hotkey_;
    // Why the hotkey does not work, in the user's words; empty while it does (or may).
    QString hotkey_problem_;
    // Receives the listener's answer whether its key was registered; set before the first
    // listener starts and never changed, so the listener thread may post to it.
    std::unique_ptr<QObject> hotkey_receiver_;
    // The one print job at a time; owned by the main window's object tree.
    PrintController* print_ = nullptr;
    // The hotkey's presses to their popups; owned by the main window's object tree.
    CaptureController* capture_ = nullptr;
    // Puts up Ready 3 s after a success; any later state of the banner stops it.
    QTimer* ready_timer_ = nullptr;
    // Redraws the printer-state line now and then, so that its date shows from midnight on.
    QTimer* printer_state_timer_ = nullptr;
    // What the banner showed; kept while "Reading the window..." stands in for it.
    struct Banner {
        QString text, detail, color, bg;
    };
    Banner banner_;
    std::optional<Banner> before_reading_;
    int ready_left_ms_ = -1; // of a Ready timer stopped by "Reading the window..."
};

} // namespace tw
