#include "shell/app.h"

#include "capture/bp_registry.h"
#include "capture/f12_hotkey.h"
#include "common/diagnostics.h"
#include "common/startup.h"
#include "shell/audit_window.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/settings_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace tw {

namespace {

// How often the printer-state line is redrawn (its date appears from midnight on).
constexpr int PRINTER_STATE_REDRAW_MS = 60 * 1000;

const QString START_DETAIL =
    QStringLiteral("Press Ctrl+F12 in your clinical software, or fill in the form below.");

} // namespace

App::App(MainWindow* window, platform::Platform platform)
    : window_(window), settings_(DEFAULT_SETTINGS()), platform_(std::move(platform)),
      hotkey_receiver_(std::make_unique<QObject>()) {
    LoadedSettings loaded = load_settings(platform_.clock->local_now());
    settings_ = std::move(loaded.record);
    // Rows kept at the end of the last run go in ahead of any of this one.
    audit_ = std::make_unique<AuditRecorder>(*platform_.clock);
    audit_->set_notice(loaded.notice);
    QObject::connect(audit_.get(), &AuditRecorder::warning_changed, window_,
                     [this](const QString& lines) { window_->set_audit_warning(lines); });
    window_->set_audit_warning(audit_->warning());

    print_ = new PrintController(settings_, platform_, window_);
    QObject::connect(
        print_, &PrintController::copy_starting, window_, [this](int copy, int copies) {
            if (copies > 1) {
                set_status(QStringLiteral("Printing %1 of %2...").arg(copy).arg(copies),
                           window_->status_detail(), style::PRINTING_FG, style::PRINTING_BG);
            }
        });
    // Each label is its own audit row and count, written as soon as it has printed.
    QObject::connect(print_, &PrintController::label_printed, window_,
                     [this](const PrintRequest& r, int) {
                         audit_->record(r.name, r.dob, r.source, true);
                         window_->set_print_count(print_->labels_printed());
                     });
    QObject::connect(print_, &PrintController::heartbeat_read, window_, [this] {
        refresh_printer_state();
        printer_state_timer_->start();
    });
    QObject::connect(
        print_, &PrintController::finished, window_,
        [this](const PrintRequest& r, const PrintOutcome& o) { print_finished(r, o); });
    QObject::connect(print_, &PrintController::idle, window_,
                     [this] { window_->set_printing(false); });

    capture_ = new CaptureController(
        platform_,
        {
            [this](platform::WindowHandle hwnd) { return is_own_window(hwnd); },
            [this](const QString& name, const QString& title) {
                return open_quick_popup(name, title);
            },
            [this] {
                window_->raise();
                window_->activateWindow();
                window_->focus_name();
            },
        },
        window_);
    QObject::connect(capture_, &CaptureController::slow, window_, [this] {
        const Banner before = banner_;
        const int ready_left = ready_timer_->isActive() ? ready_timer_->remainingTime() : -1;
        set_status(QStringLiteral("Reading the window..."), QString(), style::READY_FG,
                   style::READY_BG);
        // Kept after the banner changed: any later state drops it.
        before_reading_ = before;
        ready_left_ms_ = ready_left;
    });
    QObject::connect(capture_, &CaptureController::capture_ended, window_,
                     [this] { restore_banner(); });

    ready_timer_ = new QTimer(window_);
    ready_timer_->setSingleShot(true);
    ready_timer_->setInterval(READY_AFTER_MS);
    QObject::connect(ready_timer_, &QTimer::timeout, window_, [this] {
        set_status(QStringLiteral("Ready"), ready_detail(), style::READY_FG, style::READY_BG);
    });
    printer_state_timer_ = new QTimer(window_);
    printer_state_timer_->setInterval(PRINTER_STATE_REDRAW_MS);
    QObject::connect(printer_state_timer_, &QTimer::timeout, window_,
                     [this] { refresh_printer_state(); });
    connect_window();
    start_hotkey();
}

