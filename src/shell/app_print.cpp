// App's side of the print job: the button actions, the banner and the failure report.
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/print_job.h"
#include "shell/style.h"

#include "capture/birth_date.h"
#include "capture/capture_chain.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/text.h"
#include "printer/printer_link.h"
#include "printer/printer_state.h"
#include "storage/audit_log.h"

#include <QDateTime>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace tw {

void App::print_form() {
    const QString name = window_->name();
    const QString dob = window_->dob();
    const QString notes = window_->notes();
    if (name.isEmpty() || dob.isEmpty()) {
        platform_.dialogs->warning(window_, QStringLiteral("Missing info"),
                                   QStringLiteral("Please enter both Patient Name and DOB."));
        return;
    }
    if (!confirm_dob(window_, dob)) {
        return;
    }
    print_label(name, dob, QStringLiteral("manual"), notes, window_->copies());
}

bool App::confirm_dob(QWidget* parent, const QString& dob) {
    const QDate today = capture::today_of(platform_);
    // A date that reads, but whose two-digit year could be either century, is asked about too.
    if (capture::read_birth_date(dob, today) && !capture::two_digit_year_in_doubt(dob, today)) {
        return true;
    }
    const QString why =
        capture::birth_date_doubt(dob, today).value_or(QStringLiteral("not a date"));
    // What prints is still the date as typed.
    return platform_.dialogs->question(parent, QStringLiteral("Check the date of birth"),
                                       QStringLiteral("This date of birth does not look right: '") +
                                           dob + QStringLiteral("' (") + why +
                                           QStringLiteral("). Print anyway?"));
}

void App::test_print() {
    print_label(QStringLiteral("TEST PATIENT"), QStringLiteral("01/01/1980"),
                QStringLiteral("test"), QString());
}

QString App::ready_detail() const {
    if (!hotkey_problem_.isEmpty()) {
        return hotkey_problem_;
    }
    return QStringLiteral("Press ") +
           setting_text(settings_, "hotkey", QStringLiteral("Ctrl+F12")) +
           QStringLiteral(" in your clinical software, or fill in the form below.");
}

void App::print_label(const QString& name, const QString& dob, const QString& source,
                      const QString& notes, int copies) {
    if (print_->busy()) {
        diag::line("[App] Print already in progress, ignoring extra request");
        return;
    }
    copies = std::clamp(copies, 1, MAX_COPIES);
    set_status(QStringLiteral("Printing..."), name + QStringLiteral("  -  ") + dob,
               style::PRINTING_FG, style::PRINTING_BG);
    window_->set_printing(true);
    print_->start({name, dob, source, notes, copies});
}

void App::print_finished(const PrintRequest& request, const PrintOutcome& outcome) {
    window_->hide_cancel();
    const QString who = request.name + QStringLiteral("  -  ") + request.dob;
    if (outcome.printed()) {
        set_status(request.copies == 1 ? QStringLiteral("Printed!")
                                       : QStringLiteral("Printed %1 labels!").arg(request.copies),
                   who, style::PRINTED_FG, style::PRINTED_BG);
        // The form is emptied for the next patient only when it still holds this one: what was
        // typed while the label printed stays.
        if (request.source == QStringLiteral("manual") && window_->name() == request.name &&
            window_->dob() == request.dob && window_->notes() == request.notes) {
            window_->clear_form();
        }
        ready_timer_->start(READY_AFTER_MS);
    } else if (outcome.cancelled) {
        // One row for the labels that were not printed; those printed have theirs.
        audit_->record(request.name, request.dob, request.source, false, CANCELLED_TEXT);
        set_status(
            QStringLiteral("Print cancelled"),
            QStringLiteral("Printed %1 of %2: ").arg(outcome.labels_printed).arg(request.copies) +
                who,
            style::FAILED_FG, style::FAILED_BG);
    } else {
        report_failure(request.name, request.dob, request.source, outcome, request.copies);
    }
    // After some of the labels, Copies holds the rest: Enter must not print them all again.
    if (!outcome.printed() && outcome.labels_printed > 0 &&
        request.source == QStringLiteral("manual") && window_->name() == request.name &&
        window_->dob() == request.dob && window_->copies() == request.copies) {
        window_->set_copies(std::max(1, request.copies - outcome.labels_printed));
    }
}

