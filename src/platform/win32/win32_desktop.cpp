#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_windows.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tw::platform {

namespace win32 {

HWND to_hwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle from_hwnd(HWND hwnd) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd));
}

HWND _get_foreground_hwnd() {
    return GetForegroundWindow();
}

namespace {

// The title as the system keeps it, read without a message to the window. A window of this
// process answers WM_GETTEXT (and GetWindowTextLengthW) on the thread that made it, which may be
// the GUI thread waiting for the caller to end.
std::wstring kept_title(HWND hwnd) {
    constexpr std::size_t LONGEST = std::size_t(1) << 20;
    std::wstring buffer(256, L'\0');
    for (;;) {
        const int n = std::max(InternalGetWindowText(hwnd, buffer.data(), int(buffer.size())), 0);
        if (std::size_t(n) + 1 < buffer.size() || buffer.size() >= LONGEST) {
            buffer.resize(std::size_t(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string _get_foreground_title() {
    return _press_title(GetForegroundWindow());
}

std::string _press_title(HWND hwnd) {
    if (!hwnd) {
        return {};
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId()) {
        return narrow(kept_title(hwnd));
    }
    const int length = std::max(GetWindowTextLengthW(hwnd), 0);
    std::wstring buffer(size_t(length) + 1, L'\0');
    GetWindowTextW(hwnd, buffer.data(), length + 1);
    return narrow(std::wstring(buffer.c_str()));
}

std::string _title_of(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) {
        return {};
    }
    std::wstring buffer(size_t(length) + 2, L'\0');
    GetWindowTextW(hwnd, buffer.data(), length + 1);
    return narrow(trimmed(std::wstring(buffer.c_str())));
}

} // namespace win32

namespace {

using Steady = std::chrono::steady_clock;

std::string invalid_window() {
    return win32::system_message(ERROR_INVALID_WINDOW_HANDLE);
}

BOOL CALLBACK collect_window(HWND hwnd, LPARAM list) {
    try {
        reinterpret_cast<WindowList*>(list)->windows.push_back(win32::from_hwnd(hwnd));
    } catch (...) {
        // Out of memory: the window is left out.
    }
    return TRUE;
}

// The longest control text read: another program may claim any length, and a buffer is
// allocated for what it claims.
constexpr LRESULT LONGEST_CONTROL_TEXT = 64 * 1024;

// One walk over a window's descendants, reading each visible control's text and rectangle.
struct TextCollector {
    std::vector<std::string> texts;
    std::vector<std::optional<WindowRect>> rects;
    std::chrono::milliseconds per_control;
    Steady::time_point walk_deadline;
    std::size_t visited = 0;
    bool cut_short = false; // the walk's time ran out with controls left to read

    // Sends `message` and waits at most until `deadline`, giving up at once on a window whose
    // thread the system considers hung. False when it failed or ran out of time.
    static bool send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                     Steady::time_point deadline, DWORD_PTR& result) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0) {
            return false;
        }
        return SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                   UINT(left.count()), &result) != 0;
    }

    void read(HWND hwnd) {
        const Steady::time_point deadline = std::min(Steady::now() + per_control, walk_deadline);
        DWORD_PTR answer = 0;
        if (!send(hwnd, WM_GETTEXTLENGTH, 0, 0, deadline, answer)) {
            return;
        }
        const LRESULT length = std::min(static_cast<LRESULT>(answer), LONGEST_CONTROL_TEXT);
        if (length <= 0) {
            return;
        }
        const size_t n = size_t(length);
        auto buffer = std::make_unique<wchar_t[]>(n + 2);
        std::fill_n(buffer.get(), n + 2, L'\0');
        DWORD_PTR copied = 0;
        if (!send(hwnd, WM_GETTEXT, WPARAM(n + 1), reinterpret_cast<LPARAM>(buffer.get()), deadline,
                  copied)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == GetCurrentProcessId()) {
                // A window of this process gets the buffer's address itself and may still
                // write into it after the wait gave up: the buffer must outlive it.
                buffer.release();
            }
            return;
        }
        const std::wstring text = win32::trimmed(std::wstring(buffer.get()));
        if (text.empty()) {
            return;
        }
        std::optional<WindowRect> rect;
        if (RECT r{}; GetWindowRect(hwnd, &r)) {
            rect = WindowRect{r.left, r.top, r.right, r.bottom};
        }
        texts.push_back(win32::narrow(text));
        rects.push_back(rect);
    }

