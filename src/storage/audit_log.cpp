#include "storage/audit_log.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/startup.h"
#include "platform/file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace tw {

namespace {

const QByteArray CRLF = QByteArrayLiteral("\r\n");
const QByteArray UTF8_BOM = QByteArrayLiteral("\xEF\xBB\xBF");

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
    // The semicolon is the separator of spreadsheets set up for many European locales.
    const bool needs_quotes =
        field.contains(QLatin1Char(',')) || field.contains(QLatin1Char(';')) ||
        field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\r')) ||
        field.contains(QLatin1Char('\n'));
    if (!needs_quotes) {
        return field;
    }
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString sibling(const QString& name) {
    return QFileInfo(AUDIT_FILE).dir().filePath(name);
}

QString lock_path() {
    return sibling(QStringLiteral("audit_log.lock"));
}

QString journal_path() {
    return sibling(QStringLiteral("audit_log.merging"));
}

// The start of a file the program creates: the byte-order mark tells a spreadsheet it is UTF-8.
QByteArray new_file_start() {
    return UTF8_BOM + audit_csv_row(AUDIT_HEADER);
}

QString rows_waiting_text(int n) {
    return n == 1 ? QStringLiteral("1 row waiting") : QStringLiteral("%1 rows waiting").arg(n);
}

struct WriteFailure {
    QString message;
    bool locked = false;
};

// A write cut short by a full disk or a size limit leaves no error of its own.
QString write_error(const QFileDevice& file) {
    return file.error() == QFileDevice::NoError
               ? QStringLiteral("only part of the rows was written")
               : file.errorString();
}

// Writes `bytes` to `temporary` and flushes it to disk; on failure nothing is left there.
std::optional<WriteFailure> write_beside(const QString& temporary, const QByteArray& bytes) {
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !platform::flush_to_disk(file)) {
        WriteFailure failure{write_error(file), false};
        file.close();
        QFile::remove(temporary);
        return failure;
    }
    file.close();
    return std::nullopt;
}

// Creates the file at `path` with `bytes` in one step: written and flushed beside it, then
// renamed to its name, so that no reader (nor a kill) ever meets it half written. Refuses when
// the file exists by then.
std::optional<WriteFailure> create_whole(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".new");
    if (std::optional<WriteFailure> failure = write_beside(temporary, bytes)) {
        return failure;
    }
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return WriteFailure{QStringLiteral("%1 could not be created").arg(path), false};
    }
    platform::flush_folder_to_disk(QFileInfo(path).absolutePath());
    return std::nullopt;
}

// Replaces the file at `path` with `bytes` in one step: written and flushed beside it, then
// renamed over it.
std::optional<WriteFailure> replace_whole(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".new");
    if (std::optional<WriteFailure> failure = write_beside(temporary, bytes)) {
        return failure;
    }
    const QString error = platform::replace_file(temporary, path);
    if (!error.isEmpty()) {
        QFile::remove(temporary);
        return WriteFailure{error, false};
    }
    platform::flush_folder_to_disk(QFileInfo(path).absolutePath());
    return std::nullopt;
}

// Appends `bytes` to the existing file whole or not at all: after a failed write the file is
// cut back to the size it had. When the last row was left without its line end, it gets one
// first, so the new rows start on a line of their own.
std::optional<WriteFailure> append_to_existing(QFile& file, QByteArray bytes) {
    const qint64 size_before = file.size();
    if (size_before > 0) {
        QByteArray tail;
        if (file.seek(std::max<qint64>(0, size_before - 2))) {
            tail = file.read(2);
        }
        if (!tail.endsWith(CRLF)) {
            bytes.prepend(CRLF);
        }
    }
    if (!file.seek(size_before) || file.write(bytes) != bytes.size() ||
        !platform::flush_to_disk(file)) {
        WriteFailure failure{write_error(file), false};
        if (!file.resize(size_before)) {
            failure.message +=
                QStringLiteral("; the file could not be cut back: ") + file.errorString();
        }
        return failure;
    }
    return std::nullopt;
}

QByteArray csv_rows(const std::vector<QStringList>& rows) {
    QByteArray bytes;
    for (const QStringList& row : rows) {
        bytes += audit_csv_row(row);
    }
    return bytes;
}

