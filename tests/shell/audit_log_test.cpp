/*
 * Checks the CSV audit log from the writer to the viewer. A row normally goes straight into the
 * log; one that the log refuses waits in memory and in a side file until a later call, a retry or
 * the next run's merge writes it. The merge keeps a journal, so a run that was stopped part way
 * can be finished by the next with each row in the log once. The viewer tests build on the same
 * fixture and show what the writer wrote, or the same rows in encodings a spreadsheet saves.
 * AUDIT_FILE lies in the current application folder, which is a temporary one for each test.
 */
#include "shell/audit_window.h"
#include "storage/audit_log.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"
#include "platform/file_lock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include "find_widget.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace tw {
namespace {

using testing_support::click;
using testing_support::widget;

using fakes::read_file;
using fakes::write_file;

// A file the program creates starts with the UTF-8 byte-order mark, for spreadsheets.
const std::string BOM = "\xEF\xBB\xBF";
// The rows expected below have their fields in this order. The flag passed to audit_log is written
// as yes or no, and without an error text the row ends in a comma before its line end.
const std::string HEADER = "timestamp,name,dob,source,success,error\r\n";

class AuditLogTest : public ::testing::Test {
protected:
    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    // Stamps rows from the fake clock, which gives 2025-03-04T09:15:02 until a test sets
    // clock->local. Declared after `fake` because its initialiser reads from it.
    AuditLog log{*fake.clock};
};

TEST_F(AuditLogTest, NewFileGetsHeaderAndRowEachEndingInCrLf) {
    log.audit_log("JANE CITIZEN", "01/02/1990", "manual", true);
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(),
              BOM + HEADER + "2025-03-04T09:15:02,JANE CITIZEN,01/02/1990,manual,yes,\r\n");
}

// A file that exists counts as begun even at zero bytes, so neither the byte-order mark nor the
// header is added to it.
TEST_F(AuditLogTest, ExistingFileGetsRowsOnlyAndAnEmptyFileGetsNoHeader) {
    write_file(AUDIT_FILE, "");
    log.audit_log("A B", "1/1/2000", "test", true);
    fake.clock->local = {2026, 12, 31, 23, 59, 9};
    log.audit_log("C D", "2/2/2000", "hotkey", false, "OSError: gone");
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), "2025-03-04T09:15:02,A B,1/1/2000,test,yes,\r\n"
                                                   "2026-12-31T23:59:09,C D,2/2/2000,hotkey,no,"
                                                   "OSError: gone\r\n");
}

// Whether a header is needed must be decided at each write and not once a run; otherwise the file
// made by the second call would start with a bare row.
TEST_F(AuditLogTest, FileDeletedWhileRunningIsCreatedAgainWithHeader) {
    log.audit_log("A B", "x", "manual", true);
    QFile::remove(AUDIT_FILE);
    log.audit_log("C D", "y", "manual", true);
    EXPECT_TRUE(
        read_file(AUDIT_FILE)
            .startsWith(QByteArray::fromStdString(BOM + HEADER + "2025-03-04T09:15:02,C D,")));
}

struct FieldCase {
    const char* field;
    const char* written;
};

class CsvField : public ::testing::TestWithParam<FieldCase> {};

// A list of one field makes the row just that field and its line end, with no separator to allow
// for.
TEST_P(CsvField, QuotesOnlyWhereNeededAndNeutralisesFormulas) {
    EXPECT_EQ(audit_csv_row({QString::fromUtf8(GetParam().field)}).toStdString(),
              std::string(GetParam().written) + "\r\n");
}

