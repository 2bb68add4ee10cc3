/*
 * Pins down how a hotkey text turns into modifier bits and a key code, and how a listener built on
 * such a text registers the key, reports presses and lets the key go. The parse cases call the
 * parser directly, while the listener tests go through start(), a simulated press and stop()
 * against a shared fake that records registrations and can be told to refuse them. Presses travel
 * back through a callback into the fixture, next to the collected diagnostic lines, so a test can
 * compare what was delivered with what was logged. After a refused registration or a stop, a press
 * must reach nobody.
 */
#include "capture/f12_hotkey.h"

#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tw::capture {
namespace {

// The modifier bits are Alt 1, Ctrl 2, Shift 4 and Win 8, so "Win+Shift+S" expects 8 + 4 = 12 with
// key 83. An empty key means that no known key was named; the modifiers that were found are still
// expected.
struct ParseCase {
    const char* text;
    unsigned modifiers;
    std::optional<unsigned> key;
};

class ParseHotkey : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHotkey, GivesModifierBitsAndKey) {
    const auto [mods, key] = F12Hotkey::_parse_hotkey(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(mods, GetParam().modifiers);
    EXPECT_EQ(key, GetParam().key);
}

// Case and spaces around the plus signs do not matter, and neither does the order of the parts.
// The last key wins, so "F9+F11" gives 122, and a repeated modifier sets its bit once, so
// "Ctrl+Ctrl+Z" stays at 2. The empty part in "Ctrl++F12" is passed over, but a space inside a
// name is not, so "Page Up" names no key.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHotkey,
    ::testing::Values(ParseCase{"Ctrl+F12", 2, 123}, ParseCase{"ctrl + shift + l", 6, 76},
                      ParseCase{"Ctrl+Alt+L", 3, 76}, ParseCase{"Win+Shift+S", 12, 83},
                      ParseCase{"Windows+A", 8, 65}, ParseCase{"Pause", 0, 19},
                      ParseCase{"Break", 0, 19}, ParseCase{"ScrollLock", 0, 145},
                      ParseCase{"F9+F11", 0, 122}, ParseCase{"Ctrl", 2, std::nullopt},
                      ParseCase{"Ctrl+F13", 2, std::nullopt}, ParseCase{"ctrl+f12", 2, 123},
                      ParseCase{"CTRL + F12", 2, 123}, ParseCase{"Control+F12", 2, 123},
                      ParseCase{"F12", 0, 123}, ParseCase{"F1", 0, 112}, ParseCase{"Ctrl+1", 2, 49},
                      ParseCase{"Alt+0", 1, 48}, ParseCase{"Shift+9", 4, 57},
                      ParseCase{"Ctrl++F12", 2, 123}, ParseCase{"Ctrl+Ctrl+Z", 2, 90},
                      ParseCase{"F12+Ctrl", 2, 123}, ParseCase{"Ctrl+Shift", 6, std::nullopt},
                      ParseCase{"Insert", 0, 45}, ParseCase{"delete", 0, 46},
                      ParseCase{"Home", 0, 36}, ParseCase{"End", 0, 35}, ParseCase{"PageUp", 0, 33},
                      ParseCase{"PageDown", 0, 34}, ParseCase{"Ctrl+Up", 2, std::nullopt},
                      ParseCase{"Ctrl+;", 2, std::nullopt}, ParseCase{"", 0, std::nullopt},
                      ParseCase{"Page Up", 0, std::nullopt}));

// Twelve function keys, 26 letters, ten digits and the nine other key names that parse above add
// up to 57. Adding a name to the table means changing this number too.
TEST(VkCodes, HoldTheFiftySevenNamedKeysOnly) {
    EXPECT_EQ(F12Hotkey::VK_CODES.size(), 57u);
    // The function keys have consecutive codes, from 111 + 1 = 112 for F1 to 111 + 12 = 123 for
    // F12. A missing name makes at() throw, which also fails the test.
    for (unsigned i = 1; i <= 12; ++i) {
        EXPECT_EQ(F12Hotkey::VK_CODES.at(QStringLiteral("F%1").arg(i)), 111 + i);
    }
    EXPECT_EQ(F12Hotkey::VK_CODES.at(QStringLiteral("A")), 65u);
    EXPECT_EQ(F12Hotkey::VK_CODES.at(QStringLiteral("Z")), 90u);
    EXPECT_EQ(F12Hotkey::VK_CODES.count(QStringLiteral("F13")), 0u);
    EXPECT_EQ(F12Hotkey::VK_CODES.count(QStringLiteral("NUMPAD0")), 0u);
}

