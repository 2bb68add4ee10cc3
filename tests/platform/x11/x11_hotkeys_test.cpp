/*
 * Checks that a global hotkey is grabbed on the X server, reported with the front window's title
 * and handle, and released again. A listener takes callbacks from a `Recorder`, which stores what
 * it hears under a lock and wakes the waiting test. A test waits for the registration answer
 * before it sends key chords through its own X client, then waits for the presses. Whether a key
 * was really released is checked by grabbing it from that client.
 */
#include "platform/x11/x11_hotkeys.h"

#include "x11_test_client.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tw::platform {
namespace {

using fakes::XTestClient;

// These are the Windows values for modifiers and keys, which `start` takes on X11 too.
constexpr unsigned MOD_ALT = 1;
constexpr unsigned MOD_CONTROL = 2;
constexpr unsigned MOD_SHIFT = 4;
constexpr unsigned MOD_WIN = 8;
constexpr unsigned VK_F12 = 123;

// What one listener reported, waited for with a deadline.
class Recorder {
public:
    // The callbacks keep a pointer to this recorder, so it must outlive the listener. The tests
    // declare it first, and locals are destroyed in reverse order.
    HotkeyEvents events() {
        HotkeyEvents e;
        e.registered = [this](bool ok) {
            std::lock_guard lock(m_);
            registered_ = ok;
            cv_.notify_all();
        };
        // Wakes nobody: `why` waits for the registration answer instead, so the reason has to be
        // reported before that answer.
        e.refused_why = [this](const std::string& why) {
            std::lock_guard lock(m_);
            why_ = why;
        };
        e.pressed = [this](const std::string& title, WindowHandle w) {
            std::lock_guard lock(m_);
            presses_.emplace_back(title, w);
            cv_.notify_all();
            // Thrown only after the press is stored, so a test can still count it; the lock is
            // released as the exception leaves.
            if (throw_on_press) {
                throw std::runtime_error("callback failed");
            }
        };
        return e;
    }
    // Empty if no answer came in time, which equals neither true nor false, so a comparison with
    // either one fails.
    std::optional<bool> registered() {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, TIMEOUT, [&] { return registered_.has_value(); });
        return registered_;
    }
    // The presses once there are `count` of them, or what came before the deadline.
    std::vector<std::pair<std::string, WindowHandle>> presses(std::size_t count) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, TIMEOUT, [&] { return presses_.size() >= count; });
        return presses_;
    }

    // Why the key was refused, once the answer is in; empty when another client holds it.
    std::string why() {
        // Called before the lock is taken, because it locks the same mutex, and that mutex is not
        // recursive.
        registered();
        std::lock_guard lock(m_);
        return why_;
    }

    // Set before the listener starts, since the test writes it without the lock.
    bool throw_on_press = false;

private:
    // An upper limit for failures only; a wait ends as soon as its condition holds.
    static constexpr auto TIMEOUT = std::chrono::seconds(5);
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<bool> registered_;
    std::string why_;
    std::vector<std::pair<std::string, WindowHandle>> presses_;
};

class X11HotkeysTest : public ::testing::Test {
protected:
    // A leftover active window property would take precedence over the focus set here.
    void SetUp() override {
        x.remove(x.root, x.atom("_NET_ACTIVE_WINDOW"));
        window = x.window("Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980");
        x.focus(window);
    }
    void TearDown() override {
        // Key grabs last as long as the client that made them, so they are dropped before the next
        // test asks for the same key.
        x.ungrab_all();
        x.focus(XCB_INPUT_FOCUS_POINTER_ROOT);
    }

    XTestClient x;
    X11Hotkeys hotkeys;
    xcb_window_t window = 0;
};

TEST_F(X11HotkeysTest, APressReportsTheFocusedWindowsTitleAndHandle) {
    ASSERT_TRUE(hotkeys.available());
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    // The key is grabbed only once this answer is in; a chord sent earlier could go unnoticed.
    ASSERT_EQ(r.registered(), true);
    x.chord({XK_Control_L, XK_F12});
    const auto presses = r.presses(1);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].first, "Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980");
    EXPECT_EQ(presses[0].second, window);
    listener->stop();
}