// A field that begins with =, +, -, @, a tab or a carriage return gets an apostrophe in front,
// which makes a spreadsheet take it as text; "a=b" does not begin with one and stays as it is. The
// guard is added before the quoting: =HYPERLINK("x") gets its apostrophe, then its quotes are
// doubled and the whole is wrapped, so the apostrophe ends up inside the outer quotes. A semicolon
// also brings quotes although the separator is a comma, while a tab does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvField,
    ::testing::Values(FieldCase{"Citizen, Jane", "\"Citizen, Jane\""},
                      FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"two\nlines", "\"two\nlines\""},
                      FieldCase{"cr\rhere", "\"cr\rhere\""}, FieldCase{"O'Brien", "O'Brien"},
                      FieldCase{"Citizen; Jane", "\"Citizen; Jane\""},
                      FieldCase{"Zo\xC3\xAB", "Zo\xC3\xAB"}, FieldCase{"", ""},
                      FieldCase{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                      FieldCase{"+61 400", "'+61 400"}, FieldCase{"-1", "'-1"},
                      FieldCase{"@SUM(A1)", "'@SUM(A1)"}, FieldCase{"\tx", "'\tx"},
                      FieldCase{"\rx", "\"'\rx\""}, FieldCase{"a=b", "a=b"}));

TEST_F(AuditLogTest, FailedWriteIsReportedAndReturnsNormally) {
    // A plain file stands where the parent folder should be, so the application folder set below
    // cannot exist and neither can a log in it.
    write_file(dir.path() + "/not_a_folder", "x");
    set_app_dir(dir.path() + "/not_a_folder/app");
    fakes::DiagCapture diag;
    log.audit_log("A B", "x", "manual", false, "E: x");
    ASSERT_EQ(diag.lines.size(), 1u);
    // rfind with start position 0 can only match at the beginning, so this asks whether the line
    // starts with that text. What follows the prefix is left open.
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
    // `bytes` is the size that a file may reach, not an amount of growth, so a caller who wants to
    // allow a little more adds it to the present size. The limit holds for every file the process
    // writes. Going past it raises SIGXFSZ, which ends the process by default; with the signal
    // ignored the write fails instead and the code under test can react.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before the handler goes back, so there is no moment in which a long write
    // could end the process.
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
        // Leaves room for 10 bytes of a row that is far longer, so its write begins and then
        // stops. The end of this block lifts the limit, which is what lets the later call succeed.
        FileSizeLimit limit(before.size() + 10);
        fakes::DiagCapture diag;
        log.audit_log("Citizen, \"Jane\"", "02/02/1990", "hotkey", false, "E: quote \" here");
        ASSERT_EQ(diag.lines.size(), 1u);
        EXPECT_EQ(diag.lines[0].rfind("Could not write audit log: ", 0), 0u) << diag.lines[0];
        // The bytes that did get in must be taken out again: the log is back to what it held
        // before the call, with no piece of the row at its end.
        EXPECT_EQ(read_file(AUDIT_FILE), before);
        EXPECT_EQ(log.waiting(), 1);
        EXPECT_EQ(log.warning().toStdString(), "Audit log could not be written: 1 row waiting");
    }
    fake.clock->local = {2026, 1, 2, 3, 4, 5};
    log.audit_log("THIRD", "03/03/1990", "manual", true);
    // Parsed and not compared as text, so the quotes and the comma inside the fields are shown to
    // survive the round trip. The four rows are the header, FIRST, the one that waited and THIRD.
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
        // The byte-order mark and header take 44 bytes, so with a limit of 20 the write stops
        // inside the header.
        FileSizeLimit limit(20);
        log.audit_log("A B", "x", "manual", true);
    }
    // A stump left here would count as an existing file, and the retry would then add its row
    // without a whole header. With the file gone, the retry starts it anew.
    EXPECT_FALSE(QFile::exists(AUDIT_FILE));
    ASSERT_TRUE(log.retry());
    EXPECT_TRUE(read_file(AUDIT_FILE).startsWith(QByteArray::fromStdString(BOM + HEADER)));
}

