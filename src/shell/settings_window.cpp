/*
 * Builds the modal window in which the user edits the printer port, tape size, clinic name, hotkey
 * and start at log-in. The constructor fills the fields from the settings it is given and from
 * what the platform reports, then shows the window and returns. Pressing Save runs the checks,
 * applies the log-in choice directly to the system, and hands the other values out as one record
 * through save_requested; writing them anywhere is left to whoever handles that signal. Cancel
 * just closes. The window deletes itself on closing, so it must be created with new.
 */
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
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace tw {

// Suggestions only: the hotkey box is editable, so a key outside this list can be typed and is
// saved as typed, less surrounding blanks.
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
    // Trimmed first so that a description of blanks alone counts as none: "COM4" with "  " gives "
    // COM4", without a dangling colon.
    const QString about = description.trimmed();
    return QStringLiteral("  ") + device +
           (about.isEmpty() ? QString() : QStringLiteral(": ") + about);
}

QLabel* section_label(const QString& text, QWidget* parent) {
    return make_label(text, ui_font(11, true), BODY_STYLE, parent);
}

// A one-line field wide enough for `chars` zeros in its own font, plus 12 pixels. The font has to
// be set before the width is measured, or the width would fit the default font. The fixed width
// limits what is visible, not how much can be typed.
QLineEdit* make_field(int points, int chars, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFont(ui_font(points));
    const QFontMetrics fm(field->font());
    field->setFixedWidth(fm.horizontalAdvance(QLatin1Char('0')) * chars + 12);
    return field;
}

// An editable combo box whose list is a set of suggestions. It must be made editable before the
// completer is removed: the completer belongs to the inner line edit, which exists only in an
// editable box.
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
    // The width follows `chars` rather than the longest item, so a long port name arriving on a
    // refresh does not change the layout.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// An editable combo box is named twice: some screen readers ask the box, others its field.
void set_accessible_name(QComboBox* combo, const QString& name) {
    // Needs an editable box, as make_combo gives: lineEdit() is null for any other.
    combo->setAccessibleName(name);
    combo->lineEdit()->setAccessibleName(name);
}

// The largest tape size, in millimetres, the settings window takes for either side.
constexpr int MAX_TAPE_MM = 200;

// A tape size as typed: a whole decimal number with an optional sign and blanks around it,
// at most MAX_TAPE_MM; or why it is none.
struct TapeNumber {
    // Set exactly when `problem` is empty, so callers test this and read the message only when it
    // is missing.
    std::optional<int> value;
    QString problem; // the message when there is no value
};