    // Less than a millisecond left: no wait can use it (the waits count whole milliseconds),
    // so every control left would be skipped without being asked.
    bool time_is_up() const { return walk_deadline - Steady::now() < std::chrono::milliseconds(1); }

    static BOOL CALLBACK visit(HWND hwnd, LPARAM self) {
        auto& walk = *reinterpret_cast<TextCollector*>(self);
        if (walk.time_is_up()) {
            walk.cut_short = true;
            return FALSE; // the walk's time is up: the remaining controls are skipped
        }
        ++walk.visited;
        if (!IsWindowVisible(hwnd)) {
            return TRUE; // not on the screen: no evidence of what the window shows
        }
        try {
            walk.read(hwnd);
        } catch (...) {
            // This control is skipped.
        }
        return TRUE;
    }
};

} // namespace

Win32DesktopWindows::Win32DesktopWindows(std::chrono::milliseconds per_control,
                                         std::chrono::milliseconds per_walk)
    : per_control_(per_control), per_walk_(per_walk) {}

WindowHandle Win32DesktopWindows::foreground_window() {
    return win32::from_hwnd(win32::_get_foreground_hwnd());
}

std::string Win32DesktopWindows::foreground_title() {
    return win32::_get_foreground_title();
}

std::string Win32DesktopWindows::window_title(WindowHandle window) {
    const HWND hwnd = win32::to_hwnd(window);
    if (!IsWindow(hwnd)) {
        throw std::runtime_error(invalid_window());
    }
    return win32::_title_of(hwnd);
}

bool Win32DesktopWindows::is_visible(WindowHandle window) {
    return IsWindowVisible(win32::to_hwnd(window)) != FALSE;
}

std::uint32_t Win32DesktopWindows::process_id(WindowHandle window) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(win32::to_hwnd(window), &pid) == 0) {
        return 0;
    }
    return pid;
}

std::string Win32DesktopWindows::process_image_name(WindowHandle window) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(win32::to_hwnd(window), &pid) == 0 || pid == 0) {
        return {};
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD size = DWORD(path.size());
    BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        path.assign(32768, L'\0'); // the longest path the system has
        size = DWORD(path.size());
        ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    }
    CloseHandle(process);
    if (!ok) {
        return {};
    }
    path.resize(size);
    const std::size_t slash = path.find_last_of(L"\\/");
    return win32::narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

WindowList Win32DesktopWindows::top_level_windows() {
    WindowList list;
    SetLastError(ERROR_SUCCESS);
    if (!EnumWindows(collect_window, reinterpret_cast<LPARAM>(&list))) {
        list.error = win32::system_message(GetLastError());
    }
    return list;
}

WindowList Win32DesktopWindows::descendants(WindowHandle window) {
    WindowList list;
    const HWND hwnd = win32::to_hwnd(window);
    if (!IsWindow(hwnd)) {
        list.error = invalid_window();
        return list;
    }
    // The answer of EnumChildWindows carries no meaning; a parent without children is no
    // failure.
    EnumChildWindows(hwnd, collect_window, reinterpret_cast<LPARAM>(&list));
    return list;
}

TextWalk Win32DesktopWindows::child_texts(WindowHandle window) {
    TextWalk walk;
    const HWND hwnd = win32::to_hwnd(window);
    if (!IsWindow(hwnd)) {
        walk.error = invalid_window();
        return walk;
    }
    TextCollector collector{{}, {}, per_control_, Steady::now() + per_walk_};
    EnumChildWindows(hwnd, TextCollector::visit, reinterpret_cast<LPARAM>(&collector));
    walk.texts = std::move(collector.texts);
    walk.rects = std::move(collector.rects);
    if (collector.cut_short) {
        // Said through the walk's error, so that a date among the unread controls is not lost
        // without a trace.
        walk.error = win32::walk_time_is_up(per_walk_, collector.visited, "controls");
    }
    return walk;
}

std::optional<WindowRect> Win32DesktopWindows::window_rect(WindowHandle window) {
    RECT r{};
    if (!GetWindowRect(win32::to_hwnd(window), &r)) {
        return std::nullopt;
    }
    return WindowRect{r.left, r.top, r.right, r.bottom};
}

} // namespace tw::platform
