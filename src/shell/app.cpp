#include "shell/app.h"

#include "capture/bp_registry.h"
#include "capture/f12_hotkey.h"
#include "common/diagnostics.h"
#include "common/startup.h"
#include "shell/audit_window.h"
#include "shell/help_window.h"
#include "shell/main_window.h"

#include <QFrame>
#include <QLabel>

namespace tw {

namespace {

const QString START_DETAIL =
    QStringLiteral("Press Ctrl+F12 in your clinical software, or fill in the form below.");

} // namespace

App::App(QWidget* root_window, platform::Platform platform)
    : root(root_window), settings(load_settings()), platform_(std::move(platform)) {
    _build_ui();
    _start_f12();
}

App::~App() = default;

void App::_build_ui() {
    root->setWindowTitle(QStringLiteral("Tagwright ") + APP_VERSION +
                         QStringLiteral(" - Pathology Label Printer"));
    diag::line(QStringLiteral("[App] Tagwright ") + APP_VERSION + QStringLiteral(" starting"));
    const MainWindowWidgets w = build_main_window(root, {
                                                            [this] { _on_print_clicked(); },
                                                            [this] { _on_test_print(); },
                                                            [this] { _open_settings(); },
                                                            [this] { _open_audit(); },
                                                            [this] { _show_help(); },
                                                        });
    count_label = w.count_label;
    status_frame = w.status_frame;
    status_label = w.status_label;
    detail_label = w.detail_label;
    name_var = w.name_var;
    dob_var = w.dob_var;
    notes_var = w.notes_var;
    capability_label = w.capability_label;
    _set_status(QStringLiteral("Ready"), START_DETAIL);
    capability_label->setText(_capability_text());
}

QString App::_capability_text() {
    auto mark = [](bool ok) {
        return ok ? QStringLiteral("[OK]") : QStringLiteral("[X]");
    };
    QStringList items = {
        QStringLiteral("Imaging ") + mark(IMAGING_AVAILABLE),
        QStringLiteral("Serial ") + mark(SERIAL_AVAILABLE),
        QStringLiteral("Thermlink ") + mark(THERMLINK_AVAILABLE),
        QStringLiteral("F12 ") + mark(F12_AVAILABLE),
    };
    try {
        const auto bp = capture::read_bp_current_patient(*platform_.registry);
        items.append(bp.available ? QStringLiteral("BPreg [OK]") : QStringLiteral("BPreg [-]"));
    } catch (...) {
        items.append(QStringLiteral("BPreg [X]"));
    }
    return items.join(QStringLiteral(" | "));
}

void App::_set_status(const QString& text, const QString& detail, const QString& color,
                      const QString& bg) {
    status_label->setText(text);
    status_label->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(color, bg));
    status_frame->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(bg));
    detail_label->setText(detail);
    detail_label->setStyleSheet(QStringLiteral("color: #555555; background: %1;").arg(bg));
}

void App::_show_help() {
    const QString hotkey = setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12"));
    HelpWindow(root, help_text(hotkey));
}

// The settings window attaches here when it lands.
void App::_open_settings() {}

void App::_open_audit() {
    AuditWindow(root, platform_);
}

void App::_start_f12() {
    // The listener runs only on Windows, where the hotkey facilities exist.
    if (!F12_AVAILABLE) {
        return;
    }
}

void App::_on_close() {
    if (f12) {
        f12->stop();
    }
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->isWindow()) {
            child->close();
        }
    }
}

} // namespace tw
