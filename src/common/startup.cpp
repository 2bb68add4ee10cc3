#include "common/startup.h"

#include <QDir>
#include <QtGui/qtgui-config.h>

namespace tw {

QString APP_DIR;
QString SETTINGS_FILE;
QString AUDIT_FILE;

bool IMAGING_AVAILABLE = false;
bool SERIAL_AVAILABLE = false;
bool THERMLINK_AVAILABLE = false;
QString THERMLINK_ERROR;
bool F12_AVAILABLE = false;

void set_app_dir(const QString& dir) {
    APP_DIR = QDir(dir).absolutePath();
    SETTINGS_FILE = QDir(APP_DIR).filePath(QStringLiteral("settings.json"));
    AUDIT_FILE = QDir(APP_DIR).filePath(QStringLiteral("audit_log.csv"));
}

void settle_capabilities() {
    // The imaging component is Qt Gui, linked in; it is usable when it can write the PNG
    // picture of the last label. Qt Gui writes PNG itself when it was built with it. (Asking
    // QImageWriter instead would load every image-format plugin at start-up, to ask each one.)
    IMAGING_AVAILABLE = QT_CONFIG(imageformat_png);
    // The serial-port component and the printer-protocol package are linked into the program,
    // so they are present whenever the program runs.
    SERIAL_AVAILABLE = true;
    THERMLINK_AVAILABLE = true;
    THERMLINK_ERROR.clear();
}

} // namespace tw
