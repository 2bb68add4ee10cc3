// The parts of the real platform that Qt provides on every system.
#include "platform/qt_platform.h"

#include "platform/system_clock.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSerialPortInfo>

#include <cmath>
#include <stdexcept>

namespace tw::platform {

namespace {

std::optional<QString> non_empty(const QString& s) {
    if (s.isEmpty()) {
        return std::nullopt;
    }
    return s;
}

class QtSerialPorts : public SerialPorts {
public:
    QList<SerialPortRecord> list_ports() override { return list_system_serial_ports(); }
};

class QtScreenCapture : public ScreenCapture {
public:
    bool available() override {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    }
    QImage grab(const std::optional<WindowRect>& box) override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) {
            throw std::runtime_error("no primary screen");
        }
        QPixmap shot;
        if (box) {
            // The box is in the system's own pixels, as the desktop seam gives window
            // rectangles; Qt places a grab in device-independent pixels, relative to the
            // screen's origin (which both share). On a scaled screen the grab then holds the
            // box's own pixels again.
            const QRect g = screen->geometry();
            const qreal ratio = screen->devicePixelRatio();
            const auto left = int(std::floor(qreal(box->left - g.x()) / ratio));
            const auto top = int(std::floor(qreal(box->top - g.y()) / ratio));
            const auto right = int(std::ceil(qreal(box->right - g.x()) / ratio));
            const auto bottom = int(std::ceil(qreal(box->bottom - g.y()) / ratio));
            shot = screen->grabWindow(0, left, top, right - left, bottom - top);
        } else {
            shot = screen->grabWindow(0);
        }
        if (shot.isNull()) {
            throw std::runtime_error("the screen could not be captured");
        }
        return shot.toImage();
    }
};

} // namespace

QList<SerialPortRecord> list_system_serial_ports() {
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
            r.hwid = QStringLiteral("USB VID:PID=%1:%2")
                         .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                         .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                         .toUpper();
            if (!info.serialNumber().isEmpty()) {
                r.hwid += QStringLiteral(" SER=") + info.serialNumber();
            }
        } else {
            r.hwid = info.systemLocation();
        }
        out.append(r);
    }
    return out;
}

Platform qt_platform_parts() {
    Platform p;
    p.clock = std::make_shared<SystemClock>();
    p.serial_ports = std::make_shared<QtSerialPorts>();
    p.screen = std::make_shared<QtScreenCapture>();
    return p;
}

} // namespace tw::platform
