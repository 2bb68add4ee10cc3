#include "storage/settings.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tw {
namespace {

using fakes::read_file;
using fakes::write_file;

class SettingsFile : public ::testing::Test {
protected:
    fakes::TempAppDir dir;
};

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
    EXPECT_EQ(keys, (std::vector<std::string>{"com_port", "last_good_port", "tape_width",
                                              "tape_height", "clinic_name", "hotkey"}));
    EXPECT_EQ(s["hotkey"], "F9");
    EXPECT_EQ(s["com_port"], "Auto");
    EXPECT_EQ(s["tape_width"], 50);
}

TEST_F(SettingsFile, ValuesAreTakenAsTheFileGivesThem) {
    write_file(SETTINGS_FILE, R"({"tape_width": "62", "tape_height": 40.5})");
    const Settings s = load_settings();
    EXPECT_EQ(s["tape_width"], "62");
    EXPECT_EQ(s["tape_height"], 40.5);
}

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

TEST_F(SettingsFile, UnusableFilesGiveTheDefaultsSilently) {
    const QByteArray cases[] = {
        "{\"hotkey\": \"F9\",}",          // syntax error
        "\"just text\"",                  // bare text
        "42",                             // bare number
        "[{\"hotkey\": \"F9\"}]",         // a list
        "{\"clinic_name\": \"Caf\xE9\"}", // Latin-1, not UTF-8
        "",
    };
    for (const QByteArray& bytes : cases) {
        write_file(SETTINGS_FILE, bytes);
        fakes::DiagCapture diag;
        EXPECT_EQ(load_settings(), DEFAULT_SETTINGS()) << bytes.toStdString();
        EXPECT_TRUE(diag.lines.empty());
    }
}

// Nesting as deep as this crashed every start: copying and writing the record recurse.
QByteArray nested_member(int depth) {
    return "{\"hotkey\": \"F9\", \"zz_extra\": " + QByteArray(depth, '[') + QByteArray(depth, ']') +
           "}";
}

TEST_F(SettingsFile, DeeplyNestedFileGivesTheDefaultsSilently) {
    write_file(SETTINGS_FILE, nested_member(200000));
    fakes::DiagCapture diag;
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS());
    EXPECT_TRUE(diag.lines.empty());
}

TEST_F(SettingsFile, ModestNestingIsKeptAndWrittenBack) {
    write_file(SETTINGS_FILE, nested_member(40));
    const Settings s = load_settings();
    EXPECT_EQ(s["hotkey"], "F9");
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
    EXPECT_NE(text.find(R"("clinic_name": "Caf\u00e9 \ud83d\ude00 \"GP\"")"), std::string::npos)
        << text;
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }));
    EXPECT_EQ(load_settings()["clinic_name"], s["clinic_name"]);
}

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
    EXPECT_GT(diag.lines[0].size(), std::string("Could not save settings: ").size());
}

TEST_F(SettingsFile, SaveReplacesTheWholeFile) {
    write_file(SETTINGS_FILE, QByteArray(4096, ' ') + "{}");
    save_settings(DEFAULT_SETTINGS());
    EXPECT_TRUE(read_file(SETTINGS_FILE).startsWith("{\n  \"com_port\""));
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS());
}

} // namespace
} // namespace tw
