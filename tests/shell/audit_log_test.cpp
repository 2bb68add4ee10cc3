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

#include <sys/resource.h>

#include <csignal>

namespace tw {
namespace {

using fakes::read_file;
using fakes::write_file;

class AuditLogTest : public ::testing::Test {
protected:
    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    AuditLog log{*fake.clock};
};

TEST_F(AuditLogTest, NewFileGetsHeaderAndRowEachEndingInCrLf) {
    log.audit_log("JANE CITIZEN", "01/02/1990", "manual", true);
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(),
              "timestamp,name,dob,source,success,error\r\n"
              "2025-03-04T09:15:02,JANE CITIZEN,01/02/1990,manual,yes,\r\n");
}

TEST_F(AuditLogTest, ExistingFileGetsRowsOnlyAndAnEmptyFileGetsNoHeader) {
    write_file(AUDIT_FILE, "");
    log.audit_log("A B", "1/1/2000", "test", true);
    fake.clock->local = {2026, 12, 31, 23, 59, 9};
    log.audit_log("C D", "2/2/2000", "hotkey", false, "OSError: gone");
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), "2025-03-04T09:15:02,A B,1/1/2000,test,yes,\r\n"
                                                   "2026-12-31T23:59:09,C D,2/2/2000,hotkey,no,"
                                                   "OSError: gone\r\n");
}

TEST_F(AuditLogTest, FileDeletedWhileRunningIsCreatedAgainWithHeader) {
    log.audit_log("A B", "x", "manual", true);
    QFile::remove(AUDIT_FILE);
    log.audit_log("C D", "y", "manual", true);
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
    log.audit_log("A B", "x", "manual", false, "E: x");
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].rfind("Could not write audit log: ", 0), 0u) << diag.lines[0];
}

TEST_F(AuditLogTest, FileThatCannotBeOpenedForAppendingIsReported) {
    // A folder where the file should be refuses appending for every user, root included.
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    fakes::DiagCapture diag;
    log.audit_log("A B", "x", "manual", true);
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].rfind("Could not write audit log: ", 0), 0u);
}

// Lets files grow by only a few more bytes while it lives, so that a write stops part way
// through, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(AuditLogTest, WriteCutShortLeavesNoHalfRowAndTheRowIsWrittenBeforeTheNext) {
    log.audit_log("FIRST", "01/01/1990", "manual", true);
    const QByteArray before = read_file(AUDIT_FILE);
    {
        FileSizeLimit limit(before.size() + 10);
        fakes::DiagCapture diag;
        log.audit_log("Citizen, \"Jane\"", "02/02/1990", "hotkey", false, "E: quote \" here");
        ASSERT_EQ(diag.lines.size(), 1u);
        EXPECT_EQ(diag.lines[0].rfind("Could not write audit log: ", 0), 0u) << diag.lines[0];
        EXPECT_EQ(read_file(AUDIT_FILE), before);
        EXPECT_EQ(log.waiting(), 1);
        EXPECT_EQ(log.warning().toStdString(), "Audit log could not be written: 1 row waiting");
    }
    fake.clock->local = {2026, 1, 2, 3, 4, 5};
    log.audit_log("THIRD", "03/03/1990", "manual", true);
    const auto rows = read_csv_rows(read_file(AUDIT_FILE));
    ASSERT_EQ(rows.size(), 4u);
    // The waiting row keeps the time of its attempt and comes before the later one.
    EXPECT_EQ(rows[2], QStringList({"2025-03-04T09:15:02", "Citizen, \"Jane\"", "02/02/1990",
                                    "hotkey", "no", "E: quote \" here"}));
    EXPECT_EQ(rows[3][0], "2026-01-02T03:04:05");
    EXPECT_EQ(rows[3][1], "THIRD");
    EXPECT_EQ(log.waiting(), 0);
    EXPECT_TRUE(log.warning().isEmpty());
}

TEST_F(AuditLogTest, NewFileThatCannotBeWrittenWholeIsNotLeftBehind) {
    {
        FileSizeLimit limit(20);
        log.audit_log("A B", "x", "manual", true);
    }
    EXPECT_FALSE(QFile::exists(AUDIT_FILE));
    ASSERT_TRUE(log.retry());
    EXPECT_TRUE(read_file(AUDIT_FILE).startsWith("timestamp,name,dob,source,success,error\r\n"));
}

