#pragma once

#include <string>

namespace tw::platform::win32 {

// UTF-8 <-> UTF-16 for the wide Win32 API.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

} // namespace tw::platform::win32
