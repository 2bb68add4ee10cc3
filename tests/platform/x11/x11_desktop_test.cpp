/*
 * Checks the X11 side of key codes, modifier masks, title text, window queries and key repeat. The
 * key, text and repeat tests call plain functions and objects; the desktop tests build windows and
 * properties through a test client and ask `X11DesktopWindows` about them. No window manager is
 * assumed, so the tests set the properties one would set. Those on the root window are shared by
 * the whole display and are therefore cleared around each desktop test.
 */
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_keys.h"

#include "x11_test_client.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace tw::platform {
namespace {

using fakes::XTestClient;

// Letters map to the lower-case keysym, so 65 gives `XK_a`, and a key outside the table gives 0.
TEST(X11Keys, EveryKeyOfTheHotkeyTableHasItsKeysym) {
    const struct {
        unsigned vk;
        std::uint32_t keysym;
    } cases[] = {
        {112, XK_F1},    {118, XK_F7},    {123, XK_F12}, {19, XK_Pause}, {145, XK_Scroll_Lock},
        {45, XK_Insert}, {46, XK_Delete}, {36, XK_Home}, {35, XK_End},   {33, XK_Prior},
        {34, XK_Next},   {65, XK_a},      {76, XK_l},    {90, XK_z},     {48, XK_0},
        {49, XK_1},      {57, XK_9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11::keysym_for_virtual_key(c.vk), c.keysym) << "vk " << c.vk;
    }
    // F13, the arrows, the number pad and punctuation are not hotkeys.
    for (const unsigned vk : {0u, 124u, 37u, 38u, 96u, 186u}) {
        EXPECT_EQ(x11::keysym_for_virtual_key(vk), 0u) << "vk " << vk;
    }
}

// Windows uses 1 for Alt, 2 for Ctrl, 4 for Shift and 8 for Win. Ctrl and Shift have fixed X
// masks, while Alt and Super depend on the keyboard and are taken from `masks`.
TEST(X11Keys, WindowsModifiersMapToTheKeyboardsMasks) {
    x11::ModifierMasks masks;
    masks.alt = 0x08;
    masks.super = 0x80;                                     // Super on Mod5 on this keyboard
    EXPECT_EQ(x11::x_modifiers(2, masks), 0x04);            // Ctrl
    EXPECT_EQ(x11::x_modifiers(2 | 4, masks), 0x04 | 0x01); // Ctrl+Shift
    EXPECT_EQ(x11::x_modifiers(1 | 2, masks), 0x08 | 0x04); // Ctrl+Alt
    EXPECT_EQ(x11::x_modifiers(8 | 4, masks), 0x80 | 0x01); // Win+Shift
    EXPECT_EQ(x11::x_modifiers(0, masks), 0);
}

TEST(X11Text, TrimsAsciiAndUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(x11::trim_white("  SAMPLE, Olivia \t\n"), "SAMPLE, Olivia");
    // The text starts with a no-break space and an ideographic space and ends with an em space,
    // each several bytes long in UTF-8. The two spaces inside it stay.
    EXPECT_EQ(x11::trim_white("\xC2\xA0\xE3\x80\x80SAMPLE,  Olivia\xE2\x80\x83"),
              "SAMPLE,  Olivia");
    EXPECT_EQ(x11::trim_white(" \t "), "");
    // A stray byte is kept, never taken for white space.
    EXPECT_EQ(x11::trim_white("\xA0 x \xC2"), "\xA0 x \xC2");
    // Latin-1 byte DC is code point U+00DC, which takes two bytes in UTF-8: C0 + 3 = C3 and 80 +
    // 1C = 9C.
    EXPECT_EQ(x11::latin1_to_utf8("M\xDCLLER"), "M\xC3\x9CLLER");
}

class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Properties on the root window outlive the test that set them, and a leftover active window
    // or client list would be preferred to the focus or the window tree in the next test.
    void reset() {
        x.remove(x.root, x.atom("_NET_ACTIVE_WINDOW"));
        x.remove(x.root, x.atom("_NET_CLIENT_LIST"));
        // With the focus on the pointer root, no particular window has it.
        x.focus(XCB_INPUT_FOCUS_POINTER_ROOT);
    }

    XTestClient x;
    X11DesktopWindows desktop;
};

TEST_F(X11DesktopTest, WithoutAWindowManagerTheFocusIsWalkedUpToItsTopLevelWindow) {
    ASSERT_TRUE(desktop.connected());
    const auto top = x.window("  Best Practice - SAMPLE, Olivia Grace  (45 yrs)  ");
    const auto child = x.window("", top, 5, 5, 50, 20);
    const auto grandchild = x.window("", child, 1, 1, 10, 10);
    // The walk goes from the grandchild to the child and then to `top`, whose parent is the root.
    x.focus(grandchild);
    EXPECT_EQ(desktop.foreground_window(), top);
    // The foreground title is the title as set; window_title trims it.
    EXPECT_EQ(desktop.foreground_title(), "  Best Practice - SAMPLE, Olivia Grace  (45 yrs)  ");
    EXPECT_EQ(desktop.window_title(top), "Best Practice - SAMPLE, Olivia Grace  (45 yrs)");
}

