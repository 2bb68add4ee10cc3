/*
 * Checks how the settings record is read from and written to SETTINGS_FILE inside a temporary
 * application folder. Tests put bytes on disk with write_file, load them at the fixed time NOW,
 * and compare the record, the notice and the bytes left behind. Tests of saving read the file back
 * as text, so the layout and the order of members count as well as the values. Where a save is
 * meant to fail, the diagnostic lines are captured, because save_settings reports the failure
 * there and does not throw.
 */
#include "storage/settings.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tw {
namespace {

using fakes::read_file;
using fakes::write_file;

// Makes the names of set-aside files predictable: this time becomes the stamp 20261216-104207,
// with the second 7 padded to two digits.
const platform::LocalTime NOW{2026, 12, 16, 10, 42, 7};

class SettingsFile : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a settings file written by one test is not
    // seen by the next.
    fakes::TempAppDir dir;
};

// Drops the notice and keeps the record. It hides the function of the same name in tw, which is
// why tests that need the notice call tw::load_settings(NOW) in full.
Settings load_settings() {
    return tw::load_settings(NOW).record;
}

// Loading has no effect on the disk here: the defaults stay in memory until something is saved.
TEST_F(SettingsFile, MissingFileGivesDefaultsAndCreatesNothing) {
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS());
    EXPECT_FALSE(QFile::exists(SETTINGS_FILE));
}

TEST_F(SettingsFile, OneMemberIsLaidOverTheDefaultsInTheirOrder) {
    write_file(SETTINGS_FILE, R"({"hotkey": "F9"})");
    const Settings s = load_settings();
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it) {
        keys.push_back(it.key());
    }
    // The file names only hotkey, yet the keys come out in the order of the defaults, because its
    // value replaces the default in place.
    EXPECT_EQ(keys, (std::vector<std::string>{"com_port", "last_good_port", "tape_width",
                                              "tape_height", "clinic_name", "hotkey"}));
    EXPECT_EQ(s["hotkey"], "F9");
    EXPECT_EQ(s["com_port"], "Auto");
    EXPECT_EQ(s["tape_width"], 50);
}

// Loading converts no types: "62" stays a string and 40.5 stays a fraction, although the defaults
// 50 and 30 are integers. Code that uses these values has to expect that.
TEST_F(SettingsFile, ValuesAreTakenAsTheFileGivesThem) {
    write_file(SETTINGS_FILE, R"({"tape_width": "62", "tape_height": 40.5})");
    const Settings s = load_settings();
    EXPECT_EQ(s["tape_width"], "62");
    EXPECT_EQ(s["tape_height"], 40.5);
}

// Known members keep the places of the defaults, so com_port is written first although the file
// gave it after zz_extra. The unknown member follows the known ones with its nested value intact.
TEST_F(SettingsFile, UnknownMemberSurvivesLoadAndSave) {
    write_file(SETTINGS_FILE, R"({"zz_extra": {"a": [1, 2]}, "com_port": "COM7"})");
    Settings s = load_settings();
    s["last_good_port"] = "COM7";
    save_settings(s);
    EXPECT_EQ(read_file(SETTINGS_FILE).toStdString(), "{\n"
                                                      "  \"com_port\": \"COM7\",\n"
                                                      "  \"last_good_port\": \"COM7\",\n"
                                                      "  \"tape_width\": 50,\n"
                                                      "  \"tape_height\": 30,\n"
                                                      "  \"clinic_name\": \"\",\n"
                                                      "  \"hotkey\": \"Ctrl+F12\",\n"
                                                      "  \"zz_extra\": {\n"
                                                      "    \"a\": [\n"
                                                      "      1,\n"
                                                      "      2\n"
                                                      "    ]\n"
                                                      "  }\n"
                                                      "}");
}

// A file that cannot be used is never overwritten: it keeps its bytes under a name of its own,
// the defaults apply, and the notice names the file.
TEST_F(SettingsFile, UnusableFileIsSetAsideWithTheDefaultsAndANotice) {
    // The cases fail for different reasons: bad syntax, valid JSON that is not an object, or bytes
    // that cannot be decoded. QByteArrayLiteral takes its size from the literal and so keeps the
    // zero byte; a conversion from a plain C string would stop there and lose the last two bytes.
    const QByteArray cases[] = {
        "{\"hotkey\": \"F9\",}",            // a trailing comma
        "\"just text\"",                    // bare text
        "42",                               // bare number
        "[{\"hotkey\": \"F9\"}]",           // a list
        "{\"clinic_name\": \"Caf\xE9\"}",   // Windows-1252 ("ANSI" in Notepad), not UTF-8
        QByteArrayLiteral("\xFF\xFE{\0\""), // UTF-16 cut off in the middle of a character
        "",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // A folder for each case keeps the stamped name free. In a shared folder the second case
        // would get the suffix -2, since the time is the same.
        fakes::TempAppDir own;
        write_file(SETTINGS_FILE, bytes);
        const LoadedSettings loaded = tw::load_settings(NOW);
        EXPECT_EQ(loaded.record, DEFAULT_SETTINGS());
        const QString kept = own.path() + "/settings.invalid-20261216-104207.json";
        EXPECT_FALSE(QFile::exists(SETTINGS_FILE));
        EXPECT_EQ(read_file(kept), bytes);
        EXPECT_TRUE(loaded.notice.contains("kept as settings.invalid-20261216-104207.json"))
            << loaded.notice.toStdString();
        // The next save writes a new file beside it.
        save_settings(loaded.record);
        EXPECT_EQ(read_file(kept), bytes);
    }
}

