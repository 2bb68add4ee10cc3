#pragma once

// Window helpers shared by the desktop seam and the hotkey listener.

#include "platform/interfaces.h"

#include <windows.h>

#include <string>

namespace tw::platform {

namespace win32 {

HWND to_hwnd(WindowHandle window);
WindowHandle from_hwnd(HWND hwnd);

// The window in the foreground now (GetForegroundWindow); null when there is none.
HWND _get_foreground_hwnd();
// The foreground window's title, asked afresh: a buffer of the title's length plus one
// character, read up to its first terminator. Empty when nothing is in front.
std::string _get_foreground_title();
// The title of `hwnd` as a hotkey press reads it, by the same rules as the foreground title
// (a window of this process without a message to it). Empty for a null handle.
std::string _press_title(HWND hwnd);
// A window's title: a buffer of length + 2 characters, filled with length + 1, trimmed.
std::string _title_of(HWND hwnd);

} // namespace win32

} // namespace tw::platform
