#pragma once

// The bundle of seams the application reaches the outside world through. main() builds the
// real one; tests build one from fakes.

#include "platform/interfaces.h"
#include "platform/login_start.h"

#include <QImage>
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
    // A question with the answers Yes and No, No being the default; true for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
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

// Every serial port as the serial-port library enumerates it, in its order.
QList<SerialPortRecord> list_system_serial_ports();

class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // Every serial port, in the library's enumeration order.
    virtual QList<SerialPortRecord> list_ports() = 0;
};

// Screenshots of the primary screen.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Whether the screen-capture facility can be used at all.
    virtual bool available() = 0;
    // What the primary screen shows inside `box` (screen coordinates), or the whole primary
    // screen when there is no box. Throws std::runtime_error when the capture fails.
    virtual QImage grab(const std::optional<WindowRect>& box) = 0;
};

struct Platform {
    std::shared_ptr<Registry> registry;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<SerialPorts> serial_ports;
    std::shared_ptr<DesktopWindows> desktop;
    std::shared_ptr<UiAutomation> automation;
    std::shared_ptr<Hotkeys> hotkeys;
    std::shared_ptr<ScreenCapture> screen;
    // The OCR engines in the order they are tried; either may be null when not built in.
    std::shared_ptr<LineOcrEngine> windows_ocr;
    std::shared_ptr<TextOcrEngine> tesseract;
    std::shared_ptr<LoginStart> login_start;
};

// The platform of the system the program runs on, message boxes left out: the shell, which
// owns the widgets, provides them.
Platform make_real_platform();

// A font file of this system that stands in for a missing one of the same metrics.
struct FontStandIn {
    QString file;     // the file asked for, such as "arial.ttf"
    QString stand_in; // the file used when it is missing
};

// The stand-ins of this system, for the label's fonts.
QList<FontStandIn> font_stand_ins();

} // namespace tw::platform
