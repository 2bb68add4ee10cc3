#pragma once

#include "platform/interfaces.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace tw {

inline const QStringList AUDIT_HEADER = {"timestamp", "name", "dob", "source", "success", "error"};

// Rows that could not go into AUDIT_FILE, beside it, with the same header and columns; merged
// into the log as soon as it can be written.
QString audit_pending_file();

// The audit log writer. Every row is on disk when audit_log() returns: in the log, or, when
// the log cannot be written (locked by a spreadsheet, a full disk), in the side file
// audit_pending_file(), flushed. The side file's rows go into the log, in order and ahead of
// any later row, as soon as it can be written.
//
// A merge is exactly-once through a journal written before the log is touched: it holds the
// log's size at the merge and the bytes appended. Whatever stops the merge (a failure, a kill,
// a side file that cannot be removed), the next writer finds the journal, sees whether those
// bytes stand in the log at that offset, and either drops the merged rows from the side file
// or cuts off a partial append, before it merges anything again.
//
// Writers in several processes take turns through a lock on the log; a row whose writer does
// not get the lock within the wait waits in memory, like the rows of a side file that cannot
// be written either, and goes first at the next write or retry(). Never fails towards the
// caller: every failure is reported by a diagnostic line and counted in waiting().
class AuditLog {
public:
    static constexpr std::chrono::milliseconds LOCK_WAIT{5000};

    explicit AuditLog(platform::Clock& clock, std::chrono::milliseconds lock_wait = LOCK_WAIT);

    // Writes one row for a print attempt, after any rows still waiting; the header too when
    // the log is new.
    void audit_log(const QString& name, const QString& dob, const QString& source, bool success,
                   const QString& error = QString());

    // Merges the side file and writes the rows waiting in memory now; true when no row waits.
    bool retry();

    // Rows not yet in the log (in the side file or in memory), as last seen.
    int waiting() const { return side_rows_ + int(memory_.size()); }

    // True when the last failure was a log that exists but could not be opened, as when a
    // spreadsheet program holds it locked.
    bool locked() const { return locked_; }

    // The banner's warning while rows wait or a side file was set aside; empty otherwise.
    QString warning() const;

    // At the end of the program: rows still in memory go to the log or the side file.
    void keep_waiting_rows();

    // At start: the side file's rows (and an interrupted merge) go into the log.
    void merge_pending_file();

private:
    // Under the lock: finishes an interrupted merge, merges the side file, then writes the
    // rows in memory to the log, or to the side file when the log refuses them. True when no
    // row waits.
    bool write_waiting_(bool report);
    // True when no merge journal is left (after finishing the one found).
    bool finish_interrupted_merge_(QString& failure);
    // True when no side file is left (merged, empty, or set aside).
    bool merge_side_file_(QString& failure);
    // Removes the first `merged` bytes' rows from the side file, the whole file when that is
    // all it holds.
    bool drop_merged_rows_(qint64 merged, QString& failure);
    // Whether rows may go to the side file now.
    bool may_write_side_file_(bool journal_done) const;
    // Renames a side file that cannot be read to a name of its own, kept for the user.
    bool set_aside_(QString& failure);

    platform::Clock& clock_;
    std::chrono::milliseconds lock_wait_;
    std::vector<QStringList> memory_;
    int side_rows_ = 0;
    bool locked_ = false;
    bool lock_busy_ = false;
    // File name of the side file set aside in this run, for the banner.
    QString set_aside_name_;
};

// One CSV row as written to the file, CR LF included. A field that a spreadsheet would take
// for a formula is written with a leading apostrophe; a field with a comma, a semicolon, a
// double quote or a line break is quoted.
QByteArray audit_csv_row(const QStringList& fields);

// A cell as the program was given it: the apostrophe that audit_csv_row put before a would-be
// formula is taken off.
QString audit_cell_as_given(const QString& cell);

// The rows of a CSV text in UTF-8, a byte-order mark allowed. Throws ValueError when the bytes
// are not valid UTF-8.
std::vector<QStringList> read_csv_rows(const QByteArray& bytes);

// An audit log's text as decoded, with the name of the encoding it was found in.
struct AuditText {
    QString text;
    QString encoding;
};

// Decodes a log as written by the program or saved again by a spreadsheet: UTF-16 with a
// byte-order mark, UTF-8 with or without one, otherwise Windows-1252.
AuditText decode_audit_text(const QByteArray& bytes);

// The rows of a decoded CSV text. The separator is the one after the first cell of the first
// line (a spreadsheet saves with a semicolon or a tab in some settings), a comma otherwise.
std::vector<QStringList> parse_csv_text(const QString& text);

} // namespace tw
