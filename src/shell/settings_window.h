#pragma once

#include "platform/platform.h"
#include "storage/settings.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tw {

// The modal settings window: port, tape size, clinic name and hotkey. A SettingsWindow is a
// handle on its window; the window keeps a copy of its own for its buttons and is deleted
// when it closes. Once the window is gone every member does nothing.
class SettingsWindow {
public:
    using SaveAction = std::function<void(const Settings&)>;

    // Builds and shows the window over `parent` with the values of `settings`; returns at
    // once, the window lives on in the event loop.
    SettingsWindow(QWidget* parent, const Settings& settings, SaveAction on_save,
                   platform::Platform platform);

    // Replaces the port choices with the ports present now; the port field keeps its text.
    void _refresh_ports();
    // Checks the tape size, turns the start at log-in on or off as the check box says, hands
    // the new record of five keys to on_save, closes the window.
    void _save();
    // Asks the system to start the program at log-in, or not, when the check box differs from
    // what the system does now; a failure is shown and does not stop the save.
    void _apply_login_start();

    // The port choices: "Auto", then every port present, or COM1 to COM5 when there is none.
    QStringList _port_choices();
    // The port information: the two fixed lines, then one line per ranked (or listed) port.
    QString _port_info();

    Settings settings;
    SaveAction on_save;
    QPointer<QWidget> win;
    QPointer<QComboBox> com_combo;
    QPointer<QLineEdit> com_var; // the port field's text
    QPointer<QLabel> port_info;
    QPointer<QLineEdit> tape_w_var;
    QPointer<QLineEdit> tape_h_var;
    QPointer<QLineEdit> clinic_var;
    QPointer<QComboBox> hotkey_combo;
    QPointer<QLineEdit> hotkey_var; // the hotkey field's text
    QPointer<QCheckBox> login_start_check;

private:
    platform::Platform platform_;
};

// The hotkeys the hotkey field offers, in order.
extern const QStringList HOTKEY_CHOICES;

} // namespace tw