void App::refresh_printer_state() {
    const std::optional<thermlink::HeartbeatRecord>& state = print_->printer_state();
    if (!state) {
        return;
    }
    const platform::LocalTime t = print_->printer_state_at();
    const platform::LocalTime today = platform_.clock->local_now();
    const bool same_day = t.year == today.year && t.month == today.month && t.day == today.day;
    const QDateTime at(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute));
    window_->set_printer_state(
        printer::describe_printer_state(
            *state,
            at.toString(same_day ? QStringLiteral("HH:mm") : QStringLiteral("dd/MM/yyyy HH:mm"))),
        printer::needs_attention(*state));
}

void App::report_failure(const QString& name, const QString& dob, const QString& source,
                         const PrintOutcome& outcome, int copies) {
    const QString& short_error = outcome.short_error;
    const QStringList& port_trace = outcome.port_trace;
    audit_->record(name, dob, source, false, short_error);

    // What to do about it comes first; the error itself follows in the box.
    const QString so_far =
        outcome.labels_printed > 0
            ? QStringLiteral("Printed %1 of %2, then: ").arg(outcome.labels_printed).arg(copies)
            : QString();
    // The lid or paper leads only when this print read it: an older state may be stale.
    const std::optional<thermlink::HeartbeatRecord>& state = print_->printer_state();
    const QStringList warnings = state && print_->printer_state_from_job()
                                     ? printer::printer_state_warnings(*state)
                                     : QStringList();
    const QString sentence = plain_words(outcome.cause, outcome.refusal);
    set_status(QStringLiteral("Print failed"),
               so_far + (warnings.isEmpty() ? sentence : warnings.first()), style::FAILED_FG,
               style::FAILED_BG);

    const QString rule(60, QLatin1Char('='));
    diag::line(rule);
    diag::line("PRINT FAILED - full traceback:");
    diag::line(QStringLiteral("Print of ") + diag::quoted(name) + QStringLiteral(" (") +
               diag::quoted(dob) + QStringLiteral(", source ") + source +
               QStringLiteral(") failed"));
    for (const QString& line : port_trace) {
        diag::line(line);
    }
    diag::line(short_error);
    diag::line(rule);

    QStringList lines = warnings;
    lines << so_far + sentence << QString();
    lines << QStringLiteral("Could not print label for: ") + name + QStringLiteral(" - ") + dob
          << QString();
    // A refusal's error is its kind and the sentence already shown: the kind alone is added.
    if (!sentence.isEmpty() && short_error.endsWith(QStringLiteral(": ") + sentence)) {
        lines << QStringLiteral("Error: ") + short_error.chopped(sentence.size() + 2);
    } else {
        lines << QStringLiteral("Error: ") + short_error;
    }
    if (port_trace.size() > 1) {
        lines << QStringLiteral("Ports tried:") << port_trace;
    }
    // The printer's usual troubles only where the printer or its port took part.
    if (printer::involves_printer(outcome.cause)) {
        // The hint follows what the job did: a missing, null or empty setting chose the ports
        // automatically, just as "Auto" does.
        const QString com_port = port_setting(settings_, "com_port");
        QStringList hint;
        if (com_port.isEmpty() || com_port.trimmed().toLower() == QStringLiteral("auto")) {
            QString tried;
            try {
                tried =
                    printer::resolve_printer_ports(*platform_.serial_ports, QStringLiteral("Auto"),
                                                   port_setting(settings_, "last_good_port"))
                        .join(QStringLiteral(", "));
            } catch (...) {
                tried = current_error_text();
            }
            hint << QStringLiteral("  2. Auto-detect tried: ") + tried
                 << QStringLiteral("     If the B1 uses an unusual adapter, pick its COM port "
                                   "manually in Settings");
        } else {
            hint << QStringLiteral("  2. Wrong COM port in Settings (currently: ") + com_port +
                        QStringLiteral(")")
                 << QStringLiteral("     Open Settings, click Refresh, try a different port - or "
                                   "set it to 'Auto'");
        }

        lines << QString()
              << QStringList{
                     QStringLiteral("Most likely causes:"),
                     QStringLiteral("  1. Printer is OFF or USB cable disconnected"),
                     hint[0],
                     hint[1],
                     QStringLiteral("  3. Printer is busy / out of labels / cover open"),
                     QStringLiteral("  4. Another program is using the COM port"),
                     QString(),
                     QStringLiteral("Try: power-cycle the printer, then click Test Print."),
                 };
    }
    // Each sentence once: a printer warning may say what the failure's sentence says.
    QStringList unique;
    for (const QString& line : lines) {
        if (line.isEmpty() || !unique.contains(line)) {
            unique << line;
        }
    }
    platform_.dialogs->error(window_, QStringLiteral("Print failed"),
                             unique.join(QLatin1Char('\n')));
}

} // namespace tw
