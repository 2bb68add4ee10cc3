/*
 * Checks that switching the login start on stores the quoted program path as a registry text, that
 * switching it off removes the value, and which stored values count as on. The tests change the
 * value through the login object or write it raw, then read it back through the separate registry
 * reader or ask `enabled()`. Each test starts and ends without the test key.
 */
#include "platform/win32/win32_login_start.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace tw::platform {
namespace {

// A Run key of the test's own in the Wine prefix's registry, removed before and after.
const std::string TEST_KEY = "Software\\Tagwright tests\\Run";

class Win32LoginStartTest : public ::testing::Test {
protected:
    void SetUp() override { remove_key(); }
    void TearDown() override { remove_key(); }
    // Deletes the parent of the Run key, so no empty key stays behind. The result is ignored
    // because the key is often not there yet.
    static void remove_key() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tagwright tests"); }

    static RegistryValue stored() {
        return Win32Registry().read_current_user(TEST_KEY, Win32LoginStart::VALUE_NAME);
    }
    static void write_raw(DWORD type, const void* data, DWORD size) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, win32::widen(TEST_KEY).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The value name has to be the one the login object reads; under another name the checks
        // for "off" would pass without testing anything.
        ASSERT_EQ(RegSetValueExW(h, L"Tagwright", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }

    Win32LoginStart login{TEST_KEY};
};

TEST_F(Win32LoginStartTest, OnWritesTheQuotedProgramPathAndOffRemovesIt) {
    EXPECT_TRUE(login.available());
    EXPECT_FALSE(login.enabled()) << "no key at all";
    // The folder name holds a space, the case in which a command line needs its quotes.
    const std::string program = "C:\\Users\\Front Desk\\AppData\\Local\\Programs\\Tagwright\\"
                                "tagwright.exe";
    EXPECT_EQ(login.set_enabled(true, program), "");
    EXPECT_TRUE(login.enabled());
    const RegistryValue value = stored();
    EXPECT_EQ(value.kind, RegistryValue::Kind::Text);
    EXPECT_EQ(value.text, "\"" + program + "\"");

    EXPECT_EQ(login.set_enabled(false, program), "");
    EXPECT_FALSE(login.enabled());
    EXPECT_EQ(stored().kind, RegistryValue::Kind::Missing);
    EXPECT_EQ(login.set_enabled(false, program), "") << "already off is no failure";
}

TEST_F(Win32LoginStartTest, APathOutsideAsciiSurvivesTheRoundTrip) {
    const std::string program = "C:\\Users\\Zo\xC3\xAB\\Programs\\Tagwright\\tagwright.exe";
    EXPECT_EQ(login.set_enabled(true, program), "");
    EXPECT_EQ(stored().text, "\"" + program + "\"");
}

TEST_F(Win32LoginStartTest, OnlyATextWithAProgramCountsAsOn) {
    const DWORD number = 1;
    write_raw(REG_DWORD, &number, sizeof number);
    EXPECT_FALSE(login.enabled()) << "a number";
    const wchar_t empty[] = L"";
    // The size is in bytes and counts the terminator, so this stores a text of one NUL.
    write_raw(REG_SZ, empty, sizeof empty);
    EXPECT_FALSE(login.enabled()) << "an empty text";
    const wchar_t command[] = L"\"C:\\Tagwright\\tagwright.exe\"";
    // Replaces the value written before it, as the name is the same; no clean-up is needed between
    // the cases.
    write_raw(REG_SZ, command, sizeof command);
    EXPECT_TRUE(login.enabled());
}

} // namespace
} // namespace tw::platform