// Both files want the same stamp, so the second takes the suffix -2 and the first copy keeps its
// bytes. The load in between has to move the first file away before the second is written.
TEST_F(SettingsFile, SecondUnusableFileInTheSameSecondGetsANameOfItsOwn) {
    write_file(SETTINGS_FILE, "{,}");
    load_settings();
    write_file(SETTINGS_FILE, "{;}");
    EXPECT_TRUE(tw::load_settings(NOW).notice.contains("settings.invalid-20261216-104207-2.json"));
    EXPECT_EQ(read_file(dir.path() + "/settings.invalid-20261216-104207.json"), "{,}");
    EXPECT_EQ(read_file(dir.path() + "/settings.invalid-20261216-104207-2.json"), "{;}");
}

// A file that cannot be opened may hold good settings: it keeps its name.
TEST_F(SettingsFile, FileThatCannotBeOpenedKeepsItsName) {
    // A folder of this name exists but cannot be opened as a file, whoever runs the test; file
    // permissions would not stop root.
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.json"));
    const LoadedSettings loaded = tw::load_settings(NOW);
    EXPECT_EQ(loaded.record, DEFAULT_SETTINGS());
    EXPECT_TRUE(QFileInfo(SETTINGS_FILE).isDir());
    EXPECT_TRUE(loaded.notice.startsWith("settings.json could not be read"))
        << loaded.notice.toStdString();
}

// Writes the byte-order mark, then each 16-bit unit in the chosen order. The euro sign, U+20AC,
// becomes AC 20 when little is true and 20 AC otherwise.
QByteArray utf16(const QString& text, bool little) {
    QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(little ? lo : hi).append(little ? hi : lo);
    }
    return out;
}

struct EncodingCase {
    const char* what;
    QByteArray bytes;
};

// What Notepad saves: UTF-8 with and without a byte-order mark, UTF-16 both ways round.
TEST_F(SettingsFile, FilesInTheEncodingsNotepadSavesAreRead) {
    // In UTF-8 the accented letter takes two bytes and the euro sign three, so a wrongly chosen
    // encoding would show up in clinic_name.
    const QString text = QString::fromUtf8("{\"clinic_name\": \"Caf\xC3\xA9 \xE2\x82\xAC\", "
                                           "\"hotkey\": \"F9\"}");
    const EncodingCase cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 LE", utf16(text, true)},
        {"UTF-16 BE", utf16(text, false)},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(SETTINGS_FILE, c.bytes);
        // The check and the loader must agree: no problem text from one, no notice from the other.
        EXPECT_EQ(check_settings_file(SETTINGS_FILE), QString());
        const LoadedSettings loaded = tw::load_settings(NOW);
        EXPECT_TRUE(loaded.notice.isEmpty());
        EXPECT_EQ(loaded.record["clinic_name"], "Caf\xC3\xA9 \xE2\x82\xAC");
        EXPECT_EQ(loaded.record["hotkey"], "F9");
        EXPECT_EQ(read_file(SETTINGS_FILE), c.bytes) << "a file that was read is left as it is";
    }
}

// Unlike a load, the check does not rename the file. A missing file counts as a problem here,
// while a load simply gives the defaults.
TEST_F(SettingsFile, CheckSaysWhyAFileCannotBeUsedAndLeavesItInPlace) {
    const QString preset = dir.path() + "/Tagwright-settings.json";
    write_file(preset, "{\"hotkey\": \"F9\",}");
    const QString problem = check_settings_file(preset);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(read_file(preset), "{\"hotkey\": \"F9\",}");
    write_file(preset, "[1]");
    EXPECT_EQ(check_settings_file(preset), "the file does not hold a JSON object");
    EXPECT_FALSE(check_settings_file(dir.path() + "/missing.json").isEmpty());
}

// Nesting as deep as this crashed every start: copying and writing the record recurse.
QByteArray nested_member(int depth) {
    // The valid hotkey comes first, so getting the default hotkey back shows that the whole file
    // was refused, not just the nested member. A depth of 2 gives [[]].
    return "{\"hotkey\": \"F9\", \"zz_extra\": " + QByteArray(depth, '[') + QByteArray(depth, ']') +
           "}";
}

