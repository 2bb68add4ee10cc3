#pragma once

#include "platform/interfaces.h"
#include "storage/audit_log.h"

#include <QObject>
#include <QString>

class QTimer;

namespace tw {

// The audit log as the running program keeps it: every attempt goes in through record(), rows
// the log refuses wait and are tried again on a timer until they are in, and the banner's
// audit warning (with a note about the settings file, when there is one) follows them.
class AuditRecorder : public QObject {
    Q_OBJECT

public:
    // How often rows that could not be written are tried again, as when a spreadsheet
    // program that held the log locked lets it go.
    static constexpr int RETRY_MS = 2000;

    // `clock` must outlive the recorder. Rows kept at the end of the last run go into the log
    // first, ahead of any of this one.
    AuditRecorder(platform::Clock& clock, QObject* parent = nullptr);

    // Appends one row for a print attempt.
    void record(const QString& name, const QString& dob, const QString& source, bool success,
                const QString& error = QString());
    // A line shown with the audit warning (empty: none), such as why the settings file was
    // not used.
    void set_notice(const QString& notice);
    // The banner's warning lines; empty while every row is in the log and there is no notice.
    QString warning() const;
    // At the end of the program: rows still waiting are tried once more, then kept on disk.
    void keep_waiting_rows();

signals:
    // The warning lines may have changed.
    void warning_changed(const QString& lines);

private:
    void retry();
    // Announces the warning and runs the retry timer while rows wait.
    void update();

    AuditLog log_;
    QString notice_;
    QTimer* retry_timer_;
};

} // namespace tw
