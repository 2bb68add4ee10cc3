#pragma once

#include "platform/interfaces.h"

#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace tw::platform {

// The windows of an X11 desktop, read from the properties that window managers (EWMH) and
// clients (ICCCM) set. X11 has no control texts: descendants() and child_texts() are empty.
// One object is used by one thread at a time.
class X11DesktopWindows : public DesktopWindows {
public:
    // Opens an own connection to the display named by DISPLAY at the first query. Without
    // one every query answers "nothing", and window_title() throws.
    X11DesktopWindows();
    // Uses `connection` and its screen `screen_number`; the caller keeps the connection open
    // for as long as this object lives.
    X11DesktopWindows(xcb_connection_t* connection, int screen_number);
    ~X11DesktopWindows() override;
    X11DesktopWindows(const X11DesktopWindows&) = delete;
    X11DesktopWindows& operator=(const X11DesktopWindows&) = delete;

    bool connected() const;

    // The window the window manager calls active (_NET_ACTIVE_WINDOW); without one, the
    // window with the input focus walked up to its client (top-level) window.
    WindowHandle foreground_window() override;
    // The foreground window's title as the window has it (not trimmed).
    std::string foreground_title() override;
    // A window's title as the window has it (not trimmed), as a hotkey press reads it; empty
    // for no window or one that is gone.
    std::string press_title(WindowHandle window);
    // _NET_WM_NAME (UTF-8), else WM_NAME; trimmed. Throws std::runtime_error for a window
    // that does not exist.
    std::string window_title(WindowHandle window) override;
    // Mapped and viewable, or iconified (as a minimised window is visible on Windows).
    bool is_visible(WindowHandle window) override;
    // _NET_WM_PID; 0 when the client did not set it.
    std::uint32_t process_id(WindowHandle window) override;
    // The program of the process _NET_WM_PID names: /proc/<pid>/exe, else /proc/<pid>/comm.
    std::string process_image_name(WindowHandle window) override;
    // The window manager's client list (_NET_CLIENT_LIST); without a window manager, the root
    // window's children from the top of the stack down.
    WindowList top_level_windows() override;
    WindowList descendants(WindowHandle) override { return {}; }
    TextWalk child_texts(WindowHandle) override { return {{}, {}, {}, false}; }
    // The window's inside in root-window coordinates.
    std::optional<WindowRect> window_rect(WindowHandle window) override;

    // Maps the window, asks the window manager to make it the active one (_NET_ACTIVE_WINDOW),
    // and, for a desktop without one, raises it and gives it the input focus. False when
    // there is no display or no such window.
    bool activate(WindowHandle window);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;

    // The title, cut at its first zero; absent when the window does not exist.
    std::optional<std::string> _raw_title(WindowHandle window);
};

namespace x11 {

// `text` without white space (ASCII and Unicode) at either end; `text` is UTF-8.
std::string trim_white(const std::string& text);
// Latin-1 bytes (the X STRING type) as UTF-8.
std::string latin1_to_utf8(const std::string& latin1);

} // namespace x11

} // namespace tw::platform
