/*
 * Turns the program's start at login on and off through one registry value of the current user,
 * and reports whether it is on. Nothing is cached: each call opens the key, does its work and
 * closes it, so a change made elsewhere is seen at the next query. Failures to change the value
 * come back as text, with an empty string for success, while a failed query simply reads as off.
 */
#include "platform/win32/win32_login_start.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace tw::platform {

namespace {

// Takes the code as an argument because registry functions return it instead of setting the last
// error. The number stays in the message even when the system has no text for it.
std::string failure(const char* what, LSTATUS status) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = std::string(what) + " failed (error " + std::to_string(status) + ")";
    if (text) {
        std::string reason = win32::narrow(text);
        LocalFree(text);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
            reason.pop_back();
        }
        message += ": " + reason;
    }
    return message;
}

} // namespace

Win32LoginStart::Win32LoginStart(std::string run_key) : run_key_(std::move(run_key)) {}

bool Win32LoginStart::enabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::widen(run_key_).c_str(), 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer the call gives only the type and the size in bytes, which is all the
    // check below needs.
    const LSTATUS status =
        RegQueryValueExW(key, win32::widen(VALUE_NAME).c_str(), nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    // The size normally includes the terminator: an empty string takes 2 bytes, which is not more
    // than one wchar_t, and so counts as off.
    return status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) &&
           size > sizeof(wchar_t);
}

std::string Win32LoginStart::set_enabled(bool on, const std::string& program_path) {
    HKEY key = nullptr;
    // Creates the key when it is missing, even when turning off; KEY_SET_VALUE covers both writing
    // and deleting a value.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, win32::widen(run_key_).c_str(), 0, nullptr,
                                     0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return failure("Opening the Run key", status);
    }
    const std::wstring name = win32::widen(VALUE_NAME);
    if (on) {
        // Quoted, so that a folder with blanks in its name starts the right program.
        const std::wstring command = L"\"" + win32::widen(program_path) + L"\"";
        // The size is in bytes and includes the terminator: C:\a.exe has 8 characters, 10 with
        // quotes, so (10 + 1) * 2 = 22.
        status = RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(command.c_str()),
                                DWORD((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? std::string() : failure("Writing the Run value", status);
    }
    status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    // A value that is already gone is the wanted result, so turning off twice succeeds.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    return failure("Removing the Run value", status);
}

} // namespace tw::platform