// The old line ends in CUT with no line end. Were the row simply appended, the two would merge
// into one broken row, so a line end has to go in first. The cut line itself is kept.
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
    // One report for each refused call.
    EXPECT_EQ(diag.lines.size(), 2u);
    EXPECT_EQ(log.warning().toStdString(),
              "Audit log is locked by another program: 2 rows waiting");
    // A retry that fails must keep both rows waiting, or the later one would have nothing left to
    // write.
    EXPECT_FALSE(log.retry());
    EXPECT_EQ(log.waiting(), 2);

    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    EXPECT_TRUE(log.retry());
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(),
              BOM + HEADER +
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
    EXPECT_EQ(read_file(side_file).toStdString(),
              BOM + HEADER + "2025-03-04T09:15:02,A,1,manual,yes,\r\n");

    // Next run, still locked: the kept row waits ahead of the new one and both are kept again.
    AuditLog second(*fake.clock);
    // The log still cannot be opened, so the merge cannot finish. The row from the side file is
    // taken over as waiting, which puts it ahead of the row added next.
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
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), BOM + HEADER +
                                                       "2025-03-04T09:15:02,A,1,manual,yes,\r\n"
                                                       "2025-03-05T08:00:00,B,2,test,yes,\r\n");
    EXPECT_FALSE(QFile::exists(side_file));
    // With nothing waiting, this call must not leave a side file that holds only a header.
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
    // The header and one row. A third would mean that the row had been merged again after the
    // retry had already written it.
    EXPECT_EQ(read_csv_rows(read_file(AUDIT_FILE)).size(), 2u);
}

// No row waits only in memory: the one the log refused is in the side file when the call
// returns, so a program killed straight after loses nothing.
TEST_F(AuditLogTest, RowTheLogRefusesIsInTheSideFileAtOnceAndMergedOnceByTheNextRun) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    log.audit_log("A", "1", "manual", true);
    EXPECT_EQ(read_file(audit_pending_file()).toStdString(),
              BOM + HEADER + "2025-03-04T09:15:02,A,1,manual,yes,\r\n");
    EXPECT_EQ(log.waiting(), 1);

    // The run ends without a word (killed): the next one merges the side file.
    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    AuditLog next(*fake.clock);
    next.merge_pending_file();
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(),
              BOM + HEADER + "2025-03-04T09:15:02,A,1,manual,yes,\r\n");
    EXPECT_FALSE(QFile::exists(audit_pending_file()));
    EXPECT_EQ(next.waiting(), 0);
    AuditLog third(*fake.clock);
    third.merge_pending_file();
    // A further run finds no side file and must leave the log at its header and one row.
    EXPECT_EQ(read_csv_rows(read_file(AUDIT_FILE)).size(), 2u);
}

struct UnreadableSideFile {
    const char* what;
    QByteArray bytes;
};

// A side file the program did not write as it stands (saved again by a spreadsheet, edited by
// hand) is neither merged nor overwritten: it is renamed for the user to merge by hand.
TEST_F(AuditLogTest, SideFileThatCannotBeReadIsSetAsideAndNamedInTheBanner) {
    // Each case is refused for a different reason: \xE9 followed by a plain e is not valid UTF-8,
    // the second has the UTF-16 byte-order mark, the third has the right names with the wrong
    // separator, and the fourth has a row of 2 fields under a header of 6. The UTF-16 bytes need
    // QByteArrayLiteral because a conversion from a plain string would stop at the first zero
    // byte.
    const UnreadableSideFile cases[] = {
        {"Windows-1252", "timestamp,name,dob,source,success,error\r\n"
                         "2025-01-01T00:00:00,Ren\xE9"
                         "e,1,manual,yes,\r\n"},
        {"UTF-16", QByteArrayLiteral("\xFF\xFEt\0i\0m\0e\0")},
        {"semicolons", "timestamp;name;dob;source;success;error\r\n"},
        {"a row cut short", "timestamp,name,dob,source,success,error\r\n2025-01-01,X\r\n"},
    };
    for (const UnreadableSideFile& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so the file set aside in one round cannot be found in the next.
        fakes::TempAppDir own;
        write_file(audit_pending_file(), c.bytes);
        AuditLog run(*fake.clock);
        run.merge_pending_file();
        // The name takes its date and time from the clock: 2025-03-04 09:15 becomes 20250304-0915.
        const QString kept = own.path() + "/audit_log.pending-20250304-0915.csv";
        EXPECT_EQ(read_file(kept), c.bytes);
        EXPECT_FALSE(QFile::exists(audit_pending_file()));
        EXPECT_EQ(run.warning().toStdString(),
                  "Audit rows kept in audit_log.pending-20250304-0915.csv: merge them by hand");
        // Later rows that wait start a side file of their own.
        ASSERT_TRUE(QFile::rename(AUDIT_FILE, AUDIT_FILE + ".x") || !QFile::exists(AUDIT_FILE));
        // The folder under the log's name makes the next row wait, which is what brings a new side
        // file into being beside the one set aside.
        ASSERT_TRUE(QDir(own.path()).mkdir("audit_log.csv"));
        run.audit_log("B", "2", "test", true);
        EXPECT_EQ(read_file(kept), c.bytes);
        EXPECT_EQ(read_csv_rows(read_file(audit_pending_file())).size(), 2u);
    }
}

