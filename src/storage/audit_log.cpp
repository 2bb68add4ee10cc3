#include "storage/audit_log.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace tw {

namespace {

QString iso_timestamp(const platform::LocalTime& t) {
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

// Spreadsheets run a cell that begins with one of these as a formula.
bool looks_like_formula(const QString& field) {
    if (field.isEmpty()) {
        return false;
    }
    switch (field.at(0).unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QString csv_field(QString field) {
    if (looks_like_formula(field)) {
        field.prepend(QLatin1Char('\''));
    }
    const bool needs_quotes =
        field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!needs_quotes) {
        return field;
    }
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

} // namespace

QByteArray audit_csv_row(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        out.append(csv_field(f));
    }
    return (out.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

QString audit_pending_file() {
    return QFileInfo(AUDIT_FILE).dir().filePath(QStringLiteral("audit_log.pending.csv"));
}

namespace {

const QByteArray CRLF = QByteArrayLiteral("\r\n");

struct AppendFailure {
    QString message;
    bool locked = false;
};

// Appends `rows` to the file at `path` whole or not at all: after a failed write the file is
// cut back to the size it had. A new file gets the header first; a file whose last row was
// left without its line end gets one, so the new rows start on a line of their own.
std::optional<AppendFailure> append_rows(const QString& path,
                                         const std::vector<QStringList>& rows) {
    QFile file(path);
    const bool existed = file.exists();
    // Read and write, not append: the end of the file is checked and, after a failure, cut.
    // Unbuffered, so that nothing left over from a failed write stands in the way of the cut.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        return AppendFailure{file.errorString(), existed};
    }
    const qint64 size_before = file.size();
    QByteArray bytes;
    if (!existed) {
        bytes += audit_csv_row(AUDIT_HEADER);
    } else if (size_before > 0) {
        QByteArray tail;
        if (file.seek(std::max<qint64>(0, size_before - 2))) {
            tail = file.read(2);
        }
        if (!tail.endsWith(CRLF)) {
            bytes += CRLF;
        }
    }
    for (const QStringList& row : rows) {
        bytes += audit_csv_row(row);
    }
    if (!file.seek(size_before) || file.write(bytes) != bytes.size() || !file.flush()) {
        AppendFailure failure{file.errorString(), false};
        if (!file.resize(size_before)) {
            failure.message +=
                QStringLiteral("; the file could not be cut back: ") + file.errorString();
        }
        if (!existed && size_before == 0) {
            file.close();
            QFile::remove(path);
        }
        return failure;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        return AppendFailure{file.errorString(), false};
    }
    return std::nullopt;
}

QString rows_waiting_text(int n) {
    return n == 1 ? QStringLiteral("1 row waiting") : QStringLiteral("%1 rows waiting").arg(n);
}

} // namespace

AuditLog::AuditLog(platform::Clock& clock) : clock_(clock) {}

void AuditLog::audit_log(const QString& name, const QString& dob, const QString& source,
                         bool success, const QString& error) {
    waiting_.push_back({iso_timestamp(clock_.local_now()), name, dob, source,
                        success ? QStringLiteral("yes") : QStringLiteral("no"), error});
    _write_waiting(true);
}

bool AuditLog::retry() {
    return waiting_.empty() || _write_waiting(false);
}

bool AuditLog::_write_waiting(bool report) {
    const auto failure = append_rows(AUDIT_FILE, waiting_);
    if (failure) {
        locked_ = failure->locked;
        if (report) {
            diag::line(QStringLiteral("Could not write audit log: ") + failure->message);
        }
        return false;
    }
    waiting_.clear();
    locked_ = false;
    if (waiting_from_side_file_) {
        QFile::remove(audit_pending_file());
        waiting_from_side_file_ = false;
    }
    return true;
}

QString AuditLog::warning() const {
    if (waiting_.empty()) {
        return QString();
    }
    const QString lead = locked_ ? QStringLiteral("Audit log is locked by another program: ")
                                 : QStringLiteral("Audit log could not be written: ");
    return lead + rows_waiting_text(waiting());
}

void AuditLog::keep_waiting_rows() {
    const QString path = audit_pending_file();
    if (waiting_.empty()) {
        if (!waiting_from_side_file_) {
            return;
        }
        QFile::remove(path);
        waiting_from_side_file_ = false;
        return;
    }
    QByteArray bytes = audit_csv_row(AUDIT_HEADER);
    for (const QStringList& row : waiting_) {
        bytes += audit_csv_row(row);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        diag::line(QStringLiteral("Could not write audit log: ") + file.errorString() +
                   QStringLiteral(" (") + rows_waiting_text(waiting()) + QStringLiteral(" lost)"));
        return;
    }
    // The side file now holds exactly the waiting rows: once they reach the log, it goes.
    waiting_from_side_file_ = true;
    diag::line(QStringLiteral("Audit log: ") + rows_waiting_text(waiting()) +
               QStringLiteral(" kept in ") + QDir::toNativeSeparators(path));
}

void AuditLog::merge_pending_file() {
    QFile file(audit_pending_file());
    if (!file.exists()) {
        return;
    }
    std::vector<QStringList> rows;
    try {
        if (!file.open(QIODevice::ReadOnly)) {
            throw OSError(file.errorString());
        }
        rows = read_csv_rows(file.readAll());
    } catch (...) {
        diag::line(QStringLiteral("Could not write audit log: ") + audit_pending_file() +
                   QStringLiteral(": ") + current_error_text());
        return;
    }
    file.close();
    if (!rows.empty()) {
        rows.erase(rows.begin()); // the header
    }
    // Ahead of any row of this run, in the order they were kept.
    waiting_.insert(waiting_.begin(), rows.begin(), rows.end());
    waiting_from_side_file_ = true;
    if (waiting_.empty()) {
        QFile::remove(audit_pending_file());
        waiting_from_side_file_ = false;
        return;
    }
    _write_waiting(true);
}

std::vector<QStringList> read_csv_rows(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw ValueError(QStringLiteral("the audit log is not valid UTF-8 text"));
    }
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool in_quotes = false;
    bool row_has_content = false;
    const qsizetype n = text.size();
    auto end_row = [&] {
        if (row_has_content) {
            row.append(field);
        }
        rows.push_back(row);
        row.clear();
        field.clear();
        row_has_content = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (in_quotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty()) {
            in_quotes = true;
            row_has_content = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            row_has_content = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            end_row();
        } else {
            field += c;
            row_has_content = true;
        }
    }
    if (row_has_content || in_quotes) {
        end_row();
    }
    return rows;
}

} // namespace tw
