/*
 * Checks how registry values under the current user are turned into a `RegistryValue`: missing,
 * text in UTF-8, or another type with a flag for empty or zero. The fixture writes raw values with
 * the Windows API, so the reader is tested against data it did not write itself. Both key trees
 * are deleted before and after each test, since the registry outlives the process.
 */
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace tw::platform {
namespace {

const std::string KEY1 = "Software\\Best Practice Software\\Best Practice\\General";
const std::string KEY2 = "Software\\WOW6432Node\\Best Practice Software\\Best Practice\\General";
const std::string VALUE = "CurrentPatient";

// Writes values into the registry of the Wine prefix and removes the keys afterwards.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { remove_keys(); }
    void TearDown() override { remove_keys(); }

    // Deletes from the topmost folder the tests create, not just the last key. Run against a real
    // user's registry, this would remove everything under those two folders.
    static void remove_keys() {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Best Practice Software");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\WOW6432Node\\Best Practice Software");
    }

    // RegCreateKeyExW creates the missing keys along the path, or opens the key if it exists. A
    // failed ASSERT leaves only this helper; the test body goes on with its own checks.
    static void write(const std::string& key, DWORD type, const void* data, DWORD size) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, win32::widen(key).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, win32::widen(VALUE).c_str(), 0, type,
                                 static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }

    static void write_text(const std::string& key, const std::wstring& text) {
        // The size is in bytes and includes the terminator: 12 characters are stored as (12 + 1) *
        // 2 = 26 bytes.
        write(key, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    }

    static void write_dword(const std::string& key, DWORD value) {
        write(key, REG_DWORD, &value, sizeof value);
    }

    Win32Registry registry;
};

TEST_F(Win32RegistryTest, MissingKeysAreMissing) {
    EXPECT_EQ(registry.read_current_user(KEY1, VALUE).kind, RegistryValue::Kind::Missing);
    EXPECT_EQ(registry.read_current_user(KEY2, VALUE).kind, RegistryValue::Kind::Missing);
}

TEST_F(Win32RegistryTest, MissingValueInAnExistingKeyIsMissing) {
    write_text(KEY1, L"Jane Citizen");
    // Writing the text has created the key, so only the value name is unknown here.
    EXPECT_EQ(registry.read_current_user(KEY1, "OtherValue").kind, RegistryValue::Kind::Missing);
}

TEST_F(Win32RegistryTest, TextInBothKeysIsReadAsUtf8) {
    write_text(KEY1, L"Ms Zo\u00eb Citizen");
    write_text(KEY2, L"Mr Sam Taylor");
    const RegistryValue first = registry.read_current_user(KEY1, VALUE);
    EXPECT_EQ(first.kind, RegistryValue::Kind::Text);
    EXPECT_EQ(first.text, "Ms Zo\xC3\xAB Citizen");
    EXPECT_EQ(registry.read_current_user(KEY2, VALUE).text, "Mr Sam Taylor");
}

TEST_F(Win32RegistryTest, EmptyValueIsEmptyText) {
    write_text(KEY1, L"");
    const RegistryValue v = registry.read_current_user(KEY1, VALUE);
    EXPECT_EQ(v.kind, RegistryValue::Kind::Text);
    EXPECT_EQ(v.text, "");
}

TEST_F(Win32RegistryTest, TextEndsAtItsFirstNul) {
    const wchar_t stored[] = L"Jo Smith\0old tail";
    // The explicit length carries the inner NUL into the string: 8 characters, the NUL and 8 more
    // make 17, and `write_text` adds a terminator, so 36 bytes are stored.
    write_text(KEY1, std::wstring(stored, std::size(stored) - 1));
    const RegistryValue v = registry.read_current_user(KEY1, VALUE);
    EXPECT_EQ(v.kind, RegistryValue::Kind::Text);
    EXPECT_EQ(v.text, "Jo Smith");
}

TEST_F(Win32RegistryTest, NameInTheSecondKeyOnly) {
    write_text(KEY2, L"Ms Jane Citizen");
    // A read of one key does not fall back to the other; a caller that wants both has to ask
    // twice.
    EXPECT_EQ(registry.read_current_user(KEY1, VALUE).kind, RegistryValue::Kind::Missing);
    EXPECT_EQ(registry.read_current_user(KEY2, VALUE).text, "Ms Jane Citizen");
}

TEST_F(Win32RegistryTest, DwordValuesAreAnotherTypeZeroOrNot) {
    write_dword(KEY1, 0);
    write_dword(KEY2, 7);
    const RegistryValue zero = registry.read_current_user(KEY1, VALUE);
    EXPECT_EQ(zero.kind, RegistryValue::Kind::Other);
    EXPECT_TRUE(zero.empty_or_zero);
    EXPECT_EQ(zero.type_name, "REG_DWORD");
    const RegistryValue seven = registry.read_current_user(KEY2, VALUE);
    EXPECT_EQ(seven.kind, RegistryValue::Kind::Other);
    EXPECT_FALSE(seven.empty_or_zero);
}

TEST_F(Win32RegistryTest, LongTextIsReadWhole) {
    // Takes 10002 bytes in the registry with its terminator, so a reader with a small fixed buffer
    // would cut it or fail.
    const std::wstring long_name(5000, L'a');
    write_text(KEY1, long_name);
    EXPECT_EQ(registry.read_current_user(KEY1, VALUE).text, std::string(5000, 'a'));
}

} // namespace
} // namespace tw::platform