TEST_F(X11DesktopTest, TheFocusStopsAtTheClientWindowOfAReparentingManager) {
    const auto frame = x.window("");
    const auto client = x.window("EXAMPLE, Ruby", frame, 2, 20, 100, 60);
    const auto inner = x.window("", client, 0, 0, 10, 10);
    // A window manager puts WM_STATE on the client window, here as 1 for the normal state with no
    // icon window. That mark ends the walk; without it the result would be the frame, which has no
    // title.
    x.set_cardinals(client, x.atom("WM_STATE"), x.atom("WM_STATE"), {1, 0});
    x.focus(inner);
    EXPECT_EQ(desktop.foreground_window(), client);
    EXPECT_EQ(desktop.foreground_title(), "EXAMPLE, Ruby");
}

TEST_F(X11DesktopTest, TheManagersActiveWindowComesBeforeTheFocus) {
    const auto focused = x.window("Focused");
    const auto active = x.window("Active");
    x.focus(focused);
    x.set_active(active);
    EXPECT_EQ(desktop.foreground_window(), active);
    EXPECT_EQ(desktop.foreground_title(), "Active");
    // An active window that no longer exists is passed over.
    x.destroy(active);
    // The root property still names the destroyed window, so the handle has to be checked before
    // it is used.
    EXPECT_EQ(desktop.foreground_window(), focused);
    // Zero is how a window manager says that no window is active; the focus decides then too.
    x.set_active(0);
    EXPECT_EQ(desktop.foreground_window(), focused);
}

TEST_F(X11DesktopTest, NoWindowInFrontGivesNoHandleAndAnEmptyTitle) {
    x.focus(XCB_INPUT_FOCUS_POINTER_ROOT);
    EXPECT_EQ(desktop.foreground_window(), 0u);
    EXPECT_EQ(desktop.foreground_title(), "");
    // No focus at all is a different X state from the pointer root, and neither is a window.
    x.focus(XCB_NONE);
    EXPECT_EQ(desktop.foreground_window(), 0u);
}

TEST_F(X11DesktopTest, TitleFallsBackToWmNameInLatin1) {
    const auto w = x.window("");
    // The explicit length of 18 keeps the inner NUL and what follows it: 12 characters of title,
    // the NUL, 4 more and the literal's own terminator. The title must end at the first NUL.
    x.set_bytes(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, std::string("M\xDCLLER, Anna\0junk", 18));
    EXPECT_EQ(desktop.window_title(w), "M\xC3\x9CLLER, Anna");
    // _NET_WM_NAME wins when both are set.
    x.set_bytes(w, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), "M\xC3\xBCller, Anna");
    EXPECT_EQ(desktop.window_title(w), "M\xC3\xBCller, Anna");
    // Compound text with escape sequences is not guessed at.
    const auto v = x.window("");
    x.set_bytes(v, XCB_ATOM_WM_NAME, x.atom("COMPOUND_TEXT"), "\x1b%GSAMPLE");
    EXPECT_EQ(desktop.window_title(v), "");
}

TEST_F(X11DesktopTest, AskingTheTitleOfAWindowThatIsGoneThrows) {
    const auto w = x.window("Gone");
    x.destroy(w);
    // Only the title query throws for a lost window; the other three give a plain "no" answer, so
    // a caller must be ready for both.
    EXPECT_THROW(desktop.window_title(w), std::runtime_error);
    EXPECT_FALSE(desktop.is_visible(w));
    EXPECT_EQ(desktop.process_id(w), 0u);
    EXPECT_FALSE(desktop.window_rect(w).has_value());
}

TEST_F(X11DesktopTest, VisibilityFollowsTheMapStateAndCountsIconifiedWindows) {
    const auto shown = x.window("Shown");
    const auto hidden = x.window("Hidden", 0, 10, 10, 50, 50, false);
    const auto inside_hidden = x.window("", hidden, 1, 1, 10, 10);
    const auto iconic = x.window("Iconic", 0, 10, 10, 50, 50, false);
    // State 3 is the iconic state. The window is as unmapped as `hidden`, and this property alone
    // makes it count as visible.
    x.set_cardinals(iconic, x.atom("WM_STATE"), x.atom("WM_STATE"), {3, 0});
    EXPECT_TRUE(desktop.is_visible(shown));
    EXPECT_FALSE(desktop.is_visible(hidden));
    EXPECT_FALSE(desktop.is_visible(inside_hidden)); // mapped, but its parent is not
    EXPECT_TRUE(desktop.is_visible(iconic));
}

