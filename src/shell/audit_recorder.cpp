/*
 * Passes print attempts to the log, then announces the warning lines and sets the retry timer by
 * whether rows still wait. update() is the shared last step of construction, recording and
 * retrying. Its first signal goes out inside the constructor, before anyone can connect, so the
 * first warning has to be read through warning().
 */
#include "shell/audit_recorder.h"

#include <QStringList>
#include <QTimer>

namespace tw {

AuditRecorder::AuditRecorder(platform::Clock& clock, QObject* parent)
    : QObject(parent), log_(clock), retry_timer_(new QTimer(this)) {
    retry_timer_->setInterval(RETRY_MS);
    connect(retry_timer_, &QTimer::timeout, this, [this] { retry(); });
    log_.merge_pending_file();
    update(); // rows it could not write yet wait, and are tried again in turn
}

void AuditRecorder::record(const QString& name, const QString& dob, const QString& source,
                           bool success, const QString& error) {
    log_.audit_log(name, dob, source, success, error);
    update();
}

void AuditRecorder::set_notice(const QString& notice) {
    notice_ = notice;
    update();
}

QString AuditRecorder::warning() const {
    QStringList lines;
    for (const QString& line : {notice_, log_.warning()}) {
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void AuditRecorder::keep_waiting_rows() {
    retry_timer_->stop();
    log_.retry();
    log_.keep_waiting_rows();
}

void AuditRecorder::retry() {
    log_.retry();
    update();
}

void AuditRecorder::update() {
    emit warning_changed(warning());
    if (log_.waiting() == 0) {
        retry_timer_->stop();
    } else if (!retry_timer_->isActive()) {
        // A running timer is not restarted: rows refused at 0 ms and at 1500 ms are both tried
        // again at 2000 ms.
        retry_timer_->start();
    }
}

} // namespace tw
