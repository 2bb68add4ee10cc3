// Systems other than Windows: flock on the lock file, fsync for durability.
#include "platform/file_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace tw::platform {

namespace {

// Takes a lock between processes by trying a non-blocking flock every 20 ms until a deadline, and
// makes file contents and folder changes durable through fsync. A granted descriptor passes into a
// FlockLock, whose destructor gives it up; when the lock is not granted, lock_file closes the
// descriptor itself.
constexpr std::chrono::milliseconds POLL{20};

class FlockLock : public FileLock {
public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override {
        flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    // A copy would unlock and close the same descriptor twice.
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;

private:
    int fd_;
};

} // namespace

FileLockResult lock_file(const QString& path, std::chrono::milliseconds timeout) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // LOCK_NB returns at once, so the deadline below can end the wait; a zero timeout still
        // gets this one try.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return {std::make_unique<FlockLock>(fd), false};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without locks: nothing can hold it against us.
            ::close(fd);
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return {nullptr, true};
        }
        std::this_thread::sleep_for(POLL);
    }
}

bool flush_to_disk(QFileDevice& file) {
    // fsync reaches only what the kernel already has, so Qt's own buffer must go first.
    return file.flush() && ::fsync(file.handle()) == 0;
}

QString replace_file(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}

bool flush_folder_to_disk(const QString& folder) {
    // Opened only for a descriptor that fsync accepts.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace tw::platform
