// The hotkey listener as the Windows program runs it: F12Hotkey over the Win32 listener
// thread, with real key presses.

#include "capture/f12_hotkey.h"
#include "common/diagnostics.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_windows.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::capture {
namespace {

using namespace std::chrono_literals;
using platform::fakes::make_top_level;
using platform::fakes::press;
using platform::fakes::pump_until;

// Diagnostic lines and presses, written on the listener thread.
struct Seen {
    // Guards both lists, which the listener thread fills while the test's thread polls them.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::pair<QString, platform::WindowHandle>> presses;

    // Matches a whole line exactly, not a part of one.
    bool has_line(const std::string& line) {
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t press_count() {
        std::lock_guard lock(mutex);
        return presses.size();
    }
};

// The window is shared by the suite, while the hotkey object, the records and the sink are new for
// each test, so counts start at zero.
class Win32F12HotkeyTest : public ::testing::Test {
protected:
    // If no window can be made, window stays null and SetUp fails each test with the hint about
    // the display.
    static void SetUpTestSuite() {
        window = make_top_level(L"SAMPLE, Olivia - Clinical");
        if (window) {
            SetForegroundWindow(window);
            pump_until([] { return GetForegroundWindow() == window; });
        }
    }
    static void TearDownTestSuite() { DestroyWindow(window); }

    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no X display? run under xvfb-run";
        // The expected title and handle are those of this window, so a test must not start with
        // another one in front.
        ASSERT_EQ(GetForegroundWindow(), window);
    }

    // Records the press before it may throw, so a failing first press still counts. The number is
    // copied under the lock and the exception is thrown after the lock is released.
    F12Hotkey::Callback recorder(bool throw_on_first = false) {
        return [this, throw_on_first](const QString& title, platform::WindowHandle hwnd) {
            size_t n = 0;
            {
                std::lock_guard lock(seen.mutex);
                seen.presses.emplace_back(title, hwnd);
                n = seen.presses.size();
            }
            if (throw_on_first && n == 1) {
                throw std::runtime_error("the popup could not be posted");
            }
        };
    }

    static inline HWND window = nullptr;
    std::shared_ptr<platform::Win32Hotkeys> hotkeys = std::make_shared<platform::Win32Hotkeys>();
    Seen seen;
    // Declared after seen and therefore destroyed before it, as the lambda writes into seen.
    diag::ScopedSink sink{[this](const std::string& line) {
        std::lock_guard lock(seen.mutex);
        seen.lines.push_back(line);
    }};
};

TEST_F(Win32F12HotkeyTest, APressHandsTheForegroundTitleAndHandleToTheCallback) {
    F12Hotkey f12(hotkeys, recorder(), QStringLiteral("Ctrl+F12"));
    // A true result does not yet mean the key is registered, so the test waits for the diagnostic
    // line before it presses anything.
    ASSERT_TRUE(f12.start());
    ASSERT_TRUE(
        pump_until([&] { return seen.has_line("[F12 Hotkey] Registered Ctrl+F12 successfully"); }));
    ASSERT_TRUE(press(MOD_CONTROL, VK_F12));
    ASSERT_TRUE(pump_until([&] { return seen.press_count() == 1; }));
    EXPECT_EQ(seen.presses[0].first, QStringLiteral("SAMPLE, Olivia - Clinical"));
    EXPECT_EQ(seen.presses[0].second, platform::win32::from_hwnd(window));
    f12.stop();
}

TEST_F(Win32F12HotkeyTest, AFailingCallbackIsReportedAndTheNextPressArrives) {
    // The lower-case spelling is accepted, and the diagnostic line repeats it as given.
    F12Hotkey f12(hotkeys, recorder(/*throw_on_first=*/true), QStringLiteral("ctrl+f12"));
    ASSERT_TRUE(f12.start());
    ASSERT_TRUE(
        pump_until([&] { return seen.has_line("[F12 Hotkey] Registered ctrl+f12 successfully"); }));
    ASSERT_TRUE(press(MOD_CONTROL, VK_F12));
    ASSERT_TRUE(pump_until([&] {
        return seen.has_line("[F12 Hotkey] callback error: the popup could not be posted");
    }));
    // The recorder throws only on its first call, so a second recorded press shows that the
    // listener outlived the exception.
    ASSERT_TRUE(press(MOD_CONTROL, VK_F12));
    EXPECT_TRUE(pump_until([&] { return seen.press_count() == 2; }));
}

TEST_F(Win32F12HotkeyTest, AfterStopANewListenerTakesTheSameKeyAtOnce) {
    F12Hotkey first(hotkeys, recorder(), QStringLiteral("Ctrl+Shift+L"));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(pump_until(
        [&] { return seen.has_line("[F12 Hotkey] Registered Ctrl+Shift+L successfully"); }));
    // Must come before the second start: the system gives a combination to one holder at a time.
    first.stop();
    F12Hotkey second(hotkeys, recorder(), QStringLiteral("Ctrl+Shift+L"));
    ASSERT_TRUE(second.start());
    // Both listeners log the same line, so has_line would already be true from the first one; only
    // a count of two shows the second registration.
    ASSERT_TRUE(pump_until([&] {
        std::lock_guard lock(seen.mutex);
        return std::count(seen.lines.begin(), seen.lines.end(),
                          "[F12 Hotkey] Registered Ctrl+Shift+L successfully") == 2;
    }));
    EXPECT_TRUE(second.error().isEmpty());
    // Only the new listener hears the key.
    ASSERT_TRUE(press(MOD_CONTROL | MOD_SHIFT, 'L'));
    ASSERT_TRUE(pump_until([&] { return seen.press_count() == 1; }));
    second.stop();
    ASSERT_TRUE(press(MOD_CONTROL | MOD_SHIFT, 'L'));
    // Gives a stray press 300 ms to arrive. Both listeners record into the same list, so a late
    // call from either would raise the count above 1.
    pump_until([] { return false; }, 300ms);
    EXPECT_EQ(seen.press_count(), 1u);
}

TEST_F(Win32F12HotkeyTest, AKeyHeldElsewhereIsReportedAfterStartReturnedTrue) {
    // This thread takes the combination first, which makes the listener's own registration fail.
    ASSERT_TRUE(RegisterHotKey(nullptr, 50, MOD_CONTROL | MOD_ALT, VK_F10));
    F12Hotkey f12(hotkeys, recorder(), QStringLiteral("Ctrl+Alt+F10"));
    EXPECT_TRUE(f12.start());
    const QString expected = QStringLiteral("Could not register Ctrl+Alt+F10 - another app may "
                                            "already use it. Try a different key in Settings.");
    // The failure becomes known only after start() has returned, so error() is polled until the
    // message appears.
    EXPECT_TRUE(pump_until([&] { return f12.error() == expected; }));
    EXPECT_TRUE(seen.has_line("[F12 Hotkey] " + expected.toStdString()));
    f12.stop();
    // Frees the combination, which this thread would otherwise go on holding after the test.
    UnregisterHotKey(nullptr, 50);
    EXPECT_EQ(seen.press_count(), 0u);
}

} // namespace
} // namespace tw::capture
