/*
 * Locks one byte of a file by trying again and again until a deadline, and offers two helpers that
 * push a file's change through to the disk. The constructor does all the waiting and leaves the
 * outcome in `state_`, which starts as unavailable and changes only to held or busy. The
 * destructor undoes just what the constructor got done. The two helpers share no state with the
 * lock.
 */
#include "platform/win32/win32_file_lock.h"

#include <windows.h>

#include <thread>

namespace tw::platform {

namespace {

constexpr std::chrono::milliseconds POLL{20};

} // namespace

Win32FileLock::Win32FileLock(const std::wstring& path, std::chrono::milliseconds timeout) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    // Stored before the first try, so the destructor closes the file in the busy and unavailable
    // cases too.
    handle_ = file;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Zeroed, so the lock covers the byte at offset 0; the destructor must unlock the same
        // range. Windows lets a range past the end be locked, so an empty file works.
        OVERLAPPED at{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            state_ = State::held;
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            // A file system without byte-range locks: nothing can hold it against us.
            return;
        }
        // Checked after the try, so a timeout of zero still gets one attempt. With 50 ms the tries
        // come at about 0, 20, 40 and 60 ms, a little past the deadline.
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = State::busy;
            return;
        }
        std::this_thread::sleep_for(POLL);
    }
}

Win32FileLock::~Win32FileLock() {
    if (!handle_) {
        return;
    }
    if (state_ == State::held) {
        OVERLAPPED at{};
        UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &at);
    }
    CloseHandle(static_cast<HANDLE>(handle_));
}

std::wstring win32_replace_file(const std::wstring& from, const std::wstring& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::wstring();
    }
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // An empty result means success, so a code without a system text still gives words.
    std::wstring message = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text) {
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message;
}

bool win32_flush_file(const std::wstring& path) {
    // FlushFileBuffers needs a handle with write access; OPEN_EXISTING makes a missing file a
    // failure instead of creating it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return ok;
}

} // namespace tw::platform