TEST_F(SettingsFile, DeeplyNestedFileGivesTheDefaults) {
    write_file(SETTINGS_FILE, nested_member(200000));
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS());
    // The load has already moved the file, so the check is given the name it was kept under.
    EXPECT_EQ(check_settings_file(dir.path() + "/settings.invalid-20261216-104207.json"),
              "the file is nested too deeply");
}

TEST_F(SettingsFile, ModestNestingIsKeptAndWrittenBack) {
    write_file(SETTINGS_FILE, nested_member(40));
    const Settings s = load_settings();
    EXPECT_EQ(s["hotkey"], "F9");
    // Without indentation the dump is just the brackets, 40 opening and 40 closing.
    EXPECT_EQ(s["zz_extra"].dump(), std::string(40, '[') + std::string(40, ']'));
    save_settings(s);
    EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsFile, RecordThatCannotBeWrittenIsReportedAndReturnsNormally) {
    Settings s = DEFAULT_SETTINGS();
    s["clinic_name"] = "Caf\xE9"; // Latin-1: JSON output refuses it
    fakes::DiagCapture diag;
    EXPECT_NO_THROW(save_settings(s));
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].rfind("Could not save settings: ", 0), 0u) << diag.lines[0];
    // A refused record must not leave an empty or partial file for the next start to find.
    EXPECT_FALSE(QFile::exists(SETTINGS_FILE));
}

TEST_F(SettingsFile, ExampleFileIsWrittenByteForByte) {
    Settings s = DEFAULT_SETTINGS();
    s["last_good_port"] = "COM4";
    save_settings(s);
    EXPECT_EQ(read_file(SETTINGS_FILE).toStdString(), "{\n"
                                                      "  \"com_port\": \"Auto\",\n"
                                                      "  \"last_good_port\": \"COM4\",\n"
                                                      "  \"tape_width\": 50,\n"
                                                      "  \"tape_height\": 30,\n"
                                                      "  \"clinic_name\": \"\",\n"
                                                      "  \"hotkey\": \"Ctrl+F12\"\n"
                                                      "}");
}

TEST_F(SettingsFile, NonAsciiIsEscapedAndReadBack) {
    Settings s = DEFAULT_SETTINGS();
    s["clinic_name"] = "Caf\xC3\xA9 \xF0\x9F\x98\x80 \"GP\"";
    save_settings(s);
    const std::string text = read_file(SETTINGS_FILE).toStdString();
    // The emoji is U+1F600, beyond 16 bits, so JSON needs a surrogate pair. Less 0x10000 it is
    // 0xF600: the upper ten bits, 0x3D, give d83d and the lower ten, 0x200, give de00.
    EXPECT_NE(text.find(R"("clinic_name": "Caf\u00e9 \ud83d\ude00 \"GP\"")"), std::string::npos)
        << text;
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }));
    EXPECT_EQ(load_settings()["clinic_name"], s["clinic_name"]);
}

// Saving does not fill in missing defaults. An erased member loses its place, so assigning it
// again puts it after hotkey, not back in second place.
TEST_F(SettingsFile, RecordWithoutLastGoodPortIsWrittenWithoutItAndGetsItAtTheEnd) {
    Settings s = DEFAULT_SETTINGS();
    s.erase("last_good_port");
    save_settings(s);
    EXPECT_EQ(read_file(SETTINGS_FILE).toStdString().find("last_good_port"), std::string::npos);
    s["last_good_port"] = "COM4";
    save_settings(s);
    EXPECT_TRUE(read_file(SETTINGS_FILE).endsWith("  \"last_good_port\": \"COM4\"\n}"));
}

TEST_F(SettingsFile, FailedSaveIsReportedAndReturnsNormally) {
    // A folder that cannot exist (its parent is a file) fails for every user, root included.
    write_file(dir.path() + "/not_a_folder", "x");
    set_app_dir(dir.path() + "/not_a_folder/app");
    fakes::DiagCapture diag;
    save_settings(DEFAULT_SETTINGS());
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].rfind("Could not save settings: ", 0), 0u) << diag.lines[0];
    // The prefix alone is not enough: a cause has to follow it.
    EXPECT_GT(diag.lines[0].size(), std::string("Could not save settings: ").size());
}

TEST_F(SettingsFile, SaveReplacesTheWholeFile) {
    // The old file has 4098 bytes, more than the new text. A save that wrote over its start
    // without cutting it short would leave spaces and a second object behind.
    write_file(SETTINGS_FILE, QByteArray(4096, ' ') + "{}");
    save_settings(DEFAULT_SETTINGS());
    EXPECT_TRUE(read_file(SETTINGS_FILE).startsWith("{\n  \"com_port\""));
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS());
}

} // namespace
} // namespace tw
