#pragma once

#include "platform/interfaces.h"

#include <windows.h>

#include <chrono>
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
// A window's title: a buffer of length + 2 characters, filled with length + 1, trimmed.
std::string _title_of(HWND hwnd);

} // namespace win32

// The desktop's windows through user32. Control texts are asked for with window messages
// that give up on a program that does not answer: each control gets `per_control` for its
// two messages and one walk gets `per_walk` in all; a control that runs out is skipped.
class Win32DesktopWindows : public DesktopWindows {
public:
    static constexpr std::chrono::milliseconds PER_CONTROL{200};
    static constexpr std::chrono::milliseconds PER_WALK{2000};

    explicit Win32DesktopWindows(std::chrono::milliseconds per_control = PER_CONTROL,
                                 std::chrono::milliseconds per_walk = PER_WALK);

    WindowHandle foreground_window() override;
    std::string foreground_title() override;
    std::string window_title(WindowHandle window) override;
    bool is_visible(WindowHandle window) override;
    std::uint32_t process_id(WindowHandle window) override;
    WindowList top_level_windows() override;
    WindowList descendants(WindowHandle window) override;
    TextWalk child_texts(WindowHandle window) override;
    std::optional<WindowRect> window_rect(WindowHandle window) override;

private:
    std::chrono::milliseconds per_control_;
    std::chrono::milliseconds per_walk_;
};

} // namespace tw::platform
