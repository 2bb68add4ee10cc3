/*
 * Converts between UTF-8 and UTF-16 and builds the error texts shared by the Win32 code. System
 * messages arrive as UTF-16, are trimmed there and only then narrowed.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <cstdio>

namespace tw::platform::win32 {

std::wstring widen(const std::string& utf8) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) {
        return {};
    }
    // The first call only measures, the second fills. With an explicit length no terminator is
    // counted, and embedded NULs pass through.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

} // namespace tw::platform::win32

namespace tw::platform::win32 {

namespace {

// A fixed set of UTF-16 units, independent of the locale; the zero-width space 0x200B is not in
// it.
bool is_space(wchar_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

// For text that is all white space `begin` reaches `end`, and the result is empty.
std::wstring trimmed(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_space(text[begin])) {
        ++begin;
    }
    while (end > begin && is_space(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string system_message(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring message = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) {
        LocalFree(buffer);
    }
    message = trimmed(message);
    char number[32];
    // HRESULTs read best in hexadecimal, plain system codes in decimal: 0x80070005 stays
    // "0x80070005", while 5 gives "Access is denied. (error 5)".
    if (code > 0xFFFF) {
        snprintf(number, sizeof number, "0x%08lX", code);
    } else {
        snprintf(number, sizeof number, "%lu", code);
    }
    if (message.empty()) {
        return std::string("error ") + number;
    }
    return narrow(message) + " (error " + number + ")";
}

// `read` is the number of items finished before the bound, so 0 means that none was read.
std::string walk_time_is_up(std::chrono::milliseconds bound, std::size_t read, const char* what) {
    return "time is up after " + std::to_string(bound.count()) + " ms: the " + what +
           " after the first " + std::to_string(read) + " were not read";
}

} // namespace tw::platform::win32