// The journal a merge writes before it touches the log: the log's size then, the side file's
// size then, and the bytes it appends.
QByteArray journal(qsizetype offset, qsizetype side_bytes, const QByteArray& block) {
    // The two sizes stand as decimal text on the first line, and the block follows as raw bytes.
    // The block has line ends of its own, so only the first line break closes the head:
    // journal(200, 90, rows) begins with "200 90" and goes on with the rows.
    return QByteArray::number(offset) + ' ' + QByteArray::number(side_bytes) + '\n' + block;
}

// What a kill (or a failure) at each step of a merge leaves behind, and what the next run makes
// of it: every row of the side file in the log exactly once.
TEST_F(AuditLogTest, MergeStoppedAtAnyStepIsFinishedByTheNextRunWithEveryRowOnce) {
    // The log before the merge already holds a row, so a merge that replaced the file instead of
    // adding to it would show.
    const QByteArray log_before =
        QByteArray::fromStdString(BOM + HEADER) + "2025-01-01T00:00:00,OLD,1,manual,yes,\r\n";
    const QByteArray rows = "2025-01-02T00:00:00,KEPT 1,2,hotkey,yes,\r\n"
                            "2025-01-02T00:00:01,KEPT 2,2,hotkey,no,E: x\r\n";
    const QByteArray side = QByteArray::fromStdString(BOM + HEADER) + rows;
    const QByteArray later = "2025-01-03T00:00:00,LATER,3,manual,yes,\r\n";
    const QByteArray merged = log_before + rows;
    // The files as one stopped run leaves them. The loop writes only those that a step has, and
    // the journal in every step.
    struct Step {
        const char* what;
        QByteArray log; // empty: no log
        bool side_file;
        QByteArray side_extra;    // rows the side file took after the merge began
        QByteArray journal_block; // empty: no journal
        qsizetype offset;
    };
    // The offset says where the block belongs, so it can be completed without being doubled. In
    // the "in part" step the log is log_before plus 30 bytes of the rows; adding the block after
    // those would leave a torn row, so it has to stand at log_before.size() instead. In the "rows
    // appended" step the same place already holds the whole block and the log must not grow.
    // Offset 0 is a log that the merge was still creating, so there the block starts with the
    // byte-order mark and header.
    const Step steps[] = {
        {"journal written, log untouched", log_before, true, {}, rows, log_before.size()},
        {"rows appended, side file not yet removed", merged, true, {}, rows, log_before.size()},
        {"rows appended in part", log_before + rows.left(30), true, {}, rows, log_before.size()},
        {"side file removed, journal left", merged, false, {}, rows, log_before.size()},
        {"side file that could not be removed took a later row", merged, true, later, rows,
         log_before.size()},
        {"new log not yet in place",
         {},
         true,
         {},
         QByteArray::fromStdString(BOM + HEADER) + rows,
         0},
        {"new log in place",
         QByteArray::fromStdString(BOM + HEADER) + rows,
         true,
         {},
         QByteArray::fromStdString(BOM + HEADER) + rows,
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        fakes::TempAppDir own;
        if (!step.log.isEmpty()) {
            write_file(AUDIT_FILE, step.log);
        }
        if (step.side_file) {
            write_file(audit_pending_file(), side + step.side_extra);
        }
        // side.size() leaves out side_extra, so the journal covers just the rows present when the
        // merge began. What the side file holds beyond that size is a later row that still has to
        // reach the log.
        write_file(own.path() + "/audit_log.merging",
                   journal(step.offset, side.size(), step.journal_block));
        AuditLog run(*fake.clock);
        run.merge_pending_file();
        // The expected log is put together from what was there first, the rows once and the later
        // row, if any, at the end. At offset 0 there was no log before, so only the byte-order
        // mark and header come first.
        const QByteArray start =
            step.offset == 0 ? QByteArray::fromStdString(BOM + HEADER) : log_before;
        EXPECT_EQ(
            read_file(AUDIT_FILE).toStdString(),
            (start + (step.side_file || step.offset > 0 ? rows : QByteArray()) + step.side_extra)
                .toStdString());
        EXPECT_FALSE(QFile::exists(audit_pending_file()));
        EXPECT_FALSE(QFile::exists(own.path() + "/audit_log.merging"));
        EXPECT_EQ(run.waiting(), 0);
    }
}

// Another Tagwright holds the log's lock for longer than the wait: the row waits and goes
// first once the lock is free.
TEST_F(AuditLogTest, RowWaitsWhileAnotherWriterHoldsTheLockAndIsWrittenFirstAfter) {
    // A wait of 50 ms keeps the test short while the lock is held for the whole of the block
    // below.
    AuditLog impatient(*fake.clock, std::chrono::milliseconds(50));
    {
        // The lock is on a file of its own beside the log and not on the log itself. `held` owns
        // it, so the end of the block releases it.
        auto held = platform::lock_file(dir.path() + "/audit_log.lock", std::chrono::seconds(1));
        ASSERT_TRUE(held.lock);
        fakes::DiagCapture diag;
        impatient.audit_log("A", "1", "manual", true);
        EXPECT_FALSE(QFile::exists(AUDIT_FILE));
        EXPECT_EQ(impatient.warning().toStdString(),
                  "Audit log is in use by another Tagwright: 1 row waiting");
        EXPECT_EQ(diag.lines.size(), 1u);
    }
    fake.clock->local = {2025, 3, 4, 9, 16, 0};
    // This call writes both rows, A with the time of its own attempt and then B, without a
    // separate retry.
    impatient.audit_log("B", "2", "manual", true);
    EXPECT_EQ(read_file(AUDIT_FILE).toStdString(), BOM + HEADER +
                                                       "2025-03-04T09:15:02,A,1,manual,yes,\r\n"
                                                       "2025-03-04T09:16:00,B,2,manual,yes,\r\n");
    EXPECT_TRUE(impatient.warning().isEmpty());
}

// The header is returned as row 0 like any other, the line break inside quotes does not end its
// row, and the last line end does not add an empty fifth row. A short row keeps its own length;
// filling it up is left to the caller.
TEST(ReadCsvRows, ParsesQuotedFieldsAndShortRows) {
    const auto rows =
        read_csv_rows("h1,h2\r\n\"a, b\",\"x\"\"y\"\r\n\"multi\nline\",2\r\nshort\r\n");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (QStringList{"a, b", "x\"y"}));
    EXPECT_EQ(rows[2], (QStringList{"multi\nline", "2"}));
    EXPECT_EQ(rows[3], QStringList{"short"});
}