struct Press {
    QString title;
    platform::WindowHandle hwnd;
};

class F12HotkeyTest : public ::testing::Test {
protected:
    // The callback keeps a pointer to the fixture, so a listener must not outlive it. Listeners
    // local to a test body meet this, because they are destroyed before the fixture.
    F12Hotkey::Callback recorder() {
        return [this](const QString& title, platform::WindowHandle hwnd) {
            presses.push_back({title, hwnd});
        };
    }

    // Held by shared pointer so that a test can prepare the fake before a listener exists and
    // still read its counts once the listener is gone.
    std::shared_ptr<fakes::FakeHotkeys> hotkeys = std::make_shared<fakes::FakeHotkeys>();
    std::vector<Press> presses; // written on the fake's press thread, which press() joins
    fakes::DiagCapture diag;
};

TEST_F(F12HotkeyTest, StartRefusesWithoutHotkeysOnThisSystem) {
    hotkeys->is_available = false;
    F12Hotkey f12(hotkeys, recorder(), QStringLiteral("Ctrl+F12"));
    EXPECT_FALSE(f12.start());
    EXPECT_EQ(f12.error(), QStringLiteral("Hotkeys only work on Windows"));
    EXPECT_FALSE(f12.running);
    EXPECT_TRUE(hotkeys->registrations.empty());
    // Stopping after a refused start must be harmless and must log nothing.
    f12.stop();
    EXPECT_TRUE(diag.lines.empty());
}

TEST_F(F12HotkeyTest, StartRefusesATextWithoutAKeyQuotingItUnaltered) {
    for (const char* text : {"ctrl+f13", "Ctrl+Shift", ""}) {
        F12Hotkey f12(hotkeys, recorder(), QString::fromUtf8(text));
        EXPECT_FALSE(f12.start()) << text;
        // The text is quoted as typed, not in a normalised form. For the empty text the message
        // therefore ends right after "Unknown key: ".
        EXPECT_EQ(f12.error(), QStringLiteral("Unknown key: ") + QString::fromUtf8(text));
        EXPECT_FALSE(f12.running);
    }
    EXPECT_TRUE(hotkeys->registrations.empty());
    EXPECT_TRUE(diag.lines.empty());
}

TEST_F(F12HotkeyTest, DefaultKeyIsF12WithoutModifiers) {
    F12Hotkey f12(hotkeys, recorder());
    EXPECT_EQ(f12.key_name, QStringLiteral("F12"));
    ASSERT_TRUE(f12.start());
    ASSERT_EQ(hotkeys->registrations.size(), 1u);
    EXPECT_EQ(hotkeys->registrations[0].modifiers, 0u);
    EXPECT_EQ(hotkeys->registrations[0].key, 123u);
}

TEST_F(F12HotkeyTest, RegistersAndReportsEachPressWithTitleThenHandle) {
    F12Hotkey f12(hotkeys, recorder(), QStringLiteral("ctrl + f12"));
    ASSERT_TRUE(f12.start());
    EXPECT_TRUE(f12.running);
    ASSERT_EQ(hotkeys->registrations.size(), 1u);
    EXPECT_EQ(hotkeys->registrations[0].modifiers, F12Hotkey::MOD_CONTROL);
    EXPECT_EQ(hotkeys->registrations[0].key, 123u);
    EXPECT_EQ(diag.lines,
              std::vector<std::string>{"[F12 Hotkey] Registered ctrl + f12 successfully"});
    EXPECT_TRUE(f12.error().isEmpty());

    // The title goes in as UTF-8 bytes, where C3 AB is one letter, and must come out as the single
    // character U+00EB.
    ASSERT_TRUE(hotkeys->press("SAMPLE, Zo\xC3\xAB - Best Practice", 0x1234));
    ASSERT_TRUE(hotkeys->press("", 0)); // nothing in front
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].title, QStringLiteral("SAMPLE, Zo\u00EB - Best Practice"));
    EXPECT_EQ(presses[0].hwnd, 0x1234u);
    EXPECT_EQ(presses[1].title, QString());
    EXPECT_EQ(presses[1].hwnd, 0u);
}

