#include "shell/settings_window.h"

#include "common/diagnostics.h"
#include "printer/printer_link.h"
#include "shell/style.h"
#include "shell/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace tw {

const QStringList HOTKEY_CHOICES = {
    QStringLiteral("Ctrl+F12"),   QStringLiteral("Ctrl+Shift+L"), QStringLiteral("Ctrl+Shift+P"),
    QStringLiteral("F9"),         QStringLiteral("F11"),          QStringLiteral("Pause"),
    QStringLiteral("ScrollLock"), QStringLiteral("Ctrl+Alt+L"),   QStringLiteral("F12"),
};

namespace {

using style::make_label;
using style::ui_font;

const QString BODY_STYLE = QStringLiteral("background: %1;").arg(style::WINDOW_BG);
const QString NOTE_STYLE =
    QStringLiteral("color: %1; background: %2;").arg(style::MUTED_MID, style::WINDOW_BG);

// Why the log-in box is greyed: only Windows gives Tagwright a way to start itself.
const QString LOGIN_START_UNAVAILABLE =
    QStringLiteral("Not available on this system: Tagwright can start itself at log-in only on "
                   "Windows. Add it to this desktop's startup programs instead.");

// "  COM4: USB-SERIAL CH340", or the device alone when the system gave no description.
QString port_line(const QString& device, const QString& description) {
    const QString about = description.trimmed();
    return QStringLiteral("  ") + device +
           (about.isEmpty() ? QString() : QStringLiteral(": ") + about);
}

QLabel* section_label(const QString& text, QWidget* parent) {
    return make_label(text, ui_font(11, true), BODY_STYLE, parent);
}

QLineEdit* make_field(int points, int chars, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFont(ui_font(points));
    const QFontMetrics fm(field->font());
    field->setFixedWidth(fm.horizontalAdvance(QLatin1Char('0')) * chars + 12);
    return field;
}

QComboBox* make_combo(const QFont& font, int chars, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setFont(font);
    // What is typed is kept exactly: no completion from the choices (which would turn COM1
    // into COM10, or auto into Auto and ctrl+f12 into Ctrl+F12 when the field is left), and
    // Enter does not add it to the choices.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(chars);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// The largest tape size, in millimetres, the settings window takes for either side.
constexpr int MAX_TAPE_MM = 200;

// A tape size as typed: a whole decimal number with an optional sign and blanks around it,
// at most MAX_TAPE_MM; or why it is none.
struct TapeNumber {
    std::optional<int> value;
    QString problem; // the message when there is no value
};

TapeNumber whole_number(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^([+-]?)([0-9]+)$"));
    const auto m = whole.match(text.trimmed());
    if (!m.hasMatch()) {
        return {std::nullopt, QStringLiteral("Tape width and height must be numbers.")};
    }
    bool ok = false;
    const int n = (m.captured(1) + m.captured(2)).toInt(&ok);
    if (!ok) {
        // A number all the same: too far from zero to hold.
        return {std::nullopt, m.captured(1) == QLatin1String("-")
                                  ? QStringLiteral("Tape width and height must be numbers no "
                                                   "smaller than -2147483648.")
                                  : QStringLiteral("Tape width and height must be numbers no "
                                                   "larger than 2147483647.")};
    }
    if (n > MAX_TAPE_MM) {
        // No label tape is that large; a slip of the keyboard would make a huge picture.
        return {
            std::nullopt,
            QStringLiteral("Tape width and height must be no larger than %1 mm.").arg(MAX_TAPE_MM)};
    }
    return {n, QString()};
}

} // namespace

SettingsWindow::SettingsWindow(QWidget* parent, const Settings& record, SaveAction save_action,
                               platform::Platform platform)
    : settings(record), on_save(std::move(save_action)), platform_(std::move(platform)) {
    // A dialog-type child is kept above the main window; the modality takes the program's
    // input while it is open.
    win = new QWidget(parent, Qt::Dialog);
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->setWindowModality(Qt::ApplicationModal);
    win->setWindowTitle(QStringLiteral("Settings"));
    win->resize(520, 520);
    win->setObjectName(QStringLiteral("settings_window"));
    win->setStyleSheet(
        QStringLiteral("#settings_window { background: %1; }").arg(style::WINDOW_BG));
    win->setAttribute(Qt::WA_StyledBackground, true);

    auto* body = new QVBoxLayout(win);
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(0);
    auto add_left = [&](QWidget* w) {
        body->addWidget(w, 0, Qt::AlignLeft);
    };

    // Port.
    add_left(section_label(QStringLiteral("Printer COM port"), win));
    body->addSpacing(2);
    auto* port_row = new QHBoxLayout();
    port_row->setSpacing(0);
    com_combo = make_combo(QFont(), 10, win);
    com_combo->setObjectName(QStringLiteral("com_combo"));
    com_var = com_combo->lineEdit();
    com_combo->addItems(_port_choices());
    com_combo->setCurrentText(setting_text(settings, "com_port", QStringLiteral("Auto")));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), win);
    refresh->setFont(ui_font(9));
    refresh->setAutoDefault(false);
    port_row->addWidget(com_combo);
    port_row->addSpacing(8);
    port_row->addWidget(refresh);
    port_row->addSpacing(8);
    port_row->addStretch(1);
    body->addLayout(port_row);
    body->addSpacing(4);
    port_info = make_label(_port_info(), ui_font(8), NOTE_STYLE, win);
    port_info->setObjectName(QStringLiteral("port_info"));
    port_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    add_left(port_info);
    body->addSpacing(14);

    // Tape size.
    add_left(section_label(QStringLiteral("Tape size (mm)"), win));
    body->addSpacing(2);
    auto* tape_row = new QHBoxLayout();
    tape_row->setSpacing(0);
    tape_w_var = make_field(11, 6, win);
    tape_w_var->setText(setting_text(settings, "tape_width", QStringLiteral("50")));
    tape_h_var = make_field(11, 6, win);
    tape_h_var->setText(setting_text(settings, "tape_height", QStringLiteral("30")));
    tape_row->addWidget(tape_w_var);
    tape_row->addWidget(make_label(QStringLiteral(" x "), QFont(), BODY_STYLE, win));
    tape_row->addWidget(tape_h_var);
    tape_row->addSpacing(8);
    tape_row->addWidget(make_label(QStringLiteral(" mm  (standard NIIMBOT B1: 50 x 30)"),
                                   ui_font(9), NOTE_STYLE, win));
    tape_row->addSpacing(8);
    tape_row->addStretch(1);
    body->addLayout(tape_row);
    body->addSpacing(14);

    // Clinic name.
    add_left(section_label(QStringLiteral("Clinic name (optional, prints on label)"), win));
    body->addSpacing(2);
    clinic_var = make_field(11, 40, win);
    clinic_var->setText(setting_text(settings, "clinic_name", QString()));
    add_left(clinic_var);
    body->addSpacing(14);

    // Hotkey.
    add_left(section_label(QStringLiteral("Print hotkey (used in clinical software)"), win));
    body->addSpacing(2);
    hotkey_combo = make_combo(ui_font(11), 20, win);
    hotkey_combo->setObjectName(QStringLiteral("hotkey_combo"));
    hotkey_var = hotkey_combo->lineEdit();
    hotkey_combo->addItems(HOTKEY_CHOICES);
    hotkey_combo->setCurrentText(setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12")));
    add_left(hotkey_combo);
    body->addSpacing(4);
    add_left(make_label(QStringLiteral("Tip: 'Ctrl+F12' avoids Best Practice's F12=MIMS conflict."),
                        ui_font(8), NOTE_STYLE, win));
    body->addSpacing(14);

    // Start at log-in: the system keeps it, not the settings file, so the window reads it
    // from there each time it opens.
    login_start_check = new QCheckBox(QStringLiteral("Start Tagwright when I log in"), win);
    login_start_check->setFont(ui_font(10));
    login_start_check->setStyleSheet(BODY_STYLE);
    const bool can_start = platform_.login_start && platform_.login_start->available();
    login_start_check->setEnabled(can_start);
    login_start_check->setChecked(can_start && platform_.login_start->enabled());
    if (!can_start) {
        login_start_check->setToolTip(LOGIN_START_UNAVAILABLE);
    }
    add_left(login_start_check);

    // Buttons.
    body->addSpacing(10);
    auto* button_row = new QHBoxLayout();
    button_row->setSpacing(0);
    auto* cancel = style::make_button(
        QStringLiteral("Cancel"), ui_font(10),
        QStringLiteral("QPushButton { background: %1; border: none; padding: 6px 20px; }")
            .arg(style::SECONDARY_BG),
        false, win);
    auto* save = style::make_button(
        QStringLiteral("Save"), ui_font(10, true),
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; padding: 6px 20px; }")
            .arg(style::PRIMARY, style::ON_PRIMARY),
        true, win);
    style::add_right_aligned(button_row, {cancel, save});
    body->addLayout(button_row);
    body->addSpacing(10);
    body->addStretch(1);

    // The window's own copy serves its buttons while it lives.
    auto* self = new SettingsWindow(*this);
    QObject::connect(win, &QObject::destroyed, [self] { delete self; });
    QObject::connect(refresh, &QPushButton::clicked, win, [self] { self->_refresh_ports(); });
    QObject::connect(save, &QPushButton::clicked, win, [self] { self->_save(); });
    QObject::connect(cancel, &QPushButton::clicked, win, [w = win] { w->close(); });

    win->show();
    win->raise();
    win->activateWindow();
}

