#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_windows.h"

#include <windows.h>

#include <atomic>
#include <future>
#include <thread>

namespace tw::platform {

namespace {

// A key held down reports one press, not one per keyboard repeat.
constexpr UINT NO_REPEAT = 0x4000; // MOD_NOREPEAT

// What the listener thread works with. Shared with the thread, so that a thread left to
// finish on its own (stop() called from inside a report) never outlives it.
struct ListenerState {
    unsigned modifiers = 0;
    unsigned key = 0;
    HotkeyEvents events;
    std::atomic<bool> running{true};

    void report_registered(bool registered) const {
        if (!events.registered) {
            return;
        }
        try {
            events.registered(registered);
        } catch (...) {
            // A failing report must not end the thread with the key held.
        }
    }

    void report_press() const {
        if (!events.pressed) {
            return;
        }
        try {
            // One foreground read: a second could meet another window, whose title would then
            // be reported with this handle.
            const HWND hwnd = win32::_get_foreground_hwnd();
            events.pressed(win32::_press_title(hwnd), win32::from_hwnd(hwnd));
        } catch (...) {
            // The receiver reports its own failures; the listener goes on.
        }
    }
};

// The listener loop: register without a window, so WM_HOTKEY comes to this thread's queue;
// wait in GetMessageW; release the key on the way out, whatever ended the loop.
void listen(const std::shared_ptr<ListenerState>& state, std::promise<DWORD>& queue_ready) {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // creates the queue
    queue_ready.set_value(GetCurrentThreadId());

    const bool registered = RegisterHotKey(nullptr, Win32Hotkeys::HOTKEY_ID,
                                           state->modifiers | NO_REPEAT, state->key) != FALSE;
    state->report_registered(registered);
    if (!registered) {
        return;
    }
    while (state->running) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        if (msg.message == WM_HOTKEY && msg.wParam == WPARAM(Win32Hotkeys::HOTKEY_ID) &&
            state->running) {
            state->report_press();
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UnregisterHotKey(nullptr, Win32Hotkeys::HOTKEY_ID);
}

class Win32Listener : public HotkeyListener {
public:
    Win32Listener(unsigned modifiers, unsigned key, HotkeyEvents events)
        : state_(std::make_shared<ListenerState>()) {
        state_->modifiers = modifiers;
        state_->key = key;
        state_->events = std::move(events);
        std::promise<DWORD> queue_ready;
        std::future<DWORD> thread_id = queue_ready.get_future();
        thread_ = std::thread(
            [state = state_, ready = std::move(queue_ready)]() mutable { listen(state, ready); });
        // The thread has a message queue once it answers, so WM_QUIT posted by stop() cannot
        // be lost however early stop() comes.
        thread_id_ = thread_id.get();
    }

    ~Win32Listener() override {
        stop();
        if (thread_.joinable()) {
            thread_.detach(); // stopped from the listener thread itself: it ends on its own
        }
    }

    void stop() override {
        state_->running = false;
        if (!thread_.joinable()) {
            return;
        }
        // Fails only when the thread has already ended (its registration failed).
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        if (std::this_thread::get_id() == thread_.get_id()) {
            return; // from inside a report: the loop ends when the report returns
        }
        thread_.join();
    }

private:
    std::shared_ptr<ListenerState> state_;
    std::thread thread_;
    DWORD thread_id_ = 0;
};

} // namespace

std::unique_ptr<HotkeyListener> Win32Hotkeys::start(unsigned modifiers, unsigned key,
                                                    HotkeyEvents events) {
    return std::make_unique<Win32Listener>(modifiers, key, std::move(events));
}

} // namespace tw::platform