App::~App() {
    // The close handler normally did this; a listener must never outlive what it posts to.
    if (hotkey_) {
        hotkey_->stop();
    }
    capture_->stop();
    // The labels of a job still running are recorded before the rows are kept; no print
    // waiting for it starts.
    print_->drop_waiting();
    print_->cancel();
    print_->wait();
    audit_->keep_waiting_rows();
}

void App::connect_window() {
    diag::line(QStringLiteral("[App] Tagwright ") + APP_VERSION + QStringLiteral(" starting"));
    QObject::connect(window_, &MainWindow::print_requested, window_, [this] { print_form(); });
    QObject::connect(window_, &MainWindow::test_print_requested, window_, [this] { test_print(); });
    QObject::connect(window_, &MainWindow::settings_requested, window_,
                     [this] { open_settings(); });
    QObject::connect(window_, &MainWindow::audit_requested, window_, [this] { open_audit(); });
    QObject::connect(window_, &MainWindow::help_requested, window_, [this] { show_help(); });
    QObject::connect(window_, &MainWindow::cancel_requested, window_, [this] { print_->cancel(); });
    window_->show_preview(preview_renderer());
    set_status(QStringLiteral("Ready"), START_DETAIL);
    // A failure belongs to the label it was about: typing the next one takes it down.
    QObject::connect(window_, &MainWindow::form_edited, window_, [this] {
        if (banner_.bg == style::FAILED_BG && !print_->busy()) {
            set_status(QStringLiteral("Ready"), ready_detail(), style::READY_FG, style::READY_BG);
        }
    });
    show_capabilities();
}

PreviewRenderer App::preview_renderer() {
    return [this](const QString& name, const QString& dob, const QString& notes) {
        return preview_request_label({name, dob, QStringLiteral("manual"), notes}, settings_,
                                     *platform_.clock);
    };
}

namespace {

// One item of the capability strip: its short form in the strip, its long form in the
// strip's tooltip.
struct CapabilityItem {
    QString label;
    QString mark; // "[OK]", "[-]" or "[X]"
    QString meaning;
};

QList<CapabilityItem> capability_items(platform::Registry& registry, const QString& hotkey,
                                       bool hotkey_registered) {
    auto item = [](const QString& label, bool ok, const QString& yes, const QString& no) {
        return CapabilityItem{label, ok ? QStringLiteral("[OK]") : QStringLiteral("[X]"),
                              ok ? yes : no};
    };
    QList<CapabilityItem> items = {
        item(QStringLiteral("Imaging"), IMAGING_AVAILABLE, QStringLiteral("labels can be drawn"),
             QStringLiteral("labels cannot be drawn: reinstall Tagwright")),
        item(QStringLiteral("Serial"), SERIAL_AVAILABLE,
             QStringLiteral("serial (COM) ports can be used"),
             QStringLiteral("no serial-port support: reinstall Tagwright")),
        item(QStringLiteral("Thermlink"), THERMLINK_AVAILABLE,
             QStringLiteral("the printer's protocol is there"),
             QStringLiteral("the printer's protocol is missing: reinstall Tagwright")),
        item(hotkey, F12_AVAILABLE && hotkey_registered,
             QStringLiteral("the hotkey works on this system"),
             F12_AVAILABLE ? QStringLiteral("the hotkey is not registered: choose another key in "
                                            "Settings")
                           : QStringLiteral("no global hotkey on this system: use the form")),
    };
    try {
        const auto bp = capture::read_bp_current_patient(registry);
        items.append(bp.available
                         ? CapabilityItem{QStringLiteral("BPreg"), QStringLiteral("[OK]"),
                                          QStringLiteral("Best Practice's current patient is "
                                                         "readable")}
                         : CapabilityItem{QStringLiteral("BPreg"), QStringLiteral("[-]"),
                                          QStringLiteral("Best Practice's current patient is "
                                                         "not on this computer")});
    } catch (...) {
        items.append({QStringLiteral("BPreg"), QStringLiteral("[X]"),
                      QStringLiteral("Best Practice's current patient could not be read")});
    }
    return items;
}

} // namespace