QStringList SettingsWindow::_port_choices() {
    QStringList choices = {QStringLiteral("Auto")};
    const auto ports = printer::list_com_ports(*platform_.serial_ports);
    if (ports.isEmpty()) {
        choices << QStringLiteral("COM1") << QStringLiteral("COM2") << QStringLiteral("COM3")
                << QStringLiteral("COM4") << QStringLiteral("COM5");
    }
    for (const printer::ComPort& p : ports) {
        choices.append(p.device);
    }
    return choices;
}

QString SettingsWindow::_port_info() {
    QStringList lines = {QStringLiteral("'Auto' finds the NIIMBOT for you (recommended)."),
                         QStringLiteral("Available ports:")};
    const auto ranked = printer::rank_niimbot_ports(*platform_.serial_ports);
    if (!ranked.isEmpty()) {
        for (qsizetype i = 0; i < ranked.size(); ++i) {
            QString line = port_line(ranked[i].device, ranked[i].description);
            if (i == 0) {
                line += QStringLiteral("   <- likely NIIMBOT");
            }
            lines.append(line);
        }
    } else if (const auto ports = printer::list_com_ports(*platform_.serial_ports);
               !ports.isEmpty()) {
        for (const printer::ComPort& p : ports) {
            lines.append(port_line(p.device, p.description));
        }
    } else {
        lines.append(QStringLiteral("  (No serial ports detected)"));
    }
    return lines.join(QLatin1Char('\n'));
}

