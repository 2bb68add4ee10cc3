#pragma once

#include "platform/interfaces.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tw {

inline const QStringList AUDIT_HEADER = {"timestamp", "name", "dob", "source", "success", "error"};

// The rows that could not be written when the program ends, beside AUDIT_FILE, with the same
// columns. Merged into the log at the next start.
QString audit_pending_file();

// The audit log writer. A row is appended whole or not at all; a row that cannot be written
// (the file locked by another program, a full disk) waits in memory and is written, in order,
// before the next row or at the next retry(). Never fails towards the caller: every failed
// row is reported by a diagnostic line and counted in waiting().
class AuditLog {
public:
    explicit AuditLog(platform::Clock& clock);

    // Appends one row for a print attempt, after any rows still waiting; the header too when
    // the file is new.
    void audit_log(const QString& name, const QString& dob, const QString& source, bool success,
                   const QString& error = QString());

    // Writes the waiting rows now; true when none is left waiting.
    bool retry();

    // Rows not yet in the file, oldest first.
    int waiting() const { return int(waiting_.size()); }

    // True when the last failure was a file that exists but could not be opened, as when a
    // spreadsheet program holds it locked.
    bool locked() const { return locked_; }

    // The banner's warning while rows wait; empty when none does.
    QString warning() const;

    // At the end of the program: the rows still waiting go to audit_pending_file(), replacing
    // it; with none waiting the side file is removed.
    void keep_waiting_rows();

    // At start: the rows of audit_pending_file() are written to the log (or wait, when it
    // cannot be written yet), and the side file is removed once they are in the log.
    void merge_pending_file();

private:
    // Writes the waiting rows, in order, all or none; true when they are in the log.
    bool _write_waiting(bool report);

    platform::Clock& clock_;
    std::vector<QStringList> waiting_;
    bool locked_ = false;
    // The waiting rows that came from the side file, which stays until they are in the log.
    bool waiting_from_side_file_ = false;
};

// One CSV row as written to the file, CR LF included. A field that a spreadsheet would take
// for a formula is written with a leading apostrophe.
QByteArray audit_csv_row(const QStringList& fields);

// The rows of a CSV text. Throws ValueError when the bytes are not valid UTF-8.
std::vector<QStringList> read_csv_rows(const QByteArray& bytes);

} // namespace tw