TEST_F(X11DesktopTest, RectangleIsInRootCoordinates) {
    const auto top = x.window("Top", 0, 40, 50, 300, 200);
    const auto child = x.window("", top, 10, 20, 30, 40);
    // The child's offset is added to its parent's position: left 40 + 10 = 50 and top 50 + 20 =
    // 70. Adding its 30 by 40 size gives right 80 and bottom 110.
    const auto r = desktop.window_rect(child);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->left, 50);
    EXPECT_EQ(r->top, 70);
    EXPECT_EQ(r->right, 80);
    EXPECT_EQ(r->bottom, 110);
}

TEST_F(X11DesktopTest, TopLevelWindowsComeFromTheClientListOrTheRootsChildren) {
    const auto lower = x.window("Lower");
    const auto upper = x.window("Upper");
    const auto child = x.window("Child", upper, 1, 1, 5, 5);
    auto list = desktop.top_level_windows();
    EXPECT_EQ(list.error, "");
    // Gives the position in the list, or the list's size when the window is not in it.
    const auto at = [&](WindowHandle w) {
        return std::find(list.windows.begin(), list.windows.end(), w) - list.windows.begin();
    };
    // Both windows have to be present before their order means anything, as an absent one would
    // compare as last.
    ASSERT_LT(at(upper), std::ptrdiff_t(list.windows.size()));
    ASSERT_LT(at(lower), std::ptrdiff_t(list.windows.size()));
    EXPECT_LT(at(upper), at(lower)); // topmost first
    EXPECT_EQ(at(child), std::ptrdiff_t(list.windows.size()));

    // Once the property is there it replaces the walk over the root's children: `upper` drops out,
    // `child` comes in, and the order is that of the property.
    x.set_cardinals(x.root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, {lower, child});
    list = desktop.top_level_windows();
    EXPECT_EQ(list.windows, (std::vector<WindowHandle>{lower, child}));
}

TEST_F(X11DesktopTest, ProcessIdIsTheClientsNetWmPid) {
    const auto with = x.window("With");
    const auto without = x.window("Without");
    x.set_cardinals(with, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {4242});
    EXPECT_EQ(desktop.process_id(with), 4242u);
    // Zero stands for a window that does not state its process.
    EXPECT_EQ(desktop.process_id(without), 0u);
}

// This test program itself owns the window: its own executable's name comes back.
TEST_F(X11DesktopTest, ProcessImageNameIsTheProgramOfTheNetWmPid) {
    const auto own = x.window("Own");
    const auto gone = x.window("Gone");
    const auto without = x.window("Without");
    x.set_cardinals(own, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {std::uint32_t(::getpid())});
    x.set_cardinals(gone, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {0x7ffffff0u}); // > pid_max
    // This is the name of the test executable, so renaming the build target breaks the check. At
    // 18 characters it is also longer than the 15 that Linux keeps as a process's short name.
    EXPECT_EQ(desktop.process_image_name(own), "x11_platform_tests");
    EXPECT_EQ(desktop.process_image_name(gone), "");
    EXPECT_EQ(desktop.process_image_name(without), "");
}

TEST_F(X11DesktopTest, ControlsAreNotReadOnX11) {
    const auto w = x.window("SAMPLE, Olivia");
    // The window does have a child with a title, so the empty results below do not come from an
    // empty window.
    x.window("DOB: 12/03/1980", w, 1, 1, 50, 20);
    EXPECT_TRUE(desktop.descendants(w).windows.empty());
    EXPECT_TRUE(desktop.child_texts(w).texts.empty());
}

// A held key: the keyboard repeats it either as presses without releases, or as release and
// press pairs at one time stamp. Each hold is one press.
TEST(RepeatFilter, OneHoldIsOnePress) {
    // The arguments are event times. A press counts unless the key is still held or was released
    // at that very time.
    x11::RepeatFilter f;
    EXPECT_TRUE(f.pressed(100));
    EXPECT_FALSE(f.pressed(140)); // repeated press, no release between
    EXPECT_FALSE(f.pressed(180));
    f.released(220);
    EXPECT_FALSE(f.pressed(220)); // release and press at one time stamp
    f.released(260);
    EXPECT_FALSE(f.pressed(260));
    f.released(300);
    EXPECT_TRUE(f.pressed(450)); // pressed again by hand
    f.released(500);
    // One tick after the release is already a new press; only an equal time stamp marks a repeat.
    EXPECT_TRUE(f.pressed(501));
}

} // namespace
} // namespace tw::platform