void SettingsWindow::_refresh_ports() {
    if (!com_combo) {
        return;
    }
    const QString typed = com_combo->currentText();
    com_combo->clear();
    com_combo->addItems(_port_choices());
    com_combo->setCurrentText(typed);
}

void SettingsWindow::_apply_login_start() {
    if (!login_start_check || !login_start_check->isEnabled() || !platform_.login_start) {
        return;
    }
    const bool wanted = login_start_check->isChecked();
    if (wanted == platform_.login_start->enabled()) {
        return;
    }
    const std::string program =
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
    const std::string failure = platform_.login_start->set_enabled(wanted, program);
    if (failure.empty()) {
        return;
    }
    const QString text = QString::fromStdString(failure);
    diag::line(QStringLiteral("Could not change the start at log-in: ") + text);
    platform_.dialogs->warning(win, QStringLiteral("Start at log-in"),
                               QStringLiteral("Tagwright could not change whether it starts "
                                              "when you log in:\n") +
                                   text);
}

void SettingsWindow::_save() {
    if (!win) {
        return;
    }
    const TapeNumber width_typed = whole_number(tape_w_var->text());
    const TapeNumber height_typed = whole_number(tape_h_var->text());
    if (!width_typed.value || !height_typed.value) {
        platform_.dialogs->error(win, QStringLiteral("Invalid size"),
                                 width_typed.value ? height_typed.problem : width_typed.problem);
        return;
    }

    QString port = com_combo->currentText().trimmed();
    if (port.isEmpty()) {
        port = QStringLiteral("COM3");
    }
    QString hotkey = hotkey_combo->currentText().trimmed();
    if (hotkey.isEmpty()) {
        hotkey = QStringLiteral("Ctrl+F12");
    }
    Settings record = Settings::object();
    record["com_port"] = port.toStdString();
    record["tape_width"] = *width_typed.value;
    record["tape_height"] = *height_typed.value;
    record["clinic_name"] = clinic_var->text().trimmed().toStdString();
    record["hotkey"] = hotkey.toStdString();

    _apply_login_start();

    // The window (and the copy of this handle it keeps) stays until the save has returned.
    QPointer<QWidget> window = win;
    const SaveAction action = on_save;
    if (action) {
        action(record);
    }
    if (window) {
        window->close();
    }
}

} // namespace tw
