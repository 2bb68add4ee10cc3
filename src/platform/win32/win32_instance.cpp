#include "platform/win32/win32_instance.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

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

bool session_mutex_held(const std::wstring& name) {
    const std::wstring full = L"Local\\" + name;
    HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, full.c_str());
    if (!handle) {
        // Any failure but "no such object" means it is there (access denied: held by another
        // account's program in this session namespace is still a holder).
        return GetLastError() != ERROR_FILE_NOT_FOUND;
    }
    CloseHandle(handle);
    return true;
}

unsigned end_request_message(const std::wstring& name) {
    const std::wstring message = name + L".EndRequest";
    return RegisterWindowMessageW(message.c_str());
}

bool post_to_window(const std::wstring& title, unsigned message) {
    HWND window = FindWindowW(nullptr, title.c_str());
    return window && PostMessageW(window, message, 0, 0);
}

bool post_close_to_window(const std::wstring& title) {
    return post_to_window(title, WM_CLOSE);
}

unsigned message_of(const void* native_message) {
    return static_cast<const MSG*>(native_message)->message;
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

void terminate_this_process(int status) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::abort(); // not reached: the process ends in the call above
}

} // namespace tw::platform