// The focus moves between two windows all the while: every press still reports one window
// with that window's own title, never one window's title with the other's handle.
TEST_F(X11HotkeysTest, EachPressReportsOneWindowWithItsOwnTitleWhileTheFocusMoves) {
    const xcb_window_t other = x.window("Genie - TESTER, Noah");
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    ASSERT_EQ(r.registered(), true);
    // Keeps the mover going until all presses are in, so the focus can change between any two
    // steps of reporting one.
    std::atomic<bool> flipping{true};
    std::thread flipper([&, a = window, b = other] {
        // The thread uses its own X client, leaving `x` to the test thread that sends the chords.
        XTestClient mover;
        for (bool first = true; flipping; first = !first) {
            mover.focus(first ? a : b);
            // Waits for the server, so the focus changes take effect as the loop runs and do not
            // pile up.
            mover.sync();
        }
    });
    constexpr std::size_t PRESSES = 30;
    for (std::size_t i = 0; i < PRESSES; ++i) {
        x.chord({XK_Control_L, XK_F12});
    }
    const auto presses = r.presses(PRESSES);
    flipping = false;
    // Joined before the next ASSERT: returning from the test with the thread still joinable would
    // end the whole program.
    flipper.join();
    listener->stop();
    ASSERT_EQ(presses.size(), PRESSES);
    for (const auto& [title, handle] : presses) {
        if (handle == window) {
            EXPECT_EQ(title, "Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980");
        } else {
            EXPECT_EQ(handle, other);
            EXPECT_EQ(title, "Genie - TESTER, Noah");
        }
    }
}

TEST_F(X11HotkeysTest, EachCombinationOfTheTableIsGrabbedWithItsModifiers) {
    const struct {
        unsigned modifiers;
        unsigned vk;
        std::initializer_list<xcb_keysym_t> keys;
    } cases[] = {
        {MOD_CONTROL | MOD_SHIFT, 'L', {XK_Control_L, XK_Shift_L, XK_l}},
        {MOD_CONTROL | MOD_ALT, 'L', {XK_Alt_L, XK_Control_L, XK_l}},
        {MOD_WIN | MOD_SHIFT, 'S', {XK_Super_L, XK_Shift_L, XK_s}},
        {MOD_CONTROL, '1', {XK_Control_L, XK_1}},
        {0, 19, {XK_Pause}},
        {0, 145, {XK_Scroll_Lock}},
        {MOD_CONTROL, 34, {XK_Control_L, XK_Next}},
    };
    for (const auto& c : cases) {
        Recorder r;
        // Every case has its own recorder and listener, so a press left over from one case cannot
        // count for the next.
        auto listener = hotkeys.start(c.modifiers, c.vk, r.events());
        ASSERT_EQ(r.registered(), true) << "vk " << c.vk;
        x.chord(c.keys);
        EXPECT_EQ(r.presses(1).size(), 1u) << "vk " << c.vk;
        listener->stop();
    }
}

TEST_F(X11HotkeysTest, OtherCombinationsOfTheKeyAreNotReported) {
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    ASSERT_EQ(r.registered(), true);
    x.chord({XK_F12});
    x.chord({XK_Control_L, XK_Shift_L, XK_F12});
    x.chord({XK_Control_L, XK_F11});
    // The server delivers in order: had any of those been reported, it would come first,
    // with the other window's title.
    x.focus(x.window("Last"));
    x.chord({XK_Control_L, XK_F12});
    const auto presses = r.presses(1);
    listener->stop();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].first, "Last");
}

TEST_F(X11HotkeysTest, CapsLockAndNumLockDoNotStopTheHotkey) {
    const std::vector<std::vector<xcb_keysym_t>> locks = {
        {XK_Caps_Lock}, {XK_Num_Lock}, {XK_Caps_Lock, XK_Num_Lock}};
    for (const auto& lock : locks) {
        Recorder r;
        auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
        ASSERT_EQ(r.registered(), true);
        for (const auto k : lock) {
            x.chord({k});
        }
        const std::uint16_t state = x.modifier_state();
        // With the Shift and Ctrl bits masked out, whatever is left comes from a lock. This guards
        // against a chord that passes only because no lock was on.
        EXPECT_NE(state & ~(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL), 0)
            << "the lock did not switch on";
        x.chord({XK_Control_L, XK_F12});
        EXPECT_EQ(r.presses(1).size(), 1u) << "lock state " << state;
        for (const auto k : lock) {
            x.chord({k}); // off again
        }
        listener->stop();
        // The lock state belongs to the whole keyboard, so a lock left on would leak into the next
        // round and into later tests.
        EXPECT_EQ(x.modifier_state(), 0);
    }
}

