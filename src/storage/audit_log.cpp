#include "storage/audit_log.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/startup.h"

#include <QFile>
#include <QStringDecoder>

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

void audit_log(platform::Clock& clock, const QString& name, const QString& dob,
               const QString& source, bool success, const QString& error) {
    QFile file(AUDIT_FILE);
    const bool existed = file.exists();
    QByteArray bytes;
    if (!existed) {
        bytes += audit_csv_row(AUDIT_HEADER);
    }
    bytes += audit_csv_row({iso_timestamp(clock.local_now()), name, dob, source,
                            success ? QStringLiteral("yes") : QStringLiteral("no"), error});
    // One write of the whole row, then close, so the row is out when the call returns.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        diag::line(QStringLiteral("Could not write audit log: ") + file.errorString());
        return;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        diag::line(QStringLiteral("Could not write audit log: ") + file.errorString());
    }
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