TEST_F(F12HotkeyTest, KeyHeldByAnotherProgramIsReportedOnTheListenerThread) {
    hotkeys->refuse_registration = true;
    F12Hotkey f12(hotkeys, recorder(), QStringLiteral("Ctrl+F12"));
    // A true result from start() does not mean that the key is held. The refusal shows in error(),
    // in running and in the log, so a caller has to look there as well.
    EXPECT_TRUE(f12.start());
    const QString expected = QStringLiteral("Could not register Ctrl+F12 - another app may "
                                            "already use it. Try a different key in Settings.");
    EXPECT_EQ(f12.error(), expected);
    EXPECT_EQ(diag.lines, std::vector<std::string>{"[F12 Hotkey] " + expected.toStdString()});
    EXPECT_FALSE(f12.running);
    EXPECT_FALSE(hotkeys->press("Anything", 1));
    EXPECT_TRUE(presses.empty());
    f12.stop(); // nothing to release
    EXPECT_EQ(hotkeys->active, 0);
}

TEST_F(F12HotkeyTest, AKeyRefusedForAnotherReasonSaysWhy) {
    hotkeys->refuse_registration = true;
    // A stated reason replaces the advice about another app. The message adds a full stop to it,
    // while refusal() gives the bare reason.
    hotkeys->refusal = "the X display cannot be reached";
    F12Hotkey f12(hotkeys, recorder(), QStringLiteral("Ctrl+F12"));
    EXPECT_TRUE(f12.start());
    EXPECT_EQ(f12.error(),
              QStringLiteral("Could not register Ctrl+F12: the X display cannot be reached."));
    EXPECT_EQ(f12.refusal(), QStringLiteral("the X display cannot be reached"));
    EXPECT_EQ(diag.lines, std::vector<std::string>{"[F12 Hotkey] Could not register Ctrl+F12: the "
                                                   "X display cannot be reached."});
}

TEST_F(F12HotkeyTest, ThrowingCallbackIsReportedAndTheNextPressArrives) {
    int calls = 0;
    F12Hotkey f12(
        hotkeys,
        [&](const QString& title, platform::WindowHandle) {
            ++calls;
            if (title == QStringLiteral("first")) {
                throw std::runtime_error("popup went away");
            }
        },
        QStringLiteral("Ctrl+F12"));
    ASSERT_TRUE(f12.start());
    ASSERT_TRUE(hotkeys->press("first", 1));
    ASSERT_TRUE(hotkeys->press("second", 2));
    EXPECT_EQ(calls, 2);
    // The exception has to be caught before it reaches the code that delivers the press; the fake
    // counts those that get through.
    EXPECT_EQ(hotkeys->escaped, 0);
    // The first line is the successful registration, the second the callback's error.
    ASSERT_EQ(diag.lines.size(), 2u);
    EXPECT_EQ(diag.lines[1], "[F12 Hotkey] callback error: popup went away");
}

TEST_F(F12HotkeyTest, AfterStopNoPressArrivesAndTheSameKeyCanBeTakenAgain) {
    F12Hotkey first(hotkeys, recorder(), QStringLiteral("Ctrl+F12"));
    ASSERT_TRUE(first.start());
    first.stop();
    EXPECT_FALSE(first.running);
    EXPECT_EQ(hotkeys->active, 0);
    EXPECT_FALSE(hotkeys->press("late", 9));
    EXPECT_TRUE(presses.empty());
    first.stop(); // a second stop does nothing

    F12Hotkey second(hotkeys, recorder(), QStringLiteral("Ctrl+F12"));
    ASSERT_TRUE(second.start());
    // The registrations are a history and keep growing, while active counts the keys held now: two
    // were made, one is still held.
    EXPECT_EQ(hotkeys->registrations.size(), 2u);
    EXPECT_EQ(hotkeys->active, 1);
    ASSERT_TRUE(hotkeys->press("again", 3));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].title, QStringLiteral("again"));
}

// No stop() is called here. The inner scope ends the listener's life, so the count read afterwards
// shows what the destructor released.
TEST_F(F12HotkeyTest, DestroyingARunningListenerReleasesTheKey) {
    {
        F12Hotkey f12(hotkeys, recorder(), QStringLiteral("F9"));
        ASSERT_TRUE(f12.start());
        EXPECT_EQ(hotkeys->active, 1);
    }
    EXPECT_EQ(hotkeys->active, 0);
}

} // namespace
} // namespace tw::capture
