#include "shell/audit_window.h"
#include "storage/audit_log.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace tw {
namespace {

using fakes::read_file;
using fakes::write_file;

class AuditLogTest : public ::testing::Test {
protected:
    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
};

TEST_F(AuditLogTest, NewFileGetsHeaderAndRowEachEndingInCrLf) {
    audit_log(*fake.clock, "JANE CITIZEN", "01/02/1990", "manual", true);
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(),
              "timestamp,name,dob,source,success,error\r\n"
              "2025-03-04T09:15:02,JANE CITIZEN,01/02/1990,manual,yes,\r\n");
}

TEST_F(AuditLogTest, ExistingFileGetsRowsOnlyAndAnEmptyFileGetsNoHeader) {
    write_file(AUDIT_FILE, "");
    audit_log(*fake.clock, "A B", "1/1/2000", "test", true);
    fake.clock->local = {2026, 12, 31, 23, 59, 9};
    audit_log(*fake.clock, "C D", "2/2/2000", "hotkey", false, "OSError: gone");
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), "2025-03-04T09:15:02,A B,1/1/2000,test,yes,\r\n"
                                                   "2026-12-31T23:59:09,C D,2/2/2000,hotkey,no,"
                                                   "OSError: gone\r\n");
}

TEST_F(AuditLogTest, FileDeletedWhileRunningIsCreatedAgainWithHeader) {
    audit_log(*fake.clock, "A B", "x", "manual", true);
    QFile::remove(AUDIT_FILE);
    audit_log(*fake.clock, "C D", "y", "manual", true);
    EXPECT_TRUE(read_file(AUDIT_FILE)
                    .startsWith("timestamp,name,dob,source,success,error\r\n"
                                "2025-03-04T09:15:02,C D,"));
}

struct FieldCase {
    const char* field;
    const char* written;
};

class CsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, QuotesOnlyWhereNeededAndNeutralisesFormulas) {
    EXPECT_EQ(audit_csv_row({QString::fromUtf8(GetParam().field)}).toStdString(),
              std::string(GetParam().written) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvField,
    ::testing::Values(FieldCase{"Citizen, Jane", "\"Citizen, Jane\""},
                      FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"two\nlines", "\"two\nlines\""},
                      FieldCase{"cr\rhere", "\"cr\rhere\""}, FieldCase{"O'Brien", "O'Brien"},
                      FieldCase{"Zo\xC3\xAB", "Zo\xC3\xAB"}, FieldCase{"", ""},
                      FieldCase{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                      FieldCase{"+61 400", "'+61 400"}, FieldCase{"-1", "'-1"},
                      FieldCase{"@SUM(A1)", "'@SUM(A1)"}, FieldCase{"\tx", "'\tx"},
                      FieldCase{"\rx", "\"'\rx\""}, FieldCase{"a=b", "a=b"}));

TEST_F(AuditLogTest, FailedWriteIsReportedAndReturnsNormally) {
    write_file(dir.path() + "/not_a_folder", "x");
    set_app_dir(dir.path() + "/not_a_folder/app");
    fakes::DiagCapture diag;
    audit_log(*fake.clock, "A B", "x", "manual", false, "E: x");
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].rfind("Could not write audit log: ", 0), 0u) << diag.lines[0];
}

TEST_F(AuditLogTest, FileThatCannotBeOpenedForAppendingIsReported) {
    // A folder where the file should be refuses appending for every user, root included.
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    fakes::DiagCapture diag;
    audit_log(*fake.clock, "A B", "x", "manual", true);
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].rfind("Could not write audit log: ", 0), 0u);
}

TEST(ReadCsvRows, ParsesQuotedFieldsAndShortRows) {
    const auto rows =
        read_csv_rows("h1,h2\r\n\"a, b\",\"x\"\"y\"\r\n\"multi\nline\",2\r\nshort\r\n");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (QStringList{"a, b", "x\"y"}));
    EXPECT_EQ(rows[2], (QStringList{"multi\nline", "2"}));
    EXPECT_EQ(rows[3], QStringList{"short"});
}