TEST_F(X11HotkeysTest, AKeyAnotherClientHoldsIsNotRegisteredAndNothingStaysGrabbed) {
    // The other client holds only the Caps Lock variant: every other variant this listener
    // grabbed before the refusal must be let go.
    ASSERT_TRUE(x.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK, XK_F12));
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    EXPECT_EQ(r.registered(), false);
    EXPECT_EQ(r.why(), "") << "held by another client: the usual refusal";
    listener->stop(); // nothing to do: the thread has ended
    // These grabs succeed only if the listener holds neither the plain variant nor the one with
    // Mod2, usually Num Lock.
    EXPECT_TRUE(x.grab(XCB_MOD_MASK_CONTROL, XK_F12));
    EXPECT_TRUE(x.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2, XK_F12));
}

TEST_F(X11HotkeysTest, StopReleasesTheKeySoANewListenerGetsIt) {
    Recorder first;
    auto a = hotkeys.start(MOD_CONTROL, VK_F12, first.events());
    ASSERT_EQ(first.registered(), true);
    a->stop();
    Recorder second;
    auto b = hotkeys.start(MOD_CONTROL, VK_F12, second.events());
    ASSERT_EQ(second.registered(), true);
    x.chord({XK_Control_L, XK_F12});
    EXPECT_EQ(second.presses(1).size(), 1u);
    b->stop();
    b->stop(); // again: nothing happens
    // Free for any client once stop has returned.
    EXPECT_TRUE(x.grab(XCB_MOD_MASK_CONTROL, XK_F12));
    EXPECT_TRUE(x.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK, XK_F12));
}

TEST_F(X11HotkeysTest, DestroyingARunningListenerReleasesTheKey) {
    Recorder r;
    {
        auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
        ASSERT_EQ(r.registered(), true);
    }
    // The listener was never stopped by hand; leaving the block has to end its thread and free the
    // key.
    EXPECT_TRUE(x.grab(XCB_MOD_MASK_CONTROL, XK_F12));
}

TEST_F(X11HotkeysTest, AFailingReceiverDoesNotEndTheListener) {
    Recorder r;
    r.throw_on_press = true;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    ASSERT_EQ(r.registered(), true);
    x.chord({XK_Control_L, XK_F12});
    x.chord({XK_Control_L, XK_F12});
    // The second press can arrive only if the listener's thread caught the first exception; one
    // that escaped a thread would end the program.
    EXPECT_EQ(r.presses(2).size(), 2u);
    listener->stop();
}

TEST_F(X11HotkeysTest, APressWithNoWindowInFrontReportsNoHandle) {
    x.focus(XCB_INPUT_FOCUS_POINTER_ROOT);
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    ASSERT_EQ(r.registered(), true);
    x.chord({XK_Control_L, XK_F12});
    const auto presses = r.presses(1);
    listener->stop();
    ASSERT_EQ(presses.size(), 1u);
    // The press is still reported when there is no window, with an empty title and handle 0, so a
    // receiver must expect both.
    EXPECT_EQ(presses[0].first, "");
    EXPECT_EQ(presses[0].second, 0u);
}

TEST(X11HotkeysNoDisplay, AnUnreachableDisplayHasNoHotkeysAndRegistersNothing) {
    // A display number at which no X server is expected to answer.
    X11Hotkeys hotkeys(":4095");
    EXPECT_FALSE(hotkeys.available());
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, VK_F12, r.events());
    // The answer comes even though nothing can be grabbed, so a caller waiting for it is not left
    // hanging.
    EXPECT_EQ(r.registered(), false);
    EXPECT_EQ(r.why(), "the X display cannot be reached");
    listener->stop();
}

TEST(X11HotkeysNoDisplay, AKeyOutsideTheTableIsNotRegistered) {
    X11Hotkeys hotkeys;
    Recorder r;
    auto listener = hotkeys.start(MOD_CONTROL, 124 /* F13 */, r.events());
    EXPECT_EQ(r.registered(), false);
    // A reason is given here, unlike when another client holds the key, so the two refusals can be
    // told apart.
    EXPECT_EQ(r.why(), "the key has no X11 counterpart");
    listener->stop();
}

} // namespace
} // namespace tw::platform
