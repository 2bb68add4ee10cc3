/*
 * Checks Win32DesktopWindows against real windows made by the test's own thread. The fixture
 * builds one window with nested, blank and hidden controls, and the tests compare what the object
 * reports with texts known from creation and with handles, process ids and rectangles from the
 * Win32 API. Walks over many windows hand back an error text beside their results, so tests look
 * at both. The last two tests add controls owned by a second, blocked thread to check the time
 * limits of a walk.
 */
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_windows.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tw::platform {
namespace {

using namespace std::chrono_literals;
using fakes::make_child;
using fakes::make_top_level;
using fakes::pump_until;
using fakes::test_window_class;

// Turns an HWND into the handle type the tested interface takes and returns, so that results can
// be compared with ==.
WindowHandle handle(HWND h) {
    return win32::from_hwnd(h);
}

// A window with controls as a clinical program shows them: labels, an edit field, blank and
// hidden controls and a panel with controls of its own.
class Win32DesktopTest : public ::testing::Test {
protected:
    // The order of creation matters twice: it is the order the walks are expected to report, and
    // later tests pick controls by index (0, 2, 3 and 4). The panel's controls are made straight
    // after the panel, so creation order matches the nested enumeration.
    void SetUp() override {
        window = make_top_level(L"  SAMPLE, Olivia (12/03/1980) - Clinical  ");
        ASSERT_NE(window, nullptr) << "no X display? run under xvfb-run";
        children.push_back(make_child(window, L"STATIC", L"D.&O.B."));
        children.push_back(make_child(window, L"EDIT", L"  12/03/1980 "));
        // The next three, children[2] to children[4], are blank, empty and hidden. They count as
        // descendants, but child_texts must leave them out.
        children.push_back(make_child(window, L"STATIC", L"   "));
        children.push_back(make_child(window, L"STATIC", L""));
        children.push_back(make_child(window, L"STATIC", L"Hidden note", false));
        panel = make_child(window, test_window_class(), L"Panel");
        children.push_back(panel);
        inner = make_child(panel, L"STATIC", L"\tInner\r\n");
        children.push_back(inner);
        children.push_back(make_child(inner, L"STATIC", L"Deep"));
        children.push_back(make_child(panel, L"BUTTON", L"Zo\u00eb's &Print"));
        children.push_back(make_child(window, L"STATIC", L"Age"));
        for (HWND c : children) {
            ASSERT_NE(c, nullptr);
        }
        // The condition never holds, so this simply handles pending messages for about 50 ms; the
        // false result is expected.
        pump_until([] { return false; }, 50ms);
    }

    // Destroying the window destroys its child windows too, including those a test added, so
    // controls need no cleanup of their own.
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
    HWND panel = nullptr;
    HWND inner = nullptr;
    std::vector<HWND> children; // in creation order: the order EnumChildWindows reports them
    // Uses the default time limits; the tests about blocked controls build their own object with
    // short ones.
    Win32DesktopWindows desktop;
};

TEST_F(Win32DesktopTest, DescendantsIncludeChildrenOfChildrenInTheSystemsOrder) {
    const WindowList list = desktop.descendants(handle(window));
    EXPECT_EQ(list.error, "");
    std::vector<WindowHandle> expected;
    for (HWND c : children) {
        expected.push_back(handle(c));
    }
    EXPECT_EQ(list.windows, expected);
    // The last child is the "Age" label, which has no controls of its own: an empty list.
    EXPECT_TRUE(desktop.descendants(handle(children.back())).windows.empty());
}

TEST_F(Win32DesktopTest, ChildTextsAreTrimmedInOrderWithBlanksAndHiddenOnesLeftOut) {
    const TextWalk walk = desktop.child_texts(handle(window));
    EXPECT_EQ(walk.error, "");
    // Ten controls less the blank, the empty and the hidden one leave seven. The ampersands stay
    // in the text, the tab and line break around "Inner" go, and the e with diaeresis arrives as
    // the UTF-8 bytes C3 AB.
    const std::vector<std::string> expected{"D.&O.B.", "12/03/1980",          "Panel", "Inner",
                                            "Deep",    "Zo\xC3\xAB's &Print", "Age"};
    EXPECT_EQ(walk.texts, expected);
}

TEST_F(Win32DesktopTest, EachTextComesWithItsControlsRectangleOnTheScreen) {
    // Created last, so its text and rectangle are the last entries of the walk.
    HWND date = make_child(window, L"EDIT", L"07/08/1961");
    ASSERT_NE(date, nullptr);
    MoveWindow(date, 120, 40, 90, 22, FALSE);
    const TextWalk walk = desktop.child_texts(handle(window));
    // rects runs parallel to texts: the same index means the same control. An entry can be empty,
    // hence the check before it is dereferenced.
    ASSERT_EQ(walk.rects.size(), walk.texts.size());
    ASSERT_EQ(walk.texts.back(), "07/08/1961");
    ASSERT_TRUE(walk.rects.back());
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    // Screen coordinates: the window's corner plus the control's place in it.
    EXPECT_EQ(walk.rects.back()->left, outer.left + 120);
    // The popup window has no frame, so client positions add directly to its corner: right is 120
    // + 90 = 210 and bottom is 40 + 22 = 62.
    EXPECT_EQ(walk.rects.back()->top, outer.top + 40);
    EXPECT_EQ(walk.rects.back()->right, outer.left + 210);
    EXPECT_EQ(walk.rects.back()->bottom, outer.top + 62);
}

TEST_F(Win32DesktopTest, AControlClaimingAHugeTextIsReadOnlyTo64KiCharacters) {
    // 70000 characters lie above the limit of 64 * 1024 = 65536, so the last 4464 must be cut off.
    const std::wstring long_text(70000, L'y');
    HWND edit = make_child(window, L"EDIT", L"");
    // Zero asks the edit control for its largest limit, not for an empty one.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(edit, long_text.c_str());
    const TextWalk walk = desktop.child_texts(handle(window));
    ASSERT_FALSE(walk.texts.empty());
    EXPECT_EQ(walk.texts.back(), std::string(64 * 1024, 'y'));
}

TEST_F(Win32DesktopTest, ALongControlTextIsReadWhole) {
    // Well below the 65536 character limit, so nothing may be cut.
    const std::wstring long_text(5000, L'x');
    HWND edit = make_child(window, L"EDIT", L"");
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(edit, long_text.c_str());
    const TextWalk walk = desktop.child_texts(handle(window));
    ASSERT_FALSE(walk.texts.empty());
    EXPECT_EQ(walk.texts.back(), std::string(5000, 'x'));
}

TEST_F(Win32DesktopTest, AWindowThatIsGoneIsAnErrorNotAHang) {
    HWND gone = make_top_level(L"Gone");
    // The handle's value outlives the window. Each query has its own way to tell: the two walks
    // fill error, window_title throws, window_rect is empty, is_visible is false and process_id is
    // 0.
    DestroyWindow(gone);
    EXPECT_NE(desktop.child_texts(handle(gone)).error, "");
    EXPECT_NE(desktop.descendants(handle(gone)).error, "");
    EXPECT_THROW(desktop.window_title(handle(gone)), std::runtime_error);
    EXPECT_FALSE(desktop.window_rect(handle(gone)).has_value());
    EXPECT_FALSE(desktop.is_visible(handle(gone)));
    EXPECT_EQ(desktop.process_id(handle(gone)), 0u);
}

// This test program owns the window: its own executable's file name comes back.
TEST_F(Win32DesktopTest, ProcessImageNameIsTheOwningProgramsFileName) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring own(path);
    // Keeps what follows the last separator. Without one, find_last_of gives npos, and npos + 1
    // wraps to 0, which keeps the whole string.
    own = own.substr(own.find_last_of(L"\\/") + 1);
    EXPECT_EQ(desktop.process_image_name(handle(window)), win32::narrow(own));
    HWND gone = make_top_level(L"Gone");
    DestroyWindow(gone);
    EXPECT_EQ(desktop.process_image_name(handle(gone)), "");
}

TEST_F(Win32DesktopTest, TitlesAreTrimmedAndEmptyWithoutText) {
    EXPECT_EQ(desktop.window_title(handle(window)), "SAMPLE, Olivia (12/03/1980) - Clinical");
    // An empty text and one of three blanks both end up as the empty string, without an exception.
    EXPECT_EQ(desktop.window_title(handle(children[3])), "");
    EXPECT_EQ(desktop.window_title(handle(children[2])), "");
}

TEST_F(Win32DesktopTest, TopLevelWindowsOfThisProcessAreListedWithPidAndVisibility) {
    // A hidden window must be listed as well: the list does not filter by visibility, which
    // is_visible reports separately.
    HWND hidden = make_top_level(L"Zedmed", 10, 10, 100, 100, false);
    const WindowList list = desktop.top_level_windows();
    EXPECT_EQ(list.error, "");
    const auto listed = [&](HWND h) {
        return std::find(list.windows.begin(), list.windows.end(), handle(h)) != list.windows.end();
    };
    EXPECT_TRUE(listed(window));
    EXPECT_TRUE(listed(hidden));
    EXPECT_FALSE(listed(children[0])); // controls are no top-level windows
    EXPECT_EQ(desktop.process_id(handle(window)), GetCurrentProcessId());
    EXPECT_EQ(desktop.process_id(handle(children[0])), GetCurrentProcessId());
    EXPECT_TRUE(desktop.is_visible(handle(window)));
    EXPECT_FALSE(desktop.is_visible(handle(hidden)));
    EXPECT_FALSE(desktop.is_visible(handle(children[4])));
    DestroyWindow(hidden);
}

TEST_F(Win32DesktopTest, ForegroundWindowAndItsTitleAsShown) {
    SetForegroundWindow(window);
    // The queries below read whatever is in front at that moment, so the change must have happened
    // first.
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == window; }));
    EXPECT_EQ(desktop.foreground_window(), handle(window));
    // The foreground title is passed on as the window shows it, untrimmed.
    EXPECT_EQ(desktop.foreground_title(), "  SAMPLE, Olivia (12/03/1980) - Clinical  ");
    // The window stays in front; only its title is gone, which gives an empty string.
    SetWindowTextW(window, L"");
    EXPECT_EQ(desktop.foreground_title(), "");
}