// \xE9 would open a longer UTF-8 sequence, but a carriage return follows. The bytes must be
// refused, not read with a replacement character.
TEST(ReadCsvRows, RejectsBytesThatAreNotUtf8) {
    EXPECT_THROW(read_csv_rows("h\r\nCaf\xE9\r\n"), std::exception);
}

// Inherits the writer along with the folder and the fakes, so a test can log rows and then open a
// viewer on the same file.
class AuditWindowTest : public AuditLogTest {
protected:
    // A viewer over `parent`, as the Audit Log button opens one.
    QPointer<AuditWindow> open() { return new AuditWindow(&parent, fake.platform()); }

    static QTreeWidget* tree(QWidget* w) { return widget<QTreeWidget>(w, "audit_table"); }

    // Reads the cells in the order shown, as many for each row as the table has columns. A row
    // that was short in the file therefore comes out with empty texts at its end.
    static std::vector<QStringList> table(QWidget* w) {
        std::vector<QStringList> out;
        QTreeWidget* t = tree(w);
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QStringList row;
            for (int c = 0; c < t->columnCount(); ++c) {
                row.append(t->topLevelItem(i)->text(c));
            }
            out.push_back(row);
        }
        return out;
    }
    // A member of the derived fixture, so it is destroyed before the fakes and the folder it
    // inherits.
    QWidget parent;
};

