#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_windows.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tw::platform {
namespace {

using namespace std::chrono_literals;
using fakes::make_top_level;
using fakes::press;
using fakes::pump_until;

constexpr unsigned CTRL = MOD_CONTROL;

// What a listener reported, gathered from its thread.
struct Recorder {
    struct Press {
        std::string title;
        WindowHandle window;
        DWORD thread;
    };

    HotkeyEvents events(bool throw_on_first = false) {
        HotkeyEvents e;
        e.registered = [this](bool ok) {
            std::lock_guard lock(mutex);
            registered = ok;
            changed.notify_all();
        };
        e.pressed = [this, throw_on_first](const std::string& title, WindowHandle window) {
            {
                std::lock_guard lock(mutex);
                presses.push_back({title, window, GetCurrentThreadId()});
                changed.notify_all();
            }
            if (throw_on_first && presses.size() == 1) {
                throw std::runtime_error("callback failed");
            }
        };
        return e;
    }

    std::optional<bool> wait_registered() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return registered.has_value(); });
        return registered;
    }

    // Waits (handling this thread's messages) until `count` presses arrived or `limit` passed.
    size_t wait_presses(size_t count, std::chrono::milliseconds limit = 10s) {
        pump_until(
            [&] {
                std::lock_guard lock(mutex);
                return presses.size() >= count;
            },
            limit);
        std::lock_guard lock(mutex);
        return presses.size();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> registered;
    std::vector<Press> presses;
};

// One window in the foreground for every test of the suite.
class Win32HotkeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window = make_top_level(L"EXAMPLE, Ruby - Clinical");
        if (window) {
            SetForegroundWindow(window);
            pump_until([] { return GetForegroundWindow() == window; });
        }
    }
    static void TearDownTestSuite() { DestroyWindow(window); }

    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no X display? run under xvfb-run";
        ASSERT_EQ(GetForegroundWindow(), window);
    }

    static inline HWND window = nullptr;
    Win32Hotkeys hotkeys;
};

TEST_F(Win32HotkeysTest, APressReportsTheForegroundTitleAndHandleOnTheListenerThread) {
    Recorder rec;
    auto listener = hotkeys.start(CTRL, VK_F12, rec.events());
    ASSERT_EQ(rec.wait_registered(), true);
    ASSERT_TRUE(press(CTRL, VK_F12));
    ASSERT_EQ(rec.wait_presses(1), 1u);
    EXPECT_EQ(rec.presses[0].title, "EXAMPLE, Ruby - Clinical");
    EXPECT_EQ(rec.presses[0].window, win32::from_hwnd(window));
    EXPECT_NE(rec.presses[0].thread, GetCurrentThreadId());
    listener->stop();
}

// The foreground moves between two windows all the while: every press still reports one
// window with that window's own title, never one's title with the other's handle.
TEST_F(Win32HotkeysTest, EachPressReportsOneWindowWithItsOwnTitleWhileTheForegroundMoves) {
    HWND other = make_top_level(L"Genie - TESTER, Noah", 500, 60);
    ASSERT_NE(other, nullptr);
    Recorder rec;
    auto listener = hotkeys.start(CTRL, VK_F12, rec.events());
    ASSERT_EQ(rec.wait_registered(), true);
    constexpr size_t PRESSES = 30;
    std::atomic<bool> pressing{true};
    std::thread presser([&] {
        for (size_t i = 0; i < PRESSES; ++i) {
            press(CTRL, VK_F12);
            std::this_thread::sleep_for(5ms);
        }
        pressing = false;
    });
    // The windows belong to this thread: it moves the foreground and answers their messages.
    for (bool first = true; pressing; first = !first) {
        SetForegroundWindow(first ? window : other);
        pump_until([] { return false; }, 1ms);
    }
    presser.join();
    rec.wait_presses(PRESSES);
    listener->stop();
    SetForegroundWindow(window);
    pump_until([] { return GetForegroundWindow() == window; });
    DestroyWindow(other);
    ASSERT_EQ(rec.presses.size(), PRESSES);
    size_t over_first = 0;
    for (const Recorder::Press& p : rec.presses) {
        if (p.window == win32::from_hwnd(window)) {
            ++over_first;
            EXPECT_EQ(p.title, "EXAMPLE, Ruby - Clinical");
        } else {
            EXPECT_EQ(p.window, win32::from_hwnd(other));
            EXPECT_EQ(p.title, "Genie - TESTER, Noah");
        }
    }
    // The presses met both windows in front, or the test proved nothing.
    EXPECT_GT(over_first, 0u);
    EXPECT_LT(over_first, PRESSES);
}

