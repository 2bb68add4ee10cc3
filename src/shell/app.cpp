#include "shell/app.h"

#include "capture/bp_registry.h"
#include "capture/capture_chain.h"
#include "capture/f12_hotkey.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/startup.h"
#include "shell/audit_window.h"
#include "shell/help_window.h"
#include "shell/settings_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tw {

namespace {

const QString UI_FONT = QStringLiteral("Segoe UI");
const QString START_DETAIL =
    QStringLiteral("Press Ctrl+F12 in your clinical software, or fill in the form below.");

QFont ui_font(int points, bool bold = false) {
    QFont f(UI_FONT, points);
    f.setBold(bold);
    return f;
}

QLabel* make_label(const QString& text, const QFont& font, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(style);
    return label;
}

// A single-line field `chars` characters wide with a solid 1-pixel border.
QLineEdit* make_field(int points, int chars, int pad_y, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFont(ui_font(points));
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #000000; padding: %1px 2px; "
                                        "background: #ffffff; }")
                             .arg(pad_y));
    const QFontMetrics fm(field->font());
    field->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * chars + 8);
    return field;
}

QPushButton* make_bar_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(ui_font(10));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #e9ecef; color: #1a1a2e; "
                                    "border: none; padding: 6px 14px; }"));
    return b;
}

} // namespace

App::App(QWidget* root_window, platform::Platform platform)
    : root(root_window), settings(load_settings()), platform_(std::move(platform)),
      f12_receiver_(std::make_unique<QObject>()) {
    _build_ui();
    _start_f12();
}

App::~App() {
    // The close handler normally did this; a listener must never outlive the App it posts to.
    if (f12) {
        f12->stop();
    }
}

void App::_build_ui() {
    root->setWindowTitle(QStringLiteral("Tagwright ") + APP_VERSION +
                         QStringLiteral(" - Pathology Label Printer"));
    diag::line(QStringLiteral("[App] Tagwright ") + APP_VERSION + QStringLiteral(" starting"));
    root->resize(700, 560);
    root->setMinimumSize(640, 480);
    root->setObjectName(QStringLiteral("root"));
    root->setStyleSheet(QStringLiteral("#root { background: #f4f6f9; }"));
    root->setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QFrame(root);
    header->setFixedHeight(60);
    header->setStyleSheet(QStringLiteral("QFrame { background: #0b5ed7; }"));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    auto* title = make_label(QStringLiteral("  Pathology Label Printer"), ui_font(16, true),
                             QStringLiteral("color: white; background: #0b5ed7; "
                                            "padding-top: 14px; padding-bottom: 14px;"),
                             header);
    count_label = make_label(QStringLiteral("Today: 0"), ui_font(11),
                             QStringLiteral("color: white; background: #0b5ed7; "
                                            "padding: 18px 20px;"),
                             header);
    header_row->addWidget(title);
    header_row->addStretch(1);
    header_row->addWidget(count_label);
    outer->addWidget(header);

    // Status banner.
    status_frame = new QFrame(root);
    status_frame->setFixedHeight(80);
    auto* banner = new QVBoxLayout(status_frame);
    banner->setContentsMargins(0, 12, 0, 0);
    banner->setSpacing(2);
    status_label = new QLabel(status_frame);
    status_label->setFont(ui_font(18, true));
    status_label->setAlignment(Qt::AlignHCenter);
    detail_label = new QLabel(status_frame);
    detail_label->setFont(ui_font(10));
    detail_label->setAlignment(Qt::AlignHCenter);
    banner->addWidget(status_label);
    banner->addWidget(detail_label);
    banner->addStretch(1);
    _set_status(QStringLiteral("Ready"), START_DETAIL);
    outer->addWidget(status_frame);

    // Form.
    auto* form = new QWidget(root);
    form->setObjectName(QStringLiteral("form"));
    form->setStyleSheet(QStringLiteral("#form { background: #f4f6f9; }"));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const QString label_style = QStringLiteral("background: #f4f6f9; padding-bottom: 4px;");
    auto form_label = [&](const QString& text) {
        return make_label(text, ui_font(11, true), label_style, form);
    };
    name_var = make_field(14, 40, 6, form);
    dob_var = make_field(14, 20, 6, form);
    notes_var = make_field(13, 40, 5, form);
    auto* print_button = new QPushButton(QStringLiteral("Print Label"), form);
    print_button->setFont(ui_font(14, true));
    print_button->setCursor(Qt::PointingHandCursor);
    print_button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #0b5ed7; color: white; border: none; padding: 12px 30px; }"
        "QPushButton:pressed { background: #094db1; color: white; }"));
    grid->addWidget(form_label(QStringLiteral("Patient Name")), 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(name_var, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 16), 2, 0);
    grid->addWidget(form_label(QStringLiteral("Date of Birth (DD/MM/YYYY)")), 3, 0, 1, 2,
                    Qt::AlignLeft);
    grid->addWidget(dob_var, 4, 0);
    grid->addItem(new QSpacerItem(0, 16), 5, 0);
    grid->addWidget(form_label(QStringLiteral("Notes (optional - prints on label)")), 6, 0, 1, 2,
                    Qt::AlignLeft);
    grid->addWidget(notes_var, 7, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 20 + 10), 8, 0);
    grid->addWidget(print_button, 9, 0, 1, 2, Qt::AlignLeft);
    grid->addItem(new QSpacerItem(0, 10), 10, 0);
    // The two columns keep their natural widths: the first is as wide as the date-of-birth
    // field, the second takes what the wider fields need beyond it. Space left over when the
    // window grows goes to the right of both.
    const int dob_width = dob_var->minimumWidth();
    const int wide_width = std::max(name_var->minimumWidth(), notes_var->minimumWidth());
    grid->setColumnMinimumWidth(0, dob_width);
    grid->setColumnMinimumWidth(1, std::max(0, wide_width - dob_width));
    for (QLineEdit* field : {name_var, dob_var, notes_var}) {
        field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(11, 1);
    outer->addWidget(form, 1);

    // Button bar with the capability strip.
    auto* bar = new QFrame(root);
    bar->setStyleSheet(QStringLiteral("QFrame { background: #ffffff; }"));
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(0, 10, 10, 10);
    bar_row->setSpacing(0);
    struct BarButton {
        QString text;
        void (App::*action)();
    };
    const BarButton buttons[] = {
        {QStringLiteral("Test Print"), &App::_on_test_print},
        {QStringLiteral("Settings"), &App::_open_settings},
        {QStringLiteral("Audit Log"), &App::_open_audit},
        {QStringLiteral("Help"), &App::_show_help},
    };
    for (const BarButton& b : buttons) {
        auto* button = make_bar_button(b.text, bar);
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, action = b.action] { (this->*action)(); });
        bar_row->addSpacing(8);
        bar_row->addWidget(button);
        bar_row->addSpacing(8);
    }
    bar_row->addStretch(1);
    capability_label = make_label(_capability_text(), ui_font(8),
                                  QStringLiteral("color: #888888; background: #ffffff;"), bar);
    bar_row->addWidget(capability_label);
    outer->addWidget(bar);

    name_var->setFocus();

    // Enter moves down the form; only Enter in the notes field prints.
    QObject::connect(name_var, &QLineEdit::returnPressed, dob_var, [this] { dob_var->setFocus(); });
    QObject::connect(dob_var, &QLineEdit::returnPressed, notes_var,
                     [this] { notes_var->setFocus(); });
    QObject::connect(notes_var, &QLineEdit::returnPressed, notes_var,
                     [this] { _on_print_clicked(); });
    QObject::connect(print_button, &QPushButton::clicked, print_button,
                     [this] { _on_print_clicked(); });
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
    // Qt's X11 plugin is where the platform gives the X11 hotkey.
    const bool on_x11 = F12_AVAILABLE && QGuiApplication::platformName() == QLatin1String("xcb");
    HelpWindow(root, help_text(hotkey, on_x11));
}

