#pragma once

#include <QString>

// Program-wide values, settled once at start-up before any window exists. Tests may set
// them directly.
namespace tw {

inline const QString APP_VERSION = QStringLiteral("v19.3");

extern QString APP_DIR;       // the folder that holds the program's main file
extern QString SETTINGS_FILE; // settings.json in APP_DIR
extern QString AUDIT_FILE;    // audit_log.csv in APP_DIR

extern bool IMAGING_AVAILABLE;
extern bool SERIAL_AVAILABLE;
extern bool THERMLINK_AVAILABLE;
extern QString THERMLINK_ERROR; // empty when the printer-protocol package loaded
extern bool F12_AVAILABLE;

// Sets APP_DIR and the paths of the files kept in it.
void set_app_dir(const QString& dir);

// Settles the capability flags for the components linked into this program. F12_AVAILABLE
// depends on the system, not on a component: start-up takes it from the platform.
void settle_capabilities();

} // namespace tw
