// The Bluetooth transport where Qt has no Bluetooth module (the MinGW build of Qt for Windows
// is made without one). The program prints over the serial link and never makes this
// transport; a caller that does gets an OSError, as for an address it cannot reach.
#include "thermlink/printer.h"

#include "common/errors.h"

#include <QObject>

// Never made: the constructor below throws before any socket exists. The type is complete
// here only so that the transport's socket holder can be destroyed.
class QBluetoothSocket : public QObject {};

namespace tw::thermlink {

BluetoothTransport::BluetoothTransport(const QString& address) {
    throw OSError(
        QStringLiteral("could not connect to %1: Bluetooth is not available in this build")
            .arg(address));
}

BluetoothTransport::~BluetoothTransport() = default;

QByteArray BluetoothTransport::read(int) {
    return {};
}

qint64 BluetoothTransport::write(const QByteArray&) {
    return -1;
}

} // namespace tw::thermlink