TEST_F(Win32DesktopTest, WindowRectangleInScreenCoordinates) {
    HWND placed = make_top_level(L"Placed", 120, 80, 640, 480);
    const auto rect = desktop.window_rect(handle(placed));
    ASSERT_TRUE(rect.has_value());
    RECT expected{};
    GetWindowRect(placed, &expected);
    EXPECT_EQ(rect->left, expected.left);
    EXPECT_EQ(rect->top, expected.top);
    // A popup without a frame has exactly the size asked for, 640 by 480.
    EXPECT_EQ(rect->right - rect->left, 640);
    EXPECT_EQ(rect->bottom - rect->top, 480);
    EXPECT_EQ(rect->left, 120);
    EXPECT_EQ(rect->top, 80);
    DestroyWindow(placed);
}

// Controls owned by another thread that stops answering messages, as a hung program's do.
class BlockedControls {
public:
    // Returns once every control exists. It pumps messages while waiting, so that a call on the
    // new thread that involves the parent's thread can be answered.
    BlockedControls(HWND parent, int count) {
        thread_ = std::thread([this, parent, count] {
            for (int i = 0; i < count; ++i) {
                windows_.push_back(make_child(parent, L"STATIC", L"Blocked " + std::to_wstring(i)));
            }
            created_ = true;
            WaitForSingleObject(release_, INFINITE); // no message is handled while blocked
            // Windows lets only the creating thread destroy a window, so the cleanup happens here
            // and not in the destructor.
            for (HWND w : windows_) {
                DestroyWindow(w);
            }
            finished_ = true;
        });
        pump_until([this] { return created_.load(); });
    }
    // The order matters: release the thread, pump until its controls are gone, then join, which
    // handles no messages, and close the event only when nobody waits on it. In the tests this
    // runs before TearDown destroys the parent.
    ~BlockedControls() {
        SetEvent(release_);
        pump_until([this] { return finished_.load(); });
        thread_.join();
        CloseHandle(release_);
    }

private:
    // A manual-reset event that starts unsignalled: once set it stays set, even if the thread
    // reaches its wait later.
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<HWND> windows_;
    std::atomic<bool> created_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

TEST_F(Win32DesktopTest, AControlThatDoesNotAnswerIsSkippedWithinItsBound) {
    BlockedControls blocked(window, 1);
    // Made after the blocked control, so the walk must get past that one to read this text.
    HWND after = make_child(window, L"STATIC", L"After");
    ASSERT_NE(after, nullptr);
    // The first limit is for one control, the second for the whole walk. One blocked control costs
    // about 200 ms of the 5000, so the walk finishes without an error.
    Win32DesktopWindows bounded(200ms, 5000ms);
    const auto start = std::chrono::steady_clock::now();
    const TextWalk walk = bounded.child_texts(handle(window));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(walk.error, "");
    const std::vector<std::string> expected{"D.&O.B.", "12/03/1980",          "Panel", "Inner",
                                            "Deep",    "Zo\xC3\xAB's &Print", "Age",   "After"};
    EXPECT_EQ(walk.texts, expected);
    EXPECT_LT(took, 3000ms);
}

TEST_F(Win32DesktopTest, AWalkEndsWhenItsTimeIsUp) {
    BlockedControls blocked(window, 20); // 20 x 200 ms if each control waited its full bound
    // Waiting for all 20 would take 4000 ms; the walk's own limit of 400 ms must end it long
    // before, and the 2500 ms checked below leaves room for a slow machine.
    Win32DesktopWindows bounded(200ms, 400ms);
    const auto start = std::chrono::steady_clock::now();
    const TextWalk walk = bounded.child_texts(handle(window));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 2500ms);
    // The controls before the blocked ones were read, and the walk says where it stopped.
    ASSERT_GE(walk.texts.size(), 2u);
    EXPECT_EQ(walk.texts[0], "D.&O.B.");
    // rfind from position 0 tests for a prefix. The number of controls read follows it and is left
    // open, since it depends on timing.
    EXPECT_EQ(walk.error.rfind("time is up after 400 ms: the controls after the first ", 0), 0u)
        << walk.error;
    EXPECT_NE(walk.error.find(" were not read"), std::string::npos) << walk.error;
}

} // namespace
} // namespace tw::platform
