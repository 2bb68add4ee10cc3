// Systems other than Windows: one lock file per user and display.
#include "platform/desktop_seams.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace tw::platform {

namespace {

class LockFileClaim : public InstanceClaim {
public:
    explicit LockFileClaim(const QString& path) : lock_(path) {
        // A lock is stale only when its program is gone, never because it is old.
        lock_.setStaleLockTime(0);
    }
    // A lock that cannot be made at all (no folder, no right to write) never keeps the program
    // from starting: only a lock another copy holds does.
    bool claim() { return lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError; }

private:
    QLockFile lock_;
};

// The user's runtime folder ($XDG_RUNTIME_DIR), which lives as long as the login; the display
// in the name keeps two sessions of one user apart.
QString lock_path(const QString& program) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    QString display = qEnvironmentVariable("DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
    for (QChar& ch : display) {
        if (!ch.isLetterOrNumber()) {
            ch = QLatin1Char('_');
        }
    }
    return QDir(folder).filePath(program.toLower() + QLatin1Char('-') + display +
                                 QStringLiteral(".lock"));
}

} // namespace

std::unique_ptr<InstanceClaim> claim_single_instance(const QString& program,
                                                     const QString& window_title) {
    auto claim = std::make_unique<LockFileClaim>(lock_path(program));
    if (claim->claim()) {
        return claim;
    }
    bring_to_front(window_title);
    return nullptr;
}

} // namespace tw::platform