void App::_open_settings() {
    SettingsWindow(
        root, settings, [this](const Settings& record) { _save_settings(record); }, platform_);
}

void App::_save_settings(const Settings& new_settings) {
    const QString old_hotkey = setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12"));
    // The saved record replaces the running one whole: what it lacks (the remembered port,
    // members the program does not know) is gone from here on, and from the file.
    settings = new_settings;
    save_settings(settings);
    // Any difference counts, letter case and blanks included.
    if (setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12")) != old_hotkey) {
        _restart_f12();
    }
    platform_.dialogs->information(root, QStringLiteral("Saved"),
                                   QStringLiteral("Settings saved."));
}

QuickDOBPopup App::_open_quick_popup(const QString& name, const QString& title) {
    return QuickDOBPopup(
        root, name, title,
        [this](const QString& n, const QString& dob, const QString& notes) {
            _print(n, dob, QStringLiteral("hotkey"), notes);
        },
        platform_.dialogs);
}

void App::_open_audit() {
    AuditWindow(root, platform_);
}

void App::_start_f12() {
    if (!F12_AVAILABLE) {
        return;
    }
    const QString hotkey = setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12"));
    f12 = std::make_unique<capture::F12Hotkey>(
        platform_.hotkeys,
        [this](const QString& title, platform::WindowHandle hwnd) { _on_f12(title, hwnd); },
        hotkey);
    if (!f12->start()) {
        diag::line(QStringLiteral("[App] Hotkey failed: ") + f12->error());
        return;
    }
    detail_label->setText(QStringLiteral("Press ") + hotkey +
                          QStringLiteral(" in your clinical software, or fill in the form below."));
}

void App::_restart_f12() {
    // Stopping releases the key at once, so the new listener can take the same combination.
    if (f12) {
        f12->stop();
        f12.reset();
    }
    _start_f12();
}

void App::_on_f12(const QString& title, platform::WindowHandle hwnd) {
    // Queued, so presses run in order, each when the GUI thread is next in an event loop.
    QMetaObject::invokeMethod(
        f12_receiver_.get(), [this, title, hwnd] { _handle_f12_title(title, hwnd); },
        Qt::QueuedConnection);
}

void App::_handle_f12_title(const QString& title, platform::WindowHandle hwnd) {
    try {
        const capture::CaptureResult found = capture::run_capture_chain(platform_, title, hwnd);
        QuickDOBPopup popup = _open_quick_popup(found.name.value_or(QString()), found.title);
        if (found.dob) {
            try {
                popup.set_dob(*found.dob);
            } catch (...) {
                // The date field stays empty; the user types the date.
            }
        }
    } catch (...) {
        // This capture ends here; the program and the listener go on.
        diag::line(QStringLiteral("[F12] capture failed: ") + current_error_text());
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