TEST_F(AuditLogTest, RowAfterALineLeftWithoutItsEndStartsOnANewLine) {
    write_file(AUDIT_FILE, "timestamp,name,dob,source,success,error\r\n2025-01-01T00:00:00,CUT");
    log.audit_log("A B", "x", "manual", true);
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(),
              "timestamp,name,dob,source,success,error\r\n2025-01-01T00:00:00,CUT\r\n"
              "2025-03-04T09:15:02,A B,x,manual,yes,\r\n");
}

// A folder where the file should be: it exists and cannot be opened, as a log that a
// spreadsheet program holds locked. Removing the folder lets the lock go.
TEST_F(AuditLogTest, RowsWaitWhileTheFileIsLockedAndAreWrittenInOrderWhenItGoes) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    fakes::DiagCapture diag;
    log.audit_log("A", "1", "manual", true);
    fake.clock->local = {2025, 3, 4, 9, 16, 0};
    log.audit_log("B", "2", "hotkey", false, "E: x");
    EXPECT_EQ(diag.lines.size(), 2u);
    EXPECT_EQ(log.warning().toStdString(),
              "Audit log is locked by another program: 2 rows waiting");
    EXPECT_FALSE(log.retry());
    EXPECT_EQ(log.waiting(), 2);

    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    EXPECT_TRUE(log.retry());
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), "timestamp,name,dob,source,success,error\r\n"
                                                   "2025-03-04T09:15:02,A,1,manual,yes,\r\n"
                                                   "2025-03-04T09:16:00,B,2,hotkey,no,E: x\r\n");
    EXPECT_TRUE(log.warning().isEmpty());
    EXPECT_EQ(diag.lines.size(), 2u); // retries are not reported again
}

TEST_F(AuditLogTest, RowsStillWaitingAtTheEndAreKeptBesideTheLogAndMergedAtTheNextStart) {
    const QString side_file = dir.path() + "/audit_log.pending.csv";
    EXPECT_EQ(audit_pending_file(), side_file);
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    log.audit_log("A", "1", "manual", true);
    log.keep_waiting_rows();
    EXPECT_EQ(read_file(side_file).toStdString(), "timestamp,name,dob,source,success,error\r\n"
                                                  "2025-03-04T09:15:02,A,1,manual,yes,\r\n");

    // Next run, still locked: the kept row waits ahead of the new one and both are kept again.
    AuditLog second(*fake.clock);
    second.merge_pending_file();
    EXPECT_EQ(second.waiting(), 1);
    fake.clock->local = {2025, 3, 5, 8, 0, 0};
    second.audit_log("B", "2", "test", true);
    second.keep_waiting_rows();

    // The run after: the lock is gone, and the rows reach the log in the order of their attempts.
    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    AuditLog third(*fake.clock);
    third.merge_pending_file();
    EXPECT_EQ(third.waiting(), 0);
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), "timestamp,name,dob,source,success,error\r\n"
                                                   "2025-03-04T09:15:02,A,1,manual,yes,\r\n"
                                                   "2025-03-05T08:00:00,B,2,test,yes,\r\n");
    EXPECT_FALSE(QFile::exists(side_file));
    third.keep_waiting_rows();
    EXPECT_FALSE(QFile::exists(side_file));
}

TEST_F(AuditLogTest, SideFileWrittenAgainAfterTheLockWentIsNotMergedTwice) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    log.audit_log("A", "1", "manual", true);
    log.keep_waiting_rows();
    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    // A last retry after the rows were kept writes them: the side file must go with them.
    EXPECT_TRUE(log.retry());
    EXPECT_FALSE(QFile::exists(audit_pending_file()));
    AuditLog next(*fake.clock);
    next.merge_pending_file();
    EXPECT_EQ(read_csv_rows(read_file(AUDIT_FILE)).size(), 2u);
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
    log.audit_log("A B", "x", "manual", true);
    AuditWindow w(&parent, fake.platform());
    EXPECT_EQ(w.tree->topLevelItemCount(), 1);
    log.audit_log("C D", "y", "manual", true);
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
    log.audit_log("A B", "x", "manual", true);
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