TEST(ReadCsvRows, RejectsBytesThatAreNotUtf8) {
    EXPECT_THROW(read_csv_rows("h\r\nCaf\xE9\r\n"), std::exception);
}

class AuditWindowTest : public AuditLogTest {
protected:
    std::vector<QStringList> table(const AuditWindow& w) {
        std::vector<QStringList> out;
        for (int i = 0; i < w.tree->topLevelItemCount(); ++i) {
            QStringList row;
            for (int c = 0; c < w.tree->columnCount(); ++c) {
                row.append(w.tree->topLevelItem(i)->text(c));
            }
            out.push_back(row);
        }
        return out;
    }
    QWidget parent;
};

TEST_F(AuditWindowTest, ShowsNewestFirstAndSkipsTheFirstRow) {
    write_file(AUDIT_FILE, "2025-01-01T00:00:00,First,1/1/2000,manual,yes,\r\n"
                           "2025-01-02T00:00:00,\"Citizen, Jane\",2/2/2000,test,yes,\r\n"
                           "2025-01-03T00:00:00,Third,3/3/2000,hotkey,no,E: x,extra\r\n"
                           "short,row\r\n");
    AuditWindow w(&parent, fake.platform());
    EXPECT_EQ(w.win->windowTitle(), "Audit Log");
    EXPECT_EQ(w.tree->headerItem()->text(2), "Dob");
    EXPECT_EQ(table(w),
              (std::vector<QStringList>{
                  {"short", "row", "", "", "", ""},
                  {"2025-01-03T00:00:00", "Third", "3/3/2000", "hotkey", "no", "E: x"},
                  {"2025-01-02T00:00:00", "Citizen, Jane", "2/2/2000", "test", "yes", ""}}));
    EXPECT_TRUE(w.win->findChild<QLabel*>("audit_path")
                    ->text()
                    .endsWith(QDir::toNativeSeparators(AUDIT_FILE)));
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

TEST_F(AuditWindowTest, RefreshShowsRowsWrittenSinceAndKeepsOneCopy) {
    audit_log(*fake.clock, "A B", "x", "manual", true);
    AuditWindow w(&parent, fake.platform());
    EXPECT_EQ(w.tree->topLevelItemCount(), 1);
    audit_log(*fake.clock, "C D", "y", "manual", true);
    w._load();
    ASSERT_EQ(w.tree->topLevelItemCount(), 2);
    EXPECT_EQ(w.tree->topLevelItem(0)->text(1), "C D");
}

TEST_F(AuditWindowTest, MissingFileShowsAnEmptyTableAndOpenDoesNothing) {
    AuditWindow w(&parent, fake.platform());
    EXPECT_EQ(w.tree->topLevelItemCount(), 0);
    w._open_external();
    EXPECT_TRUE(fake.shell->opened.empty());
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

TEST_F(AuditWindowTest, UndecodableFileShowsAuditLogError) {
    write_file(AUDIT_FILE, "timestamp\r\nCaf\xE9\r\n");
    AuditWindow w(&parent, fake.platform());
    EXPECT_EQ(w.tree->topLevelItemCount(), 0);
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "error");
    EXPECT_EQ(fake.dialogs->shown[0].title, "Audit log error");
    EXPECT_FALSE(fake.dialogs->shown[0].text.isEmpty());
    EXPECT_TRUE(fake.dialogs->shown[0].parent_visible) << "the viewer is shown before the box";
}

TEST_F(AuditWindowTest, OpenInExcelGoesThroughTheShellAndReportsFailure) {
    audit_log(*fake.clock, "A B", "x", "manual", true);
    AuditWindow w(&parent, fake.platform());
    w._open_external();
    EXPECT_EQ(fake.shell->opened,
              std::vector<std::string>{QDir::toNativeSeparators(AUDIT_FILE).toStdString()});
    EXPECT_TRUE(fake.dialogs->shown.empty());
    fake.shell->failure = "No application is associated with this file";
    w._open_external();
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].title, "Cannot open");
    EXPECT_EQ(fake.dialogs->shown[0].text, "No application is associated with this file");
}

} // namespace
} // namespace tw
