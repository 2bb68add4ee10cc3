#pragma once

#include "platform/interfaces.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tw {

inline const QStringList AUDIT_HEADER = {"timestamp", "name", "dob", "source", "success", "error"};

// Appends one row for a print attempt to AUDIT_FILE, with the header when the file is new.
// Never fails towards the caller: a failed write is reported by a diagnostic line.
void audit_log(platform::Clock& clock, const QString& name, const QString& dob,
               const QString& source, bool success, const QString& error = QString());

// One CSV row as written to the file, CR LF included. A field that a spreadsheet would take
// for a formula is written with a leading apostrophe.
QByteArray audit_csv_row(const QStringList& fields);

// The rows of a CSV text. Throws ValueError when the bytes are not valid UTF-8.
std::vector<QStringList> read_csv_rows(const QByteArray& bytes);

} // namespace tw
