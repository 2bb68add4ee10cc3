#pragma once

// Real windows for the Wine tests (they need an X display: run under xvfb-run).

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tw::platform::fakes {

inline const wchar_t* test_window_class() {
    static const wchar_t* name = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TagwrightTestWindow";
        RegisterClassW(&wc);
        return L"TagwrightTestWindow";
    }();
    return name;
}

// A top-level window of this thread; visible unless told otherwise, shown without being
// activated (Wine without a window manager takes two seconds to close an active window).
inline HWND make_top_level(const std::wstring& title, int x = 50, int y = 60, int w = 400,
                           int h = 300, bool visible = true) {
    HWND hwnd = CreateWindowExW(0, test_window_class(), title.c_str(), WS_POPUP, x, y, w, h,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd && visible) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    return hwnd;
}

// A child control of `parent` of a system class ("STATIC", "EDIT") or of the test class.
inline HWND make_child(HWND parent, const wchar_t* cls, const std::wstring& text,
                       bool visible = true) {
    static int next_id = 100;
    return CreateWindowExW(WS_EX_NOPARENTNOTIFY, cls, text.c_str(),
                           WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 80, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(next_id++)),
                           GetModuleHandleW(nullptr), nullptr);
}

// Handles this thread's messages until `done` holds or `limit` passes; true when it held.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// Presses the key with its modifiers through the system's input queue; false when the
// system did not take every event.
inline bool press(unsigned modifiers, WORD vk) {
    std::vector<INPUT> in;
    const auto key = [&](WORD code, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = code;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    const std::pair<unsigned, WORD> mods[] = {
        {MOD_CONTROL, VK_CONTROL}, {MOD_SHIFT, VK_SHIFT}, {MOD_ALT, VK_MENU}};
    for (const auto& [bit, code] : mods) {
        if (modifiers & bit) {
            key(code, false);
        }
    }
    key(vk, false);
    key(vk, true);
    for (const auto& [bit, code] : mods) {
        if (modifiers & bit) {
            key(code, true);
        }
    }
    return SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

} // namespace tw::platform::fakes