// The first row is skipped by its position, not by its content: this file has no header, and the
// row "First" is missing from the table. The seventh cell of "Third" is dropped and "short,row" is
// filled up to six cells, so rows of uneven length do not stop the viewer.
TEST_F(AuditWindowTest, ShowsNewestFirstAndSkipsTheFirstRow) {
    write_file(AUDIT_FILE, "2025-01-01T00:00:00,First,1/1/2000,manual,yes,\r\n"
                           "2025-01-02T00:00:00,\"Citizen, Jane\",2/2/2000,test,yes,\r\n"
                           "2025-01-03T00:00:00,Third,3/3/2000,hotkey,no,E: x,extra\r\n"
                           "short,row\r\n");
    QPointer<AuditWindow> w = open();
    EXPECT_EQ(w->windowTitle(), "Audit Log");
    EXPECT_EQ(tree(w)->headerItem()->text(2), "Dob");
    EXPECT_EQ(table(w),
              (std::vector<QStringList>{
                  {"short", "row", "", "", "", ""},
                  {"2025-01-03T00:00:00", "Third", "3/3/2000", "hotkey", "no", "E: x"},
                  {"2025-01-02T00:00:00", "Citizen, Jane", "2/2/2000", "test", "yes", ""}}));
    EXPECT_TRUE(
        widget<QLabel>(w, "audit_path")->text().endsWith(QDir::toNativeSeparators(AUDIT_FILE)));
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

// Esc, wherever the focus is in the viewer, and its Close button both close it.
TEST_F(AuditWindowTest, EscapeAndTheCloseButtonCloseTheViewer) {
    log.audit_log("A B", "x", "manual", true);
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* w) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(tree(w), &esc);
        },
        [](QWidget* w) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &esc);
        },
        [](QWidget* w) {
            EXPECT_EQ(widget<QPushButton>(w, "audit_close")->text(), "Close");
            click(w, "audit_close");
        },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        QPointer<AuditWindow> win = open();
        ASSERT_TRUE(win->isVisible());
        ways[i](win);
        // Closing only schedules the deletion, and no event loop is running here to carry it out.
        // Sending the pending delete events by hand does so, after which the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(win.isNull()) << "way " << i;
    }
    // Other keys leave it open.
    QPointer<AuditWindow> win = open();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(tree(win), &down);
    // Carries out any deletion the key might have caused; without this the window would look alive
    // even if it had been closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(win.isNull());
    EXPECT_TRUE(win->isVisible());
}

