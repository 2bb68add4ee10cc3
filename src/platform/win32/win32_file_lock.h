#pragma once

#include <chrono>
#include <string>

namespace tw::platform {

// An exclusive LockFileEx lock on the file at `path` (created when missing), held while the
// object lives. The file is opened with every sharing mode, so readers of it are never kept
// out; only other holders of this lock are.
class Win32FileLock {
public:
    enum class State { held, busy, unavailable };

    // Waits up to `timeout` for another holder to let the lock go.
    Win32FileLock(const std::wstring& path, std::chrono::milliseconds timeout);
    ~Win32FileLock();
    Win32FileLock(const Win32FileLock&) = delete;
    Win32FileLock& operator=(const Win32FileLock&) = delete;

    State state() const { return state_; }

private:
    void* handle_ = nullptr;
    State state_ = State::unavailable;
};

// MoveFileExW replacing `to`, written through to the disk; empty when done, else the system's
// error message.
std::wstring win32_replace_file(const std::wstring& from, const std::wstring& to);

// Writes the cached data of the file at `path` through to the disk (FlushFileBuffers on a
// handle of its own, which flushes the file whichever handle wrote it).
bool win32_flush_file(const std::wstring& path);

} // namespace tw::platform
