// Systems other than Windows: one lock file per user and display.
#include "platform/desktop_seams.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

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

// The signal handler's end of the pipe to the event loop: a handler may only write.
int end_request_fd = -1;

void on_end_signal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(end_request_fd, &byte, 1);
    errno = saved;
}

} // namespace

QuitOutcome quit_running_copy(const QString& program, const QString& /*window_title*/,
                              std::chrono::milliseconds wait) {
    QLockFile lock(lock_path(program));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        return QuitOutcome::NOT_RUNNING;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0 || ::kill(pid, SIGTERM) != 0) {
        // A lock that cannot be read, or whose process cannot be signalled, is not ours to end.
        return lock.tryLock(0) ? QuitOutcome::NOT_RUNNING : QuitOutcome::STILL_RUNNING;
    }
    constexpr int POLL_MS = 100;
    for (auto waited = std::chrono::milliseconds(0); waited < wait;
         waited += std::chrono::milliseconds(POLL_MS)) {
        if (lock.tryLock(0)) {
            return QuitOutcome::CLOSED;
        }
        QThread::msleep(POLL_MS);
    }
    return lock.tryLock(0) ? QuitOutcome::CLOSED : QuitOutcome::STILL_RUNNING;
}

int end_process(int status) {
    return status;
}

void on_end_request(const QString& /*program*/, std::function<void()> request) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return;
    }
    end_request_fd = fds[1];
    auto* notifier =
        new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [fd = fds[0], request = std::move(request)] {
                         char bytes[16];
                         [[maybe_unused]] const ssize_t got = ::read(fd, bytes, sizeof bytes);
                         request();
                     });
    struct sigaction action = {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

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