TEST_F(AuditWindowTest, RefreshShowsRowsWrittenSinceAndKeepsOneCopy) {
    log.audit_log("A B", "x", "manual", true);
    QPointer<AuditWindow> w = open();
    EXPECT_EQ(tree(w)->topLevelItemCount(), 1);
    log.audit_log("C D", "y", "manual", true);
    EXPECT_EQ(widget<QPushButton>(w, "audit_refresh")->text(), "Refresh");
    click(w, "audit_refresh");
    // Two rows and not three: the table has to be emptied before it is filled again, or "A B"
    // would appear twice.
    ASSERT_EQ(tree(w)->topLevelItemCount(), 2);
    EXPECT_EQ(tree(w)->topLevelItem(0)->text(1), "C D");
}

// A log that does not exist yet is an ordinary state, so neither opening the viewer nor the click
// may bring up a box, and the shell is not asked to open anything.
TEST_F(AuditWindowTest, MissingFileShowsAnEmptyTableAndOpenDoesNothing) {
    QPointer<AuditWindow> w = open();
    EXPECT_EQ(tree(w)->topLevelItemCount(), 0);
    click(w, "audit_open_external");
    EXPECT_TRUE(fake.shell->opened.empty());
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

// A folder under the log's name exists but cannot be read as a file. Unlike a missing log, this
// must be told to the user, once, while the viewer stays usable with an empty table.
TEST_F(AuditWindowTest, FileThatCannotBeReadShowsAuditLogError) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    QPointer<AuditWindow> w = open();
    EXPECT_EQ(tree(w)->topLevelItemCount(), 0);
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "error");
    EXPECT_EQ(fake.dialogs->shown[0].title, "Audit log error");
    EXPECT_FALSE(fake.dialogs->shown[0].text.isEmpty());
    EXPECT_TRUE(fake.dialogs->shown[0].parent_visible) << "the viewer is shown before the box";
}

// Starts with the byte-order mark and then splits each 16-bit unit by hand, so the result does not
// depend on the machine: U+00E9 becomes E9 00 in little-endian order and 00 E9 in big-endian.
QByteArray utf16(const QString& text, bool little) {
    QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(little ? lo : hi).append(little ? hi : lo);
    }
    return out;
}

// `encoding` is the exact text the viewer must show after "Encoding: ".
struct SavedLog {
    const char* encoding;
    QByteArray bytes;
};

// The log as a spreadsheet saves it again: the viewer reads each, names the encoding, and
// shows the cells as the program was given them (the formula guard taken off).
TEST_F(AuditWindowTest, ReadsTheLogInTheEncodingsASpreadsheetSavesAndNamesIt) {
    const QString rows =
        QString::fromUtf8("timestamp,name,dob,source,success,error\r\n"
                          "2025-01-01T00:00:00,Ren\xC3\xA9"
                          "e \xE2\x82\xAC,"
                          "1/1/2000,manual,yes,\r\n"
                          "2025-01-02T00:00:00,'=SUM(A1),'+61,test,no,\"E; x\"\r\n");
    QString tabs = rows;
    // No cell holds a comma, so the replacement touches separators alone. The one cell with a
    // semicolon is in quotes, which is what keeps it whole once the semicolon is the separator.
    tabs.replace(',', '\t');
    QString semicolons = rows;
    semicolons.replace(',', ';');
    // Latin-1 has no euro sign, so toLatin1 leaves a question mark, which is then replaced by
    // 0x80, the euro's code in Windows-1252. This works because the rows contain no other question
    // mark.
    const QByteArray cp1252 = semicolons.toLatin1().replace("?", "\x80");
    const SavedLog cases[] = {
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + rows.toUtf8()},
        {"UTF-8", rows.toUtf8()},
        {"UTF-16 LE", utf16(tabs, true)},
        {"UTF-16 BE", utf16(rows, false)},
        {"Windows-1252", cp1252},
    };
    for (const SavedLog& c : cases) {
        SCOPED_TRACE(c.encoding);
        write_file(AUDIT_FILE, c.bytes);
        QPointer<AuditWindow> w = open();
        EXPECT_TRUE(fake.dialogs->shown.empty());
        EXPECT_EQ(widget<QLabel>(w, "audit_encoding")->text().toStdString(),
                  std::string("Encoding: ") + c.encoding);
        // The same table is expected for each encoding, newest row first and without the
        // apostrophes that stand before =SUM(A1) and +61 in the file.
        EXPECT_EQ(table(w), (std::vector<QStringList>{
                                {"2025-01-02T00:00:00", "=SUM(A1)", "+61", "test", "no", "E; x"},
                                {"2025-01-01T00:00:00",
                                 QString::fromUtf8("Ren\xC3\xA9"
                                                   "e \xE2\x82\xAC"),
                                 "1/1/2000", "manual", "yes", ""}}));
    }
}

