/*
 * Builds the set of system services the application works through, choosing an implementation for
 * each by build target and, on X11 builds, by the Qt platform in use. Qt-backed classes defined
 * here cover message boxes, serial ports and screenshots, plus opening files outside Windows; the
 * rest come from the per-system headers. Everything is handed out as shared pointers to
 * interfaces, so callers do not depend on which implementation they got. Failures reach them as
 * exceptions from screenshots and as returned text from opening a file.
 */
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/tesseract_ocr.h"

#include "platform/generic/generic_desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSerialPortInfo>
#include <QUrl>

#include <stdexcept>

#ifdef _WIN32
#include "platform/win32/win32_ocr.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_uiautomation.h"
#else
#include "platform/generic/generic_registry.h"
#endif
#ifdef TW_X11_DESKTOP
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hotkeys.h"
#endif

namespace tw::platform {

namespace {

// The static QMessageBox calls run a modal box and return only after the user has closed it, so
// the calling code waits at that point.
class MessageBoxDialogs : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::warning(parent, title, text);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::critical(parent, title, text);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }
};

// Qt reports an unknown port detail as an empty string; this turns it into an absent value, so
// that a record never holds an empty description or manufacturer.
std::optional<QString> non_empty(const QString& s) {
    if (s.isEmpty()) {
        return std::nullopt;
    }
    return s;
}

class QtSerialPorts : public SerialPorts {
public:
    QList<SerialPortRecord> list_ports() override {
        QList<SerialPortRecord> out;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            SerialPortRecord r;
            r.device = info.portName();
            r.description = non_empty(info.description());
            r.manufacturer = non_empty(info.manufacturer());
            // The library has no separate product text: on Linux the description is the USB
            // product string, so it is not repeated here.
            if (info.hasVendorIdentifier()) {
                r.vid = info.vendorIdentifier();
                // Each id is padded to four hex digits: 0x2a and 0x1f give "USB
                // VID:PID=002A:001F". Upper-casing comes before the serial number is appended, so
                // the serial keeps its own case.
                r.hwid = QStringLiteral("USB VID:PID=%1:%2")
                             .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                             .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                             .toUpper();
                if (!info.serialNumber().isEmpty()) {
                    r.hwid += QStringLiteral(" SER=") + info.serialNumber();
                }
            } else {
                // Without a vendor id there is nothing USB to show, so the port's system location
                // identifies it and vid stays absent.
                r.hwid = info.systemLocation();
            }
            out.append(r);
        }
        return out;
    }
};

class QtScreenCapture : public ScreenCapture {
public:
    bool available() override {
        // The cast gives null, hence false, when no application object exists or it is a plain
        // QCoreApplication, which has no screens to grab.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    }
    QImage grab(const std::optional<WindowRect>& box) override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) {
            throw std::runtime_error("no primary screen");
        }
        QPixmap shot;
        if (box) {
            // Screen coordinates of the desktop, relative to the primary screen's origin.
            const QRect g = screen->geometry();
            shot = screen->grabWindow(0, int(box->left) - g.x(), int(box->top) - g.y(),
                                      int(box->right - box->left), int(box->bottom - box->top));
        } else {
            shot = screen->grabWindow(0);
        }
        // Qt signals a failed grab by a null pixmap, not by an exception, so it is converted here
        // into the throw the interface promises.
        if (shot.isNull()) {
            throw std::runtime_error("the screen could not be captured");
        }
        return shot.toImage();
    }
};

#ifndef _WIN32
class DesktopShell : public Shell {
public:
    std::string open_with_associated_program(const std::string& path) override {
        const QString p = QString::fromStdString(path);
        // The path is made absolute first, against the current folder, because a file URL needs a
        // full path. Success means only that the system accepted the request.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()))) {
            return "No program is associated with " + path;
        }
        return {};
    }
};
#endif

} // namespace

// Call it after the QGuiApplication is created: the X11 choice reads the Qt platform name, and the
// Windows branch reads the program's folder from the application object.
Platform make_real_platform() {
    Platform p;
#ifdef _WIN32
    p.registry = std::make_shared<Win32Registry>();
    p.shell = std::make_shared<Win32Shell>();
    p.desktop = std::make_shared<Win32DesktopWindows>();
    p.automation = std::make_shared<Win32UiAutomation>();
    p.hotkeys = std::make_shared<Win32Hotkeys>();
#else
    p.registry = std::make_shared<GenericRegistry>();
    p.shell = std::make_shared<DesktopShell>();
    p.desktop = std::make_shared<GenericDesktopWindows>();
    p.automation = std::make_shared<GenericUiAutomation>();
    p.hotkeys = std::make_shared<GenericHotkeys>();
#endif
    p.clock = std::make_shared<SystemClock>();
    p.dialogs = std::make_shared<MessageBoxDialogs>();
    p.serial_ports = std::make_shared<QtSerialPorts>();
    p.screen = std::make_shared<QtScreenCapture>();
#ifdef TW_X11_DESKTOP
    // The X11 seams only where Qt itself draws on X11 (not under Wayland or offscreen).
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Replaces the generic objects assigned above, which remain in use on every other Qt
        // platform.
        p.desktop = std::make_shared<X11DesktopWindows>();
        p.hotkeys = std::make_shared<X11Hotkeys>();
    }
#endif
#ifdef _WIN32
    // Windows ships eng.traineddata beside the program; Tesseract opens files by narrow
    // names in the system code page.
    p.windows_ocr = std::make_shared<Win32Ocr>();
    p.tesseract = std::make_shared<TesseractOcr>(
        QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
#else
    p.tesseract = std::make_shared<TesseractOcr>();
#endif
    return p;
}

} // namespace tw::platform
