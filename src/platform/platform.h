#pragma once

// The bundle of seams the application reaches the outside world through. main() builds the
// real one; tests build one from fakes.

#include "platform/interfaces.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace tw::platform {

// Message boxes. The real one blocks until the user closes the box; tests record.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
};

// One serial port as the serial-port library enumerates it.
struct SerialPortRecord {
    QString device; // the name the serial library opens: COM3 on Windows, ttyUSB0 on Linux
    std::optional<QString> description;
    std::optional<QString> manufacturer;
    std::optional<QString> product;
    std::optional<int> vid; // USB vendor id; absent for ports that are not USB
    QString hwid;
};

class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // Every serial port, in the library's enumeration order.
    virtual QList<SerialPortRecord> list_ports() = 0;
};

struct Platform {
    std::shared_ptr<Registry> registry;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<SerialPorts> serial_ports;
};

// The platform of the system the program runs on.
Platform make_real_platform();

} // namespace tw::platform