// Appends rows to the log or the side file at `path`; a new file gets the byte-order mark and
// the header first.
std::optional<WriteFailure> append_rows(const QString& path, const std::vector<QStringList>& rows) {
    if (!QFile::exists(path)) {
        return create_whole(path, new_file_start() + csv_rows(rows));
    }
    QFile file(path);
    // Read and write, not append: the end of the file is checked and, after a failure, cut.
    // Unbuffered, so that nothing left over from a failed write stands in the way of the cut.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        return WriteFailure{file.errorString(), true};
    }
    return append_to_existing(file, csv_rows(rows));
}

// The rows of a side file after its header, as bytes ready to append; absent when the file is
// not one the program wrote (another encoding, another header, a row that does not parse).
std::optional<QByteArray> side_file_rows(const QByteArray& bytes, int& row_count) {
    const QByteArray header = audit_csv_row(AUDIT_HEADER);
    const qsizetype start = bytes.startsWith(UTF8_BOM) ? UTF8_BOM.size() : 0;
    if (bytes.mid(start, header.size()) != header) {
        return std::nullopt;
    }
    QByteArray rows = bytes.mid(start + header.size());
    try {
        const auto parsed = read_csv_rows(rows);
        for (const QStringList& row : parsed) {
            if (row.size() != AUDIT_HEADER.size()) {
                return std::nullopt;
            }
        }
        row_count = int(parsed.size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!rows.isEmpty() && !rows.endsWith(CRLF)) {
        rows += CRLF;
    }
    return rows;
}

struct Journal {
    qint64 offset = 0;     // the log's size when the merge began
    qint64 side_bytes = 0; // the side file's size then: the bytes the merge covers
    QByteArray block;      // what the merge appends at `offset`
};

QByteArray journal_bytes(const Journal& j) {
    return QByteArray::number(j.offset) + ' ' + QByteArray::number(j.side_bytes) + '\n' + j.block;
}

std::optional<Journal> parse_journal(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\n');
    const QList<QByteArray> numbers = bytes.left(std::max<qsizetype>(end, 0)).split(' ');
    if (end < 0 || numbers.size() != 2) {
        return std::nullopt;
    }
    Journal j;
    bool ok_offset = false;
    bool ok_side = false;
    j.offset = numbers[0].toLongLong(&ok_offset);
    j.side_bytes = numbers[1].toLongLong(&ok_side);
    if (!ok_offset || !ok_side || j.offset < 0 || j.side_bytes < 0) {
        return std::nullopt;
    }
    j.block = bytes.mid(end + 1);
    return j;
}

std::optional<QByteArray> read_whole(const QString& path, QString& failure) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failure = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    return bytes;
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

QString audit_cell_as_given(const QString& cell) {
    if (cell.startsWith(QLatin1Char('\'')) && looks_like_formula(cell.mid(1))) {
        return cell.mid(1);
    }
    return cell;
}

QString audit_pending_file() {
    return sibling(QStringLiteral("audit_log.pending.csv"));
}

AuditLog::AuditLog(platform::Clock& clock, std::chrono::milliseconds lock_wait)
    : clock_(clock), lock_wait_(lock_wait) {}

void AuditLog::audit_log(const QString& name, const QString& dob, const QString& source,
                         bool success, const QString& error) {
    memory_.push_back({iso_timestamp(clock_.local_now()), name, dob, source,
                       success ? QStringLiteral("yes") : QStringLiteral("no"), error});
    write_waiting_(true);
}

bool AuditLog::retry() {
    return write_waiting_(false);
}

void AuditLog::keep_waiting_rows() {
    write_waiting_(true);
    if (!memory_.empty()) {
        diag::line(QStringLiteral("Could not write audit log: ") + rows_waiting_text(waiting()) +
                   QStringLiteral(" lost"));
    }
}

void AuditLog::merge_pending_file() {
    write_waiting_(true);
}

bool AuditLog::write_waiting_(bool report) {
    auto lock = platform::lock_file(lock_path(), lock_wait_);
    lock_busy_ = lock.busy;
    if (lock.busy) {
        if (report && !memory_.empty()) {
            diag::line(QStringLiteral("Could not write audit log: another Tagwright is writing "
                                      "it and did not let it go"));
        }
        return memory_.empty() && side_rows_ == 0;
    }
    QString failure;
    const bool journal_done = finish_interrupted_merge_(failure);
    if (journal_done && merge_side_file_(failure) && !memory_.empty()) {
        if (auto f = append_rows(AUDIT_FILE, memory_)) {
            failure = f->message;
            locked_ = f->locked;
        } else {
            memory_.clear();
            locked_ = false;
        }
    }
    if (!memory_.empty() && may_write_side_file_(journal_done) &&
        !append_rows(audit_pending_file(), memory_)) {
        side_rows_ += int(memory_.size());
        memory_.clear();
    }
    if (report && !failure.isEmpty()) {
        diag::line(QStringLiteral("Could not write audit log: ") + failure);
    }
    return memory_.empty() && side_rows_ == 0;
}

bool AuditLog::may_write_side_file_(bool journal_done) const {
    const QString side = audit_pending_file();
    if (!QFile::exists(side)) {
        // A journal left over would take a new side file for the one it merged.
        return journal_done;
    }
    // Rows go after the ones it holds, never into a file the program did not write.
    QString unused;
    int rows = 0;
    const auto bytes = read_whole(side, unused);
    return bytes && side_file_rows(*bytes, rows).has_value();
}

bool AuditLog::finish_interrupted_merge_(QString& failure) {
    const QString path = journal_path();
    if (!QFile::exists(path)) {
        return true;
    }
    const auto bytes = read_whole(path, failure);
    if (!bytes) {
        return false;
    }
    const auto journal = parse_journal(*bytes);
    if (journal && QFile::exists(audit_pending_file())) {
        QFile log(AUDIT_FILE);
        if (log.exists()) {
            if (!log.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
                failure = log.errorString();
                locked_ = true;
                return false;
            }
            const qint64 size = log.size();
            QByteArray there;
            if (size > journal->offset && log.seek(journal->offset)) {
                there = log.read(journal->block.size());
            }
            if (there == journal->block) {
                // Merged; only the side file's part in it is left to do.
                log.close();
                if (!drop_merged_rows_(journal->side_bytes, failure)) {
                    return false;
                }
            } else if (!there.isEmpty() && journal->offset + there.size() == size &&
                       journal->block.startsWith(there)) {
                // Stopped part way through: cut it off; the merge is made again whole.
                if (!log.resize(journal->offset) || !platform::flush_to_disk(log)) {
                    failure = log.errorString();
                    return false;
                }
            }
        }
    }
    if (!QFile::remove(path)) {
        failure = QStringLiteral("%1 could not be removed").arg(path);
        return false;
    }
    return true;
}

bool AuditLog::merge_side_file_(QString& failure) {
    const QString side = audit_pending_file();
    if (!QFile::exists(side)) {
        side_rows_ = 0;
        return true;
    }
    const auto bytes = read_whole(side, failure);
    if (!bytes) {
        return false;
    }
    int row_count = 0;
    const auto rows = side_file_rows(*bytes, row_count);
    if (!rows) {
        return set_aside_(failure);
    }
    side_rows_ = row_count;
    if (rows->isEmpty()) {
        return drop_merged_rows_(bytes->size(), failure) && !QFile::exists(side);
    }

    Journal journal;
    journal.side_bytes = bytes->size();
    QFile log(AUDIT_FILE);
    const bool log_exists = log.exists();
    if (log_exists) {
        if (!log.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            failure = log.errorString();
            locked_ = true;
            return false;
        }
        journal.offset = log.size();
        journal.block = *rows;
        QByteArray tail;
        if (journal.offset > 0 && log.seek(std::max<qint64>(0, journal.offset - 2))) {
            tail = log.read(2);
        }
        if (journal.offset > 0 && !tail.endsWith(CRLF)) {
            journal.block.prepend(CRLF);
        }
    } else {
        journal.block = new_file_start() + *rows;
    }
    // The journal is on disk before the log is touched.
    if (auto f = create_whole(journal_path(), journal_bytes(journal))) {
        failure = f->message;
        return false;
    }
    std::optional<WriteFailure> appended;
    if (log_exists) {
        if (!log.seek(journal.offset) || log.write(journal.block) != journal.block.size() ||
            !platform::flush_to_disk(log)) {
            appended = WriteFailure{write_error(log), false};
            log.resize(journal.offset);
        }
        log.close();
    } else {
        appended = create_whole(AUDIT_FILE, journal.block);
    }
    if (appended) {
        failure = appended->message;
        // Not in the log: the journal must not say otherwise.
        QFile::remove(journal_path());
        return false;
    }
    locked_ = false;
    if (!drop_merged_rows_(journal.side_bytes, failure)) {
        return false;
    }
    if (!QFile::remove(journal_path())) {
        failure = QStringLiteral("%1 could not be removed").arg(journal_path());
        return false;
    }
    return !QFile::exists(side);
}

bool AuditLog::drop_merged_rows_(qint64 merged, QString& failure) {
    const QString side = audit_pending_file();
    const auto bytes = read_whole(side, failure);
    if (!bytes) {
        return false;
    }
    if (bytes->size() <= merged) {
        // Its rows are in the log, whether or not the file can go now.
        side_rows_ = 0;
        if (!QFile::remove(side)) {
            failure = QStringLiteral("%1 could not be removed after its rows were merged")
                          .arg(QDir::toNativeSeparators(side));
            return false;
        }
        platform::flush_folder_to_disk(QFileInfo(side).absolutePath());
        return true;
    }
    // Rows written to the side file after the merge began stay in it, on their own.
    const QByteArray later = bytes->mid(merged);
    if (auto f = replace_whole(side, new_file_start() + later)) {
        failure = f->message;
        return false;
    }
    try {
        side_rows_ = int(read_csv_rows(later).size());
    } catch (const std::exception&) {
        side_rows_ = 0;
    }
    return true;
}

bool AuditLog::set_aside_(QString& failure) {
    const platform::LocalTime t = clock_.local_now();
    const QString stamp = QStringLiteral("%1%2%3-%4%5")
                              .arg(t.year, 4, 10, QLatin1Char('0'))
                              .arg(t.month, 2, 10, QLatin1Char('0'))
                              .arg(t.day, 2, 10, QLatin1Char('0'))
                              .arg(t.hour, 2, 10, QLatin1Char('0'))
                              .arg(t.minute, 2, 10, QLatin1Char('0'));
    QString name = QStringLiteral("audit_log.pending-%1.csv").arg(stamp);
    for (int n = 2; QFile::exists(sibling(name)); ++n) {
        name = QStringLiteral("audit_log.pending-%1-%2.csv").arg(stamp).arg(n);
    }
    if (!QFile::rename(audit_pending_file(), sibling(name))) {
        failure = QStringLiteral("%1 cannot be read and could not be renamed")
                      .arg(QDir::toNativeSeparators(audit_pending_file()));
        return false;
    }
    platform::flush_folder_to_disk(QFileInfo(AUDIT_FILE).absolutePath());
    set_aside_name_ = name;
    side_rows_ = 0;
    diag::line(QStringLiteral("Audit rows kept in ") + QDir::toNativeSeparators(sibling(name)) +
               QStringLiteral(": merge them by hand"));
    return true;
}

QString AuditLog::warning() const {
    QStringList lines;
    if (waiting() > 0) {
        const QString lead = lock_busy_
                                 ? QStringLiteral("Audit log is in use by another Tagwright: ")
                             : locked_ ? QStringLiteral("Audit log is locked by another program: ")
                                       : QStringLiteral("Audit log could not be written: ");
        lines.append(lead + rows_waiting_text(waiting()));
    }
    if (!set_aside_name_.isEmpty()) {
        lines.append(QStringLiteral("Audit rows kept in ") + set_aside_name_ +
                     QStringLiteral(": merge them by hand"));
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<QStringList> read_csv_rows(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QByteArray body = bytes.startsWith(UTF8_BOM) ? bytes.mid(UTF8_BOM.size()) : bytes;
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        throw ValueError(QStringLiteral("the audit log is not valid UTF-8 text"));
    }
    return parse_csv_text(text);
}

namespace {

// The characters of Windows-1252 at 0x80 to 0x9F; the rest of the code page is Latin-1. The
// five bytes it leaves undefined are taken as the C1 controls of the same value.
const char16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString from_windows_1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(CP1252_HIGH[b - 0x80]) : QChar(b));
    }
    return text;
}

} // namespace

AuditText decode_audit_text(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes.mid(2));
        if (!decoder.hasError()) {
            return {text, little ? QStringLiteral("UTF-16 LE") : QStringLiteral("UTF-16 BE")};
        }
    }
    const bool bom = bytes.startsWith(UTF8_BOM);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bom ? bytes.mid(UTF8_BOM.size()) : bytes);
    if (!decoder.hasError()) {
        return {text, bom ? QStringLiteral("UTF-8 with byte-order mark") : QStringLiteral("UTF-8")};
    }
    return {from_windows_1252(bytes), QStringLiteral("Windows-1252")};
}

std::vector<QStringList> parse_csv_text(const QString& text) {
    QChar separator = QLatin1Char(',');
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t')) {
            separator = c;
            break;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            break;
        }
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
        } else if (c == separator) {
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