TEST_F(Win32HotkeysTest, TheKeyWithoutItsModifierIsNoPress) {
    Recorder rec;
    auto listener = hotkeys.start(CTRL, VK_F12, rec.events());
    ASSERT_EQ(rec.wait_registered(), true);
    ASSERT_TRUE(press(0, VK_F12));
    EXPECT_EQ(rec.wait_presses(1, 500ms), 0u);
    ASSERT_TRUE(press(CTRL, VK_F12));
    EXPECT_EQ(rec.wait_presses(1), 1u);
}

TEST_F(Win32HotkeysTest, AFailingCallbackDoesNotEndTheListener) {
    Recorder rec;
    auto listener = hotkeys.start(CTRL, VK_F12, rec.events(/*throw_on_first=*/true));
    ASSERT_EQ(rec.wait_registered(), true);
    ASSERT_TRUE(press(CTRL, VK_F12));
    ASSERT_EQ(rec.wait_presses(1), 1u);
    ASSERT_TRUE(press(CTRL, VK_F12));
    EXPECT_EQ(rec.wait_presses(2), 2u);
}

TEST_F(Win32HotkeysTest, StopReleasesTheKeyBeforeItReturns) {
    Recorder first;
    auto listener = hotkeys.start(CTRL | MOD_SHIFT, 'L', first.events());
    ASSERT_EQ(first.wait_registered(), true);
    listener->stop();
    // Free at once: another listener, and this thread itself, can take the combination.
    Recorder second;
    auto next = hotkeys.start(CTRL | MOD_SHIFT, 'L', second.events());
    ASSERT_EQ(second.wait_registered(), true);
    next->stop();
    EXPECT_TRUE(RegisterHotKey(nullptr, 42, CTRL | MOD_SHIFT, 'L'));
    UnregisterHotKey(nullptr, 42);
    listener->stop(); // a second stop does nothing
}

TEST_F(Win32HotkeysTest, StopCalledDuringAPressReturnsOnlyOnceTheKeyIsFree) {
    std::atomic<bool> inside{false};
    std::atomic<bool> registered{false};
    HotkeyEvents events;
    events.registered = [&](bool ok) {
        registered = ok;
    };
    events.pressed = [&](const std::string&, WindowHandle) {
        inside = true;
        Sleep(400); // a slow report: stop() must wait for it and for the release after it
    };
    auto listener = hotkeys.start(CTRL, VK_F12, std::move(events));
    ASSERT_TRUE(pump_until([&] { return registered.load(); }));
    ASSERT_TRUE(press(CTRL, VK_F12));
    ASSERT_TRUE(pump_until([&] { return inside.load(); }));
    listener->stop();
    EXPECT_TRUE(RegisterHotKey(nullptr, 46, CTRL, VK_F12));
    UnregisterHotKey(nullptr, 46);
}

