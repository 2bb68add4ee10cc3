/*
 * Carries the printer protocol's bytes over a Bluetooth RFCOMM socket and puts blocking calls over
 * its asynchronous signals. The constructor connects or throws, so a new transport starts out
 * connected; read() then waits for bytes up to a time limit, while write() hands its bytes over
 * without waiting. Connecting and reading share wait_on(), which returns no verdict: its callers
 * look at the socket afterwards to tell success, timeout and failure apart.
 */
#include "thermlink/printer.h"

#include "common/errors.h"

#include <QBluetoothAddress>
#include <QBluetoothSocket>
#include <QEventLoop>
#include <QTimer>

namespace tw::thermlink {

namespace {

// Runs a local event loop until `done` says so or `timeout_ms` passes; the socket's
// notifications are delivered meanwhile.
template <typename Done> void wait_on(QBluetoothSocket& sock, int timeout_ms, Done done) {
    // A condition already met must return here: its signal has been delivered and will not come
    // again, so the loop would sit out the whole timeout.
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
        if (done()) {
            loop.quit();
        }
    };
    QObject::connect(&sock, &QBluetoothSocket::connected, &loop, check);
    QObject::connect(&sock, &QBluetoothSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&sock, &QBluetoothSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&sock, &QIODevice::readyRead, &loop, check);
    timer.start(timeout_ms);
    loop.exec();
}

} // namespace

BluetoothTransport::BluetoothTransport(const QString& address) {
    const QBluetoothAddress bt_address(address);
    if (bt_address.isNull()) {
        throw OSError(QStringLiteral("not a Bluetooth address: %1").arg(address));
    }
    _sock = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
    _sock->connectToService(bt_address, RFCOMM_CHANNEL);
    wait_on(*_sock, CONNECT_TIMEOUT_MS, [this] {
        return _sock->state() == QBluetoothSocket::SocketState::ConnectedState ||
               _sock->error() != QBluetoothSocket::SocketError::NoSocketError;
    });
    if (_sock->state() != QBluetoothSocket::SocketState::ConnectedState) {
        const QString reason = _sock->error() != QBluetoothSocket::SocketError::NoSocketError
                                   ? _sock->errorString()
                                   : QStringLiteral("timed out");
        _sock->abort();
        throw OSError(QStringLiteral("could not connect to %1: %2").arg(address, reason));
    }
}

BluetoothTransport::~BluetoothTransport() {
    if (_sock) {
        _sock->abort();
    }
}

QByteArray BluetoothTransport::read(int length) {
    wait_on(*_sock, READ_TIMEOUT_MS, [this] {
        return _sock->bytesAvailable() > 0 ||
               _sock->state() != QBluetoothSocket::SocketState::ConnectedState;
    });
    // A lost link is an error only once the buffer is empty, so bytes that came before the
    // disconnection are still handed out. On a timeout with the link up, the read below gives an
    // empty array, which the client takes as a pass without news.
    if (_sock->bytesAvailable() == 0 &&
        _sock->state() != QBluetoothSocket::SocketState::ConnectedState) {
        throw OSError(QStringLiteral("Bluetooth read failed: %1").arg(_sock->errorString()));
    }
    return _sock->read(length);
}

qint64 BluetoothTransport::write(const QByteArray& data) {
    const qint64 sent = _sock->write(data);
    if (sent < 0) {
        throw OSError(QStringLiteral("Bluetooth write failed: %1").arg(_sock->errorString()));
    }
    return sent;
}

} // namespace tw::thermlink
