/*
 * Opens a file with its associated program and turns a failure into a readable message.
 */
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <shellapi.h>

namespace tw::platform {

// Returns an empty string on success, otherwise a text such as "[WinError 2] The system cannot
// find the file specified.: 'C:\a.txt'".
std::string Win32Shell::open_with_associated_program(const std::string& path) {
    // The returned HINSTANCE is no real handle, only a number to compare with 32.
    const auto code = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", win32::widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32) {
        return {};
    }
    // Values of 32 and below are errors; most share their numbers with GetLastError codes.
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring message = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) {
        LocalFree(buffer);
    }
    // Only the line break goes; the message keeps its full stop.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    std::string text = "[WinError " + std::to_string(code) + "] ";
    text += message.empty() ? "The file could not be opened" : win32::narrow(message);
    text += ": '" + path + "'";
    return text;
}

} // namespace tw::platform
