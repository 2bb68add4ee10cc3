#include "platform/win32/win32_instance.h"

#include <windows.h>

namespace tw::platform {

Win32SessionMutex::Win32SessionMutex(const std::wstring& name) {
    const std::wstring full = L"Local\\" + name;
    handle_ = CreateMutexW(nullptr, FALSE, full.c_str());
    first_ = handle_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

Win32SessionMutex::~Win32SessionMutex() {
    if (handle_) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

bool bring_window_to_front(const std::wstring& title) {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (!window) {
        return false;
    }
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    // The program the user just started may hand the foreground on: it has it itself.
    SetForegroundWindow(window);
    return true;
}

} // namespace tw::platform
