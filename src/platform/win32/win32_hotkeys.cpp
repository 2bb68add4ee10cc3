#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_windows.h"

#include <windows.h>

#include <atomic>
#include <future>
#include <thread>

namespace tw::platform {

namespace {

class Win32Listener : public HotkeyListener {
public:
    Win32Listener(unsigned modifiers, unsigned key, HotkeyEvents events)
        : modifiers_(modifiers), key_(key), events_(std::move(events)) {
        std::promise<DWORD> queue_ready;
        std::future<DWORD> thread_id = queue_ready.get_future();
        thread_ = std::thread([this, ready = std::move(queue_ready)]() mutable { run(ready); });
        // The thread has a message queue once it answers, so WM_QUIT posted by stop() cannot
        // be lost however early stop() comes.
        thread_id_ = thread_id.get();
    }

    ~Win32Listener() override {
        stop();
        if (thread_.joinable()) {
            thread_.detach(); // stop() was called on the listener thread itself
        }
    }

    void stop() override {
        running_ = false;
        if (!thread_.joinable()) {
            return;
        }
        // Fails only when the thread has already ended (its registration failed).
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        if (std::this_thread::get_id() == thread_.get_id()) {
            return; // from inside a callback: the loop ends when the callback returns
        }
        thread_.join();
    }

private:
    void run(std::promise<DWORD>& queue_ready) {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // creates the queue
        queue_ready.set_value(GetCurrentThreadId());

        const bool registered =
            RegisterHotKey(nullptr, Win32Hotkeys::HOTKEY_ID, modifiers_, key_) != FALSE;
        report_registered(registered);
        if (!registered) {
            return;
        }
        while (running_) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                break;
            }
            if (msg.message == WM_HOTKEY && msg.wParam == WPARAM(Win32Hotkeys::HOTKEY_ID) &&
                running_) {
                report_press();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UnregisterHotKey(nullptr, Win32Hotkeys::HOTKEY_ID);
    }

    void report_registered(bool registered) {
        if (!events_.registered) {
            return;
        }
        try {
            events_.registered(registered);
        } catch (...) {
            // A failing report must not end the thread with the key held.
        }
    }

    void report_press() {
        if (!events_.pressed) {
            return;
        }
        try {
            // Title first, then the handle: each asks for the foreground window afresh.
            const std::string title = win32::_get_foreground_title();
            const HWND hwnd = win32::_get_foreground_hwnd();
            events_.pressed(title, win32::from_hwnd(hwnd));
        } catch (...) {
            // The receiver reports its own failures; the listener goes on.
        }
    }

    const unsigned modifiers_;
    const unsigned key_;
    const HotkeyEvents events_;
    std::atomic<bool> running_{true};
    std::thread thread_;
    DWORD thread_id_ = 0;
};

} // namespace

std::unique_ptr<HotkeyListener> Win32Hotkeys::start(unsigned modifiers, unsigned key,
                                                    HotkeyEvents events) {
    return std::make_unique<Win32Listener>(modifiers, key, std::move(events));
}

} // namespace tw::platform