void App::show_capabilities() {
    // One read of each capability (the registry's among them) serves the strip and its tooltip.
    QStringList strip;
    QStringList long_form;
    for (const CapabilityItem& i : capability_items(
             *platform_.registry, setting_text(settings_, "hotkey", QStringLiteral("Ctrl+F12")),
             hotkey_problem_.isEmpty())) {
        strip.append(i.label + QLatin1Char(' ') + i.mark);
        long_form.append(i.label + QLatin1Char(' ') + i.mark + QStringLiteral(": ") + i.meaning);
    }
    long_form << QString()
              << QStringLiteral("[OK] works, [-] not on this computer, [X] missing or failing");
    window_->set_capabilities(strip.join(QStringLiteral(" | ")), long_form.join(QLatin1Char('\n')));
}

void App::set_status(const QString& text, const QString& detail, const QString& color,
                     const QString& bg) {
    // The banner has one owner: a Ready still to come from an earlier success never covers
    // what is shown now.
    ready_timer_->stop();
    banner_ = {text, detail, color, bg};
    before_reading_.reset();
    refresh_printer_state();
    window_->show_status(text, detail, color, bg);
}

void App::show_help() {
    const QString hotkey = setting_text(settings_, "hotkey", QStringLiteral("Ctrl+F12"));
    // Qt's X11 plugin is where the platform gives the X11 hotkey.
    const bool on_x11 = F12_AVAILABLE && QGuiApplication::platformName() == QLatin1String("xcb");
    // Owned by the main window; it deletes itself when closed.
    new HelpWindow(window_, help_text(hotkey, on_x11));
}

void App::open_settings() {
    auto* window = new SettingsWindow(window_, settings_, platform_);
    QObject::connect(window, &SettingsWindow::save_requested, window_,
                     [this](const Settings& record) { apply_settings(record); });
}

void App::apply_settings(const Settings& new_settings) {
    const QString old_hotkey = setting_text(settings_, "hotkey", QStringLiteral("Ctrl+F12"));
    // The saved record replaces the running one whole: what it lacks (the remembered port,
    // members the program does not know) is gone from here on, and from the file.
    settings_ = new_settings;
    save_settings(settings_);
    // The user has chosen settings of their own: the note about an unusable file has done.
    audit_->set_notice(QString());
    window_->refresh_preview(); // a new tape or clinic name shows at once
    // Any difference counts, letter case and blanks included.
    if (setting_text(settings_, "hotkey", QStringLiteral("Ctrl+F12")) != old_hotkey) {
        restart_hotkey();
        show_capabilities(); // the strip names the hotkey
    }
    platform_.dialogs->information(window_, QStringLiteral("Saved"),
                                   QStringLiteral("Settings saved."));
}

QuickDOBPopup* App::open_quick_popup(const QString& name, const QString& title) {
    auto* popup = new QuickDOBPopup(window_, name, title, platform_.dialogs);
    QObject::connect(
        popup, &QuickDOBPopup::print_requested, window_,
        [this](const QString& n, const QString& dob, const QString& notes, int copies) {
            print_label(n, dob, QStringLiteral("hotkey"), notes, copies);
        });
    popup->set_print_checks({
        [this] { return printing(); },
        [this, popup](const QString& dob) { return confirm_dob(popup, dob); },
        [this](std::function<bool()> print_when_free) {
            print_->when_free(std::move(print_when_free));
        },
    });
    popup->show_preview(preview_renderer());
    return popup;
}

void App::open_audit() {
    // Owned by the main window; it deletes itself when closed.
    new AuditWindow(window_, platform_);
}