// Works in three steps, each with its own message: the shape of the text, whether it fits an int,
// then the upper limit. " 50 " and "+50" give 50; "50.5", "5 0" and an empty field fail the
// pattern; "201" passes the first two steps and fails the last, while "200" is accepted.
TapeNumber whole_number(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^([+-]?)([0-9]+)$"));
    const auto m = whole.match(text.trimmed());
    if (!m.hasMatch()) {
        return {std::nullopt, QStringLiteral("Tape width and height must be numbers.")};
    }
    bool ok = false;
    // The pattern has already let through only a sign and digits, so the one way left for toInt to
    // fail is overflow: "2147483648" does, "-2147483648" still fits. The sign then picks which
    // limit the message names.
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

// Lays the sections out from top to bottom, each with its field made first and its heading added
// above it. `settings` is read only here, so later changes to it do not show in an open window.
// The platform is moved into its member before the body runs, because port_choices and
// port_info_text already use it while the fields are being filled.
SettingsWindow::SettingsWindow(QWidget* parent, const Settings& settings,
                               platform::Platform platform)
    // A dialog-type child is kept above the main window; the modality takes the program's
    // input while it is open.
    : QWidget(parent, Qt::Dialog), platform_(std::move(platform)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Has to be set before show(): Qt does not apply a change of modality to a window that is
    // already visible.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Settings"));
    resize(520, 520);
    setObjectName(QStringLiteral("settings_window"));
    // The rule is tied to the object name so that it colours the window alone and is not inherited
    // by the fields and buttons inside. A QWidget subclass paints a style sheet background only
    // with WA_StyledBackground, set below.
    setStyleSheet(QStringLiteral("#settings_window { background: %1; }").arg(style::WINDOW_BG));
    setAttribute(Qt::WA_StyledBackground, true);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(20, 20, 20, 20);
    // No automatic spacing: each gap in the column is an explicit addSpacing, so a new section
    // must bring its own.
    body->setSpacing(0);
    auto add_left = [&](QWidget* w) {
        body->addWidget(w, 0, Qt::AlignLeft);
    };
    // A section's heading names its first field for a screen reader too.
    auto add_section = [&](const QString& text, QWidget* field) {
        QLabel* label = section_label(text, this);
        // The field must exist by now, which is why each section builds its field before asking
        // for the heading that stands above it.
        label->setBuddy(field);
        add_left(label);
        body->addSpacing(2);
    };

    // Port.
    com_combo_ = make_combo(QFont(), 10, this);
    com_combo_->setObjectName(QStringLiteral("com_combo"));
    set_accessible_name(com_combo_, QStringLiteral("Printer COM port"));
    com_combo_->addItems(port_choices());
    // Comes after addItems, since filling an empty box selects its first item and would replace
    // the text. A saved port that is not in the list, say COM7 while unplugged, still appears,
    // because the box is editable.
    com_combo_->setCurrentText(setting_text(settings, "com_port", QStringLiteral("Auto")));
    add_section(QStringLiteral("Printer COM port"), com_combo_);
    auto* port_row = new QHBoxLayout();
    port_row->setSpacing(0);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refresh_ports_button"));
    refresh->setAccessibleName(QStringLiteral("Refresh the port list"));
    refresh->setFont(ui_font(9));
    refresh->setAutoDefault(false);
    port_row->addWidget(com_combo_);
    port_row->addSpacing(8);
    port_row->addWidget(refresh);
    port_row->addSpacing(8);
    port_row->addStretch(1);
    body->addLayout(port_row);
    body->addSpacing(4);
    port_info_ = make_label(port_info_text(), ui_font(8), NOTE_STYLE, this);
    port_info_->setObjectName(QStringLiteral("port_info"));
    port_info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    com_combo_->setAccessibleDescription(port_info_->text());
    add_left(port_info_);
    body->addSpacing(14);

    // Tape size.
    tape_width_edit_ = make_field(11, 6, this);
    tape_width_edit_->setObjectName(QStringLiteral("tape_width_edit"));
    tape_width_edit_->setAccessibleName(QStringLiteral("Tape width (mm)"));
    tape_width_edit_->setText(setting_text(settings, "tape_width", QStringLiteral("50")));
    tape_height_edit_ = make_field(11, 6, this);
    tape_height_edit_->setObjectName(QStringLiteral("tape_height_edit"));
    tape_height_edit_->setAccessibleName(QStringLiteral("Tape height (mm)"));
    tape_height_edit_->setText(setting_text(settings, "tape_height", QStringLiteral("30")));
    add_section(QStringLiteral("Tape size (mm)"), tape_width_edit_);
    auto* tape_row = new QHBoxLayout();
    tape_row->setSpacing(0);
    tape_row->addWidget(tape_width_edit_);
    tape_row->addWidget(make_label(QStringLiteral(" x "), QFont(), BODY_STYLE, this));
    tape_row->addWidget(tape_height_edit_);
    tape_row->addSpacing(8);
    const QString tape_note = QStringLiteral(" mm  (standard NIIMBOT B1: 50 x 30)");
    tape_row->addWidget(make_label(tape_note, ui_font(9), NOTE_STYLE, this));
    // The blanks around the note only space it on screen, so they are dropped from what a screen
    // reader says.
    tape_width_edit_->setAccessibleDescription(tape_note.trimmed());
    tape_height_edit_->setAccessibleDescription(tape_note.trimmed());
    tape_row->addSpacing(8);
    tape_row->addStretch(1);
    body->addLayout(tape_row);
    body->addSpacing(14);

    // Clinic name.
    clinic_edit_ = make_field(11, 40, this);
    clinic_edit_->setObjectName(QStringLiteral("clinic_edit"));
    clinic_edit_->setAccessibleName(QStringLiteral("Clinic name (optional, prints on label)"));
    clinic_edit_->setText(setting_text(settings, "clinic_name", QString()));
    add_section(QStringLiteral("Clinic name (optional, prints on label)"), clinic_edit_);
    add_left(clinic_edit_);
    body->addSpacing(14);

    // Hotkey.
    hotkey_combo_ = make_combo(ui_font(11), 20, this);
    hotkey_combo_->setObjectName(QStringLiteral("hotkey_combo"));
    set_accessible_name(hotkey_combo_, QStringLiteral("Print hotkey (used in clinical software)"));
    hotkey_combo_->addItems(HOTKEY_CHOICES);
    hotkey_combo_->setCurrentText(setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12")));
    add_section(QStringLiteral("Print hotkey (used in clinical software)"), hotkey_combo_);
    add_left(hotkey_combo_);
    body->addSpacing(4);
    const QString hotkey_tip =
        QStringLiteral("Tip: 'Ctrl+F12' avoids Best Practice's F12=MIMS conflict.");
    hotkey_combo_->setAccessibleDescription(hotkey_tip);
    add_left(make_label(hotkey_tip, ui_font(8), NOTE_STYLE, this));
    body->addSpacing(14);

    // Start at log-in: the system keeps it, not the settings file, so the window reads it
    // from there each time it opens.
    login_start_check_ = new QCheckBox(QStringLiteral("Start Tagwright when I log in"), this);
    login_start_check_->setObjectName(QStringLiteral("login_start_check"));
    login_start_check_->setFont(ui_font(10));
    login_start_check_->setStyleSheet(BODY_STYLE);
    // The platform may have no log-in service at all, so the pointer is tested before it is asked
    // anything. When starting is not possible, enabled() is not called and the box shows unticked
    // and greyed.
    const bool can_start = platform_.login_start && platform_.login_start->available();
    login_start_check_->setEnabled(can_start);
    login_start_check_->setChecked(can_start && platform_.login_start->enabled());
    if (!can_start) {
        login_start_check_->setToolTip(LOGIN_START_UNAVAILABLE);
        login_start_check_->setAccessibleDescription(LOGIN_START_UNAVAILABLE);
    }
    add_left(login_start_check_);

    // Buttons.
    body->addSpacing(10);
    auto* button_row = new QHBoxLayout();
    button_row->setSpacing(0);
    auto* cancel = style::make_button(
        QStringLiteral("Cancel"), ui_font(10),
        QStringLiteral("QPushButton { background: %1; border: none; padding: 6px 20px; }")
            .arg(style::SECONDARY_BG),
        false, this);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    auto* save_button =
        style::make_button(QStringLiteral("Save"), ui_font(10, true),
                           QStringLiteral("QPushButton { background: %1; color: %2; border: "
                                          "none; padding: 6px 20px; }")
                               .arg(style::PRIMARY, style::ON_PRIMARY),
                           true, this);
    save_button->setObjectName(QStringLiteral("save_button"));
    style::add_right_aligned(button_row, {cancel, save_button});
    body->addLayout(button_row);
    body->addSpacing(10);
    body->addStretch(1);

    // Tab goes down the window as it reads, then along the buttons.
    QWidget* const order[] = {com_combo_,         refresh,      tape_width_edit_,
                              tape_height_edit_,  clinic_edit_, hotkey_combo_,
                              login_start_check_, cancel,       save_button};
    // Links each widget to the one before it, hence the start at 1: nine widgets make eight links.
    // A new field has to be added to the array at its place in the reading order.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }

    connect(refresh, &QPushButton::clicked, this, &SettingsWindow::refresh_ports);
    connect(save_button, &QPushButton::clicked, this, &SettingsWindow::save);
    // Closing discards everything, the log-in tick included, as the system is touched only from
    // save().
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    // Does not block: the constructor returns with the window open, and the result comes later
    // through save_requested.
    show();
    raise();
    activateWindow();
}

// The items for the port box: "Auto" first, then the ports the system reports. With COM4 and COM7
// present the list is Auto, COM4, COM7; with none it is Auto and COM1 to COM5, so there is still
// something to pick.
QStringList SettingsWindow::port_choices() const {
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

// The note under the port box, one port a line. It prefers the ranked ports and marks the first as
// the likely printer; if the ranking is empty it lists the plain ports without a mark, and if
// there are none either it says so.
QString SettingsWindow::port_info_text() const {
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

// Rebuilds the choices without losing what the user has entered. The text is taken first because
// clear() empties the field as well, and put back last because adding items to the empty box
// selects "Auto".
void SettingsWindow::refresh_ports() {
    const QString typed = com_combo_->currentText();
    com_combo_->clear();
    com_combo_->addItems(port_choices());
    com_combo_->setCurrentText(typed);
}

// Brings the system's log-in entry into line with the tick box. It compares with the system's
// present state, not the state when the window opened, and so writes nothing when the two already
// agree. A failure is logged and shown but not returned, so save() carries on and the other
// settings are still handed out.
void SettingsWindow::apply_login_start() {
    if (!login_start_check_->isEnabled() || !platform_.login_start) {
        return;
    }
    const bool wanted = login_start_check_->isChecked();
    if (wanted == platform_.login_start->enabled()) {
        return;
    }
    // Qt gives the path with forward slashes; on Windows this turns them into backslashes before
    // the path is handed to the system.
    const std::string program =
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
    const std::string failure = platform_.login_start->set_enabled(wanted, program);
    // An empty string means success; any other text is the reason, shown to the user as it is.
    if (failure.empty()) {
        return;
    }
    const QString text = QString::fromStdString(failure);
    diag::line(QStringLiteral("Could not change the start at log-in: ") + text);
    platform_.dialogs->warning(this, QStringLiteral("Start at log-in"),
                               QStringLiteral("Tagwright could not change whether it starts "
                                              "when you log in:\n") +
                                   text);
}

// Checks first, then acts: both sizes are parsed before anything changes, so a bad size leaves the
// system and the settings untouched and the window open for correction.
void SettingsWindow::save() {
    const TapeNumber width_typed = whole_number(tape_width_edit_->text());
    const TapeNumber height_typed = whole_number(tape_height_edit_->text());
    if (!width_typed.value || !height_typed.value) {
        // Only one message is shown even if both sizes are wrong, and the width's comes first.
        platform_.dialogs->error(this, QStringLiteral("Invalid size"),
                                 width_typed.value ? height_typed.problem : width_typed.problem);
        return;
    }

    // A box left empty or holding only blanks is stored as a fixed value, COM3 here and Ctrl+F12
    // for the hotkey, so the record never carries an empty port or hotkey.
    QString port = com_combo_->currentText().trimmed();
    if (port.isEmpty()) {
        port = QStringLiteral("COM3");
    }
    QString hotkey = hotkey_combo_->currentText().trimmed();
    if (hotkey.isEmpty()) {
        hotkey = QStringLiteral("Ctrl+F12");
    }
    // A fresh record with just the five keys set below, not a copy of the settings the window was
    // opened with. A handler that keeps other keys has to merge this into them rather than replace
    // them.
    Settings record = Settings::object();
    record["com_port"] = port.toStdString();
    record["tape_width"] = *width_typed.value;
    record["tape_height"] = *height_typed.value;
    record["clinic_name"] = clinic_edit_->text().trimmed().toStdString();
    record["hotkey"] = hotkey.toStdString();

    apply_login_start();

    // The window stays until the save has been handled, unless a handler closed it.
    const QPointer<SettingsWindow> alive = this;
    emit save_requested(record);
    // A handler connected directly runs inside the emit and may destroy the window, for instance
    // while a message box of its own runs the event loop. The guarded pointer is then null, and no
    // member may be touched from here on.
    if (alive) {
        close();
    }
}

} // namespace tw
