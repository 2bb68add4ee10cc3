#pragma once

#include "platform/platform.h"
#include "storage/settings.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tw {

// The modal settings window: port, tape size, clinic name, hotkey and the start at log-in. It
// is a window of its own over `parent`, owned by it, and deletes itself when it closes;
// whoever opened it keeps a QPointer at most. Its inputs carry object names: com_combo,
// refresh_ports_button, tape_width_edit, tape_height_edit, clinic_edit, hotkey_combo,
// login_start_check, cancel_button and save_button; port_info is the port information.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // Builds and shows the window over `parent` with the values of `settings`; returns at
    // once, the window lives on in the event loop.
    SettingsWindow(QWidget* parent, const Settings& settings, platform::Platform platform);

public slots:
    // Replaces the port choices with the ports present now; the port field keeps its text.
    void refresh_ports();
    // Checks the tape size, turns the start at log-in on or off as the check box says, asks
    // for the new record of five keys to be saved (save_requested), closes the window.
    void save();

signals:
    // The record Save built: com_port, tape_width, tape_height, clinic_name and hotkey.
    void save_requested(const tw::Settings& record);

private:
    // Asks the system to start the program at log-in, or not, when the check box differs from
    // what the system does now; a failure is shown and does not stop the save.
    void apply_login_start();
    // The port choices: "Auto", then every port present, or COM1 to COM5 when there is none.
    QStringList port_choices() const;
    // The port information: the two fixed lines, then one line per ranked (or listed) port.
    QString port_info_text() const;

    platform::Platform platform_;

    QComboBox* com_combo_;
    QLabel* port_info_;
    QLineEdit* tape_width_edit_;
    QLineEdit* tape_height_edit_;
    QLineEdit* clinic_edit_;
    QComboBox* hotkey_combo_;
    QCheckBox* login_start_check_;
};

// The hotkeys the hotkey field offers, in order.
extern const QStringList HOTKEY_CHOICES;

} // namespace tw