// What the writer guards against a spreadsheet comes back to the viewer as it was typed.
TEST_F(AuditWindowTest, CellsThatLookLikeFormulasAreShownAsGiven) {
    // The last name has an apostrophe of its own that is not a guard, so the viewer may not strip
    // one merely because it comes first.
    const QStringList names = {"=HYPERLINK(\"http://x\")",
                               "+61 400",
                               "-1",
                               "@SUM(A1)",
                               "\tTAB",
                               "Citizen; Jane",
                               "'quoted'"};
    for (const QString& name : names) {
        log.audit_log(name, "1/1/2000", "manual", true);
    }
    QPointer<AuditWindow> w = open();
    ASSERT_EQ(tree(w)->topLevelItemCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The newest row is on top, so the names come back in reverse: of 7 names, the first is in
        // row 6.
        EXPECT_EQ(tree(w)->topLevelItem(names.size() - 1 - i)->text(1), names[i]);
    }
    EXPECT_EQ(widget<QLabel>(w, "audit_encoding")->text().toStdString(),
              "Encoding: UTF-8 with byte-order mark");
}

// The button is offered only where the system can open the file, and opens it when clicked.
TEST_F(AuditWindowTest, OpenInExcelIsShownOnlyWhereSomethingCanOpenTheFile) {
    log.audit_log("A B", "x", "manual", true);
    for (const bool can_open : {true, false}) {
        SCOPED_TRACE(can_open ? "can open" : "cannot open");
        fake.shell->can_open = can_open;
        // Emptied in each round, so the count below belongs to this round's click alone.
        fake.shell->opened.clear();
        QPointer<AuditWindow> w = open();
        auto* button = widget<QPushButton>(w, "audit_open_external");
        EXPECT_EQ(button->text(), "Open in Excel");
        EXPECT_EQ(button->isVisible(), can_open);
        // Clicked in the hidden case as well: there the click must not reach the shell.
        click(w, "audit_open_external");
        EXPECT_EQ(fake.shell->opened.size(), can_open ? 1u : 0u);
        w->close();
    }
}

TEST_F(AuditWindowTest, OpenInExcelGoesThroughTheShellAndReportsFailure) {
    log.audit_log("A B", "x", "manual", true);
    QPointer<AuditWindow> w = open();
    EXPECT_EQ(widget<QPushButton>(w, "audit_open_external")->text(), "Open in Excel");
    click(w, "audit_open_external");
    EXPECT_EQ(fake.shell->opened,
              std::vector<std::string>{QDir::toNativeSeparators(AUDIT_FILE).toStdString()});
    EXPECT_TRUE(fake.dialogs->shown.empty());
    // Set between two clicks on the same viewer, so the first shows a plain success without a box
    // and the second shows the shell's own text passed on to the user.
    fake.shell->failure = "No application is associated with this file";
    click(w, "audit_open_external");
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].title, "Cannot open");
    EXPECT_EQ(fake.dialogs->shown[0].text, "No application is associated with this file");
}

} // namespace
} // namespace tw
