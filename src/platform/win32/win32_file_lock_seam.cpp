// Windows: the file lock and disk flushes through Win32FileLock.
#include "platform/file_lock.h"
#include "platform/win32/win32_file_lock.h"

#include <QDir>
#include <QFileDevice>

namespace tw::platform {

namespace {

// Owns the native lock behind the FileLock interface, so destroying this object releases it.
class Win32Lock : public FileLock {
public:
    Win32Lock(const QString& path, std::chrono::milliseconds timeout)
        : lock_(QDir::toNativeSeparators(path).toStdWString(), timeout) {}
    Win32FileLock::State state() const { return lock_.state(); }

private:
    Win32FileLock lock_;
};

} // namespace

FileLockResult lock_file(const QString& path, std::chrono::milliseconds timeout) {
    auto lock = std::make_unique<Win32Lock>(path, timeout);
    // Only a held lock is handed on. In the other cases `lock` is destroyed on return, which
    // closes its file handle.
    switch (lock->state()) {
    case Win32FileLock::State::held:
        return {std::move(lock), false};
    case Win32FileLock::State::busy:
        return {nullptr, true};
    case Win32FileLock::State::unavailable:
        break;
    }
    return {};
}

bool flush_to_disk(QFileDevice& file) {
    // Qt's own buffer must reach the system first, or the disk flush would miss it; when that
    // fails the second step is skipped. The second step opens the file by name, so it must still
    // exist under `fileName()`.
    return file.flush() &&
           win32_flush_file(QDir::toNativeSeparators(file.fileName()).toStdWString());
}

QString replace_file(const QString& from, const QString& to) {
    // The native call's empty string for success passes through unchanged.
    return QString::fromStdWString(win32_replace_file(QDir::toNativeSeparators(from).toStdWString(),
                                                      QDir::toNativeSeparators(to).toStdWString()));
}

// A rename on NTFS is made durable by the file system's own journal.
bool flush_folder_to_disk(const QString&) {
    return true;
}

} // namespace tw::platform
