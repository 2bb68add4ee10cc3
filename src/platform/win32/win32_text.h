#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tw::platform::win32 {

// UTF-8 <-> UTF-16 for the wide Win32 API.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

} // namespace tw::platform::win32

namespace tw::platform::win32 {

// The text without white space at either end.
std::wstring trimmed(const std::wstring& text);

// "message (error N)" for a system error code or an HRESULT, from the system's message table.
std::string system_message(unsigned long code);

// The error of a walk that its time bound cut short: "time is up after 2000 ms: the
// controls after the first 37 were not read" (`what` names the things walked).
std::string walk_time_is_up(std::chrono::milliseconds bound, std::size_t read, const char* what);

} // namespace tw::platform::win32