void App::start_hotkey() {
    if (!F12_AVAILABLE) {
        return;
    }
    const QString hotkey = setting_text(settings_, "hotkey", QStringLiteral("Ctrl+F12"));
    hotkey_ = std::make_unique<capture::F12Hotkey>(
        platform_.hotkeys,
        [capture = capture_](const QString& title, platform::WindowHandle hwnd) {
            capture->press(title, hwnd);
        },
        hotkey);
    // Queued like the presses: a replaced listener's answer, posted before its stop returned,
    // comes before the answer of the one that replaced it.
    hotkey_->on_registered = [this, hotkey, listener = hotkey_.get()](bool ok) {
        // Read here, on the listener thread, while the listener surely lives.
        const QString why = ok ? QString() : listener->refusal();
        QMetaObject::invokeMethod(
            hotkey_receiver_.get(),
            [this, hotkey, ok, why] {
                if (ok) {
                    show_hotkey_state(QString());
                } else if (why.isEmpty()) {
                    show_hotkey_state(hotkey + QStringLiteral(" is taken by another program: "
                                                              "choose another key in Settings"));
                } else {
                    show_hotkey_state(hotkey + QStringLiteral(" could not be registered: ") + why);
                }
            },
            Qt::QueuedConnection);
    };
    if (!hotkey_->start()) {
        diag::line(QStringLiteral("[App] Hotkey failed: ") + hotkey_->error());
        show_hotkey_state(hotkey_->vk ? hotkey_->error()
                                      : hotkey + QStringLiteral(" is not a key Tagwright can use: "
                                                                "choose another key in Settings"));
        return;
    }
    // A key that failed before keeps its warning until this listener's answer arrives.
    if (hotkey_problem_.isEmpty()) {
        window_->set_status_detail(ready_detail());
    }
}

void App::show_hotkey_state(const QString& problem) {
    hotkey_problem_ = problem;
    show_capabilities();
    // The banner shows it at rest; a print's own states keep their detail until Ready.
    if (window_->status_text() == QLatin1String("Ready")) {
        window_->set_status_detail(ready_detail());
    }
}

QString App::hotkey_error() const {
    return hotkey_ ? hotkey_->error() : QString();
}

void App::restart_hotkey() {
    // Stopping releases the key at once, so the new listener can take the same combination.
    if (hotkey_) {
        hotkey_->stop();
        hotkey_.reset();
    }
    start_hotkey();
}

void App::restore_banner() {
    if (before_reading_) {
        const Banner before = *before_reading_;
        set_status(before.text, before.detail, before.color, before.bg);
        if (ready_left_ms_ >= 0) {
            ready_timer_->start(ready_left_ms_);
        }
    }
}

bool App::is_own_window(platform::WindowHandle hwnd) const {
    if (hwnd == 0) {
        return false;
    }
    // The main window and every window opened over it (popups, Settings, the audit viewer,
    // message boxes). Only windows that exist on screen have an id; none is created here.
    if (platform::WindowHandle(window_->internalWinId()) == hwnd) {
        return true;
    }
    for (const QWidget* child : window_->findChildren<QWidget*>()) {
        if (child->isWindow() && platform::WindowHandle(child->internalWinId()) == hwnd) {
            return true;
        }
    }
    return false;
}

bool App::close_requested() {
    if (print_->labels_pending() &&
        !platform_.dialogs->question(
            window_, QStringLiteral("Quit Tagwright"),
            QStringLiteral("A label is printing. Stop after this label and quit?"))) {
        return false;
    }
    // A popup's print waiting for the printer does not start once the program closes.
    print_->drop_waiting();
    if (print_->busy()) {
        // A job whose labels are all out may still be reading the printer's state.
        print_->cancel();
        // Its labels and the cancel are recorded before the rows are kept.
        print_->wait();
    }
    if (hotkey_) {
        hotkey_->stop();
    }
    QCoreApplication::removePostedEvents(hotkey_receiver_.get());
    // Presses queued before the stop open nothing once the program is closing.
    capture_->stop();
    audit_->keep_waiting_rows();
    for (QWidget* child : window_->findChildren<QWidget*>()) {
        if (child->isWindow()) {
            child->close();
        }
    }
    return true;
}

} // namespace tw
