// The Tesseract library on Windows: from the program's own folder, where the Windows build
// ships it, by its full path; its dependencies are looked for in that folder first. Built only
// with Tesseract for MinGW-w64, so this file belongs to tw_platform (and the Tesseract test),
// not to tw_platform_win32 beside it; it uses Win32 and the standard library alone.
#include "platform/tesseract_library.h"
#include "platform/win32/win32_text.h"

#include <leptonica/allheaders.h>
#include <windows.h>

namespace tw::platform::tesseract_library {

namespace {

// Leptonica (loaded with the library) is built without image codecs here and would warn
// about them on every start of the engine.
void quiet_leptonica() {
    if (HMODULE leptonica = GetModuleHandleW(L"" TW_LEPTONICA_LIBRARY)) {
        if (auto set_severity = reinterpret_cast<decltype(&setMsgSeverity)>(
                reinterpret_cast<void*>(GetProcAddress(leptonica, "setMsgSeverity")))) {
            set_severity(L_SEVERITY_NONE);
        }
    }
}

} // namespace

Handle open(std::string& why) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) {
            why = win32::system_message(GetLastError());
            return nullptr;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"" TW_TESSERACT_LIBRARY;
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        why = win32::system_message(GetLastError());
        return nullptr;
    }
    quiet_leptonica();
    return library;
}

void* find(Handle library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void close(Handle library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace tw::platform::tesseract_library
