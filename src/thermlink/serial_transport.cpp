/*
 * Gives blocking reads and writes with time limits on top of QSerialPort. The constructor settles
 * the port name, opens the port and then sets the speed, so a finished object starts with an open
 * port. Reading and writing both clear the old error first, wait in steps, and hand each failed
 * wait to check_port_error, which throws for a port failure but lets a plain time-out pass.
 */
#include "thermlink/printer.h"

#include "common/errors.h"
#include "thermlink/errors.h"

#include <QDeadlineTimer>
#include <QSerialPort>

namespace tw::thermlink {

// An empty lister falls back to the system's enumeration. It is stored before the body runs,
// because _detect_port calls it.
SerialTransport::SerialTransport(const QString& port, SerialPortLister lister)
    : lister_(lister ? std::move(lister) : SerialPortLister(platform::list_system_serial_ports)),
      port_(port) {
    if (port_ == QLatin1String("auto")) {
        port_ = _detect_port();
    }
    _serial = std::make_unique<QSerialPort>();
    _serial->setPortName(port_);
    if (!_serial->open(QIODevice::ReadWrite)) {
        PortOpenError::Reason reason = PortOpenError::Reason::Other;
        switch (_serial->error()) {
        case QSerialPort::DeviceNotFoundError:
            reason = PortOpenError::Reason::NotFound;
            break;
        case QSerialPort::PermissionError: // Windows: another program holds the port
        case QSerialPort::OpenError:
            reason = PortOpenError::Reason::InUse;
            break;
        default:
            break;
        }
        throw PortOpenError(
            reason,
            QStringLiteral("could not open port %1: %2").arg(port_, _serial->errorString()));
    }
    // The reason is copied before close(), which resets the error string.
    if (!_serial->setBaudRate(BAUD_RATE)) {
        const QString reason = _serial->errorString();
        _serial->close();
        throw OSError(QStringLiteral("could not configure port %1: %2").arg(port_, reason));
    }
}

SerialTransport::~SerialTransport() {
    if (_serial) {
        _serial->close();
    }
}

QString SerialTransport::_detect_port() const {
    const QList<platform::SerialPortRecord> ports = lister_();
    if (ports.isEmpty()) {
        throw OSError(QStringLiteral("No serial ports detected"));
    }
    if (ports.size() > 1) {
        QString text = QStringLiteral("Too many serial ports, please select specific one:");
        for (const platform::SerialPortRecord& p : ports) {
            text += QStringLiteral("\n- %1 : %2 [%3]")
                        .arg(p.device, p.description.value_or(QString()), p.hwid);
        }
        throw OSError(text);
    }
    return ports.first().device;
}

void SerialTransport::check_port_error(const char* what) const {
    const QSerialPort::SerialPortError error = _serial->error();
    // A wait that merely ran out leaves TimeoutError behind, so it is no failure here; the callers
    // decide what a time-out means.
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
        QString kind;
        switch (error) {
        case QSerialPort::ResourceError:
            kind = QStringLiteral("the device went away");
            break;
        case QSerialPort::ReadError:
            kind = QStringLiteral("read error");
            break;
        case QSerialPort::WriteError:
            kind = QStringLiteral("write error");
            break;
        default:
            kind = QStringLiteral("error %1").arg(int(error));
            break;
        }
        throw OSError(QStringLiteral("%1 on port %2 failed: %3 (%4)")
                          .arg(QLatin1String(what), port_, kind, _serial->errorString()));
    }
    if (!_serial->isOpen()) {
        throw OSError(QStringLiteral("%1 on port %2 failed: the port is closed")
                          .arg(QLatin1String(what), port_));
    }
}

QByteArray SerialTransport::read(int length) {
    // The deadline is fixed once, so bytes that trickle in do not extend it: if the first arrive
    // after 200 ms, about 300 ms remain for the rest.
    const QDeadlineTimer deadline(READ_TIMEOUT_MS);
    _serial->clearError();
    while (_serial->bytesAvailable() < length) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            break;
        }
        if (!_serial->waitForReadyRead(int(left))) {
            check_port_error("read");
        }
    }
    // After a time-out this may be shorter than `length` or empty; bytes beyond `length` stay
    // buffered for the next read.
    return _serial->read(length);
}

qint64 SerialTransport::write(const QByteArray& data) {
    _serial->clearError();
    if (_serial->write(data) != data.size()) {
        check_port_error("write");
        throw OSError(QStringLiteral("write on port %1 failed").arg(port_));
    }
    // QSerialPort::write only queues the bytes, so the loop waits until the queue is empty.
    while (_serial->bytesToWrite() > 0) {
        const qint64 before = _serial->bytesToWrite();
        if (!_serial->waitForBytesWritten(WRITE_STALL_TIMEOUT_MS)) {
            check_port_error("write");
            // The limit applies to each wait, not to the whole write: a wait that fails but
            // brought 300 queued bytes down to 100 goes round again, while one that still finds
            // 300 throws.
            if (_serial->bytesToWrite() == before) {
                throw OSError(QStringLiteral("write on port %1 failed: no progress for %2 s")
                                  .arg(port_)
                                  .arg(WRITE_STALL_TIMEOUT_MS / 1000));
            }
        }
    }
    return data.size();
}

} // namespace tw::thermlink
