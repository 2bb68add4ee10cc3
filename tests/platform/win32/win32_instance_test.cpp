/*
 * Checks how a running program is found by name and reached by window title: a named session mutex
 * tells the first holder from later ones, a query tells whether the name is held, and a title
 * leads to the window to activate or post to. Mutex names carry the process ID, while window
 * titles are fixed. The window tests create real top-level windows, so they need a display and a
 * pumped message queue.
 */
#include "platform/win32/win32_instance.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw::platform {
namespace {

using namespace std::chrono_literals;

// The same `what` gives the same name throughout one run, which the end request test relies on;
// the process ID keeps two test processes running at once from taking each other's names.
std::wstring unique_name(const wchar_t* what) {
    return std::wstring(L"Tagwright.Test.") + what + L"." + std::to_wstring(GetCurrentProcessId());
}

TEST(Win32SessionMutex, OnlyTheFirstHolderOfANameIsFirstUntilEveryHolderLetsGo) {
    const std::wstring name = unique_name(L"Instance");
    auto running = std::make_unique<Win32SessionMutex>(name);
    EXPECT_TRUE(running->first());
    {
        Win32SessionMutex second(name);
        EXPECT_FALSE(second.first());
        Win32SessionMutex other(unique_name(L"OtherProgram"));
        EXPECT_TRUE(other.first()) << "another name is another program";
    }
    // `second` was destroyed with its block, so this lets go of the last holder of the name.
    running.reset();
    EXPECT_TRUE(Win32SessionMutex(name).first()) << "a start after the program ended";
}

TEST(BringWindowToFront, RestoresAndActivatesTheWindowWithThatTitleOnly) {
    const std::wstring title = L"Tagwright v19.3 - Pathology Label Printer";
    HWND running = fakes::make_top_level(title);
    HWND other = fakes::make_top_level(L"Clinical software", 500, 60);
    ASSERT_NE(running, nullptr) << "no X display? run under xvfb-run";
    // Minimised and behind `other`, the window starts in neither of the states checked after the
    // call.
    ShowWindow(running, SW_MINIMIZE);
    SetForegroundWindow(other);
    ASSERT_TRUE(fakes::pump_until([&] { return GetForegroundWindow() == other; }, 3s));

    // The beginning of a title is not a match; the whole title is needed.
    EXPECT_FALSE(bring_window_to_front(L"Tagwright v19.3"));
    EXPECT_TRUE(bring_window_to_front(title));
    EXPECT_TRUE(fakes::pump_until([&] { return GetForegroundWindow() == running; }, 3s));
    EXPECT_FALSE(IsIconic(running));
    DestroyWindow(other);
    DestroyWindow(running);
}

TEST(SessionMutexHeld, TrueExactlyWhileAHolderHasTheName) {
    const std::wstring name = unique_name(L"Held");
    EXPECT_FALSE(session_mutex_held(name));
    auto running = std::make_unique<Win32SessionMutex>(name);
    EXPECT_TRUE(session_mutex_held(name));
    EXPECT_FALSE(session_mutex_held(unique_name(L"NotHeld")));
    running.reset();
    EXPECT_FALSE(session_mutex_held(name)) << "the program ended";
}

// The end request reaches the window with that title, as its own message and never as
// another program's.
TEST(EndRequest, PostedToTheWindowWithThatTitleAsTheProgramsOwnMessage) {
    const std::wstring title = L"Tagwright v19.3 - Pathology Label Printer";
    HWND running = fakes::make_top_level(title);
    ASSERT_NE(running, nullptr) << "no X display? run under xvfb-run";
    const unsigned request = end_request_message(unique_name(L"Program"));
    // Zero must be ruled out first: a PeekMessageW filter from 0 to 0 lets every message through.
    ASSERT_NE(request, 0u);
    EXPECT_NE(request, end_request_message(unique_name(L"OtherProgram")));
    EXPECT_EQ(request, end_request_message(unique_name(L"Program")))
        << "the same name, the same message";

    EXPECT_FALSE(post_to_window(L"Tagwright v19.3", request));
    ASSERT_TRUE(post_to_window(title, request));
    MSG message = {};
    EXPECT_TRUE(fakes::pump_until(
        [&] { return PeekMessageW(&message, running, request, request, PM_REMOVE) != 0; }, 3s));
    EXPECT_EQ(message_of(&message), request);
    DestroyWindow(running);
}

} // namespace
} // namespace tw::platform