// The window in front is this program's own, made by this thread; the thread then stops
// handling its messages, as the GUI thread does inside stop(). The listener must read the
// title without waiting for the thread: a title read that sends the window a message would
// wait for ever, and stop() with it.
TEST_F(Win32HotkeysTest, APressOverOurOwnWindowNeverWaitsForTheThreadThatMadeIt) {
    std::atomic<bool> registered{false};
    std::promise<std::string> title;
    std::future<std::string> reported = title.get_future();
    std::atomic<bool> first{true};
    HotkeyEvents events;
    events.registered = [&](bool ok) {
        registered = ok;
    };
    events.pressed = [&](const std::string& t, WindowHandle) {
        if (first.exchange(false)) {
            title.set_value(t);
        }
    };
    auto listener = hotkeys.start(CTRL, VK_F12, std::move(events));
    ASSERT_TRUE(pump_until([&] { return registered.load(); }));
    ASSERT_TRUE(press(CTRL, VK_F12));
    // From here on this thread handles no message.
    const bool in_time = reported.wait_for(5s) == std::future_status::ready;
    if (!in_time) {
        // Answers the listener's message, so that it and this test can end.
        pump_until([&] { return reported.wait_for(0s) == std::future_status::ready; });
    }
    EXPECT_TRUE(in_time) << "the listener waits for the thread that owns the window in front";
    EXPECT_EQ(reported.get(), "EXAMPLE, Ruby - Clinical");
    listener->stop();
}

TEST_F(Win32HotkeysTest, AfterStopAPressReachesNobody) {
    Recorder rec;
    auto listener = hotkeys.start(CTRL, VK_F12, rec.events());
    ASSERT_EQ(rec.wait_registered(), true);
    listener->stop();
    // The same press reaches a key registered on this thread, so it was really made.
    ASSERT_TRUE(RegisterHotKey(nullptr, 43, CTRL, VK_F12));
    ASSERT_TRUE(press(CTRL, VK_F12));
    bool arrived = false;
    pump_until([&] {
        MSG msg;
        arrived = arrived || PeekMessageW(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE);
        return arrived;
    });
    UnregisterHotKey(nullptr, 43);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(rec.wait_presses(1, 300ms), 0u);
}

TEST_F(Win32HotkeysTest, ACombinationHeldByAnotherThreadIsNotRegistered) {
    ASSERT_TRUE(RegisterHotKey(nullptr, 44, CTRL | MOD_ALT, VK_F11));
    Recorder rec;
    auto listener = hotkeys.start(CTRL | MOD_ALT, VK_F11, rec.events());
    EXPECT_EQ(rec.wait_registered(), false);
    listener->stop(); // the thread has ended; nothing to release
    // The holder keeps its key.
    ASSERT_TRUE(press(CTRL | MOD_ALT, VK_F11));
    bool arrived = false;
    pump_until([&] {
        MSG msg;
        arrived = arrived || PeekMessageW(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE);
        return arrived;
    });
    UnregisterHotKey(nullptr, 44);
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(rec.presses.empty());
}

TEST_F(Win32HotkeysTest, DestroyingAListenerReleasesTheKey) {
    {
        Recorder rec;
        auto listener = hotkeys.start(0, VK_PAUSE, rec.events());
        ASSERT_EQ(rec.wait_registered(), true);
    }
    EXPECT_TRUE(RegisterHotKey(nullptr, 45, 0, VK_PAUSE));
    UnregisterHotKey(nullptr, 45);
}

TEST(Win32HotkeysNothingInFront, APressReportsAnEmptyTitleAndNoWindow) {
    // Closing the window in front leaves nothing in front.
    HWND front = make_top_level(L"Closing");
    ASSERT_NE(front, nullptr) << "no X display? run under xvfb-run";
    SetForegroundWindow(front);
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == front; }));
    DestroyWindow(front);
    ASSERT_EQ(GetForegroundWindow(), nullptr);

    Win32Hotkeys hotkeys;
    Recorder rec;
    auto listener = hotkeys.start(CTRL, VK_F12, rec.events());
    ASSERT_EQ(rec.wait_registered(), true);
    ASSERT_TRUE(press(CTRL, VK_F12));
    ASSERT_EQ(rec.wait_presses(1), 1u);
    EXPECT_EQ(rec.presses[0].title, "");
    EXPECT_EQ(rec.presses[0].window, 0u);
}

} // namespace
} // namespace tw::platform
