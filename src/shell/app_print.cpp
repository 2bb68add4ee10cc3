// App's side of the print job: the button actions, the banner and the failure report.
#include "shell/app.h"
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

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace tw {

void App::_on_print_clicked() {
    const QString name = name_var->text().trimmed();
    const QString dob = dob_var->text().trimmed();
    const QString notes = notes_var->text().trimmed();
    if (name.isEmpty() || dob.isEmpty()) {
        platform_.dialogs->warning(root, QStringLiteral("Missing info"),
                                   QStringLiteral("Please enter both Patient Name and DOB."));
        return;
    }
    if (!_confirm_dob(root, dob)) {
        return;
    }
    _print(name, dob, QStringLiteral("manual"), notes, copies_var->value());
}

bool App::_confirm_dob(QWidget* parent, const QString& dob) {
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

void App::_on_test_print() {
    _print(QStringLiteral("TEST PATIENT"), QStringLiteral("01/01/1980"), QStringLiteral("test"),
           QString());
}

QString App::_ready_detail() const {
    if (!_f12_problem.isEmpty()) {
        return _f12_problem;
    }
    return QStringLiteral("Press ") + setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12")) +
           QStringLiteral(" in your clinical software, or fill in the form below.");
}

void App::_print(const QString& name, const QString& dob, const QString& source,
                 const QString& notes, int copies) {
    if (_printing) {
        diag::line("[App] Print already in progress, ignoring extra request");
        return;
    }
    _printing = true;
    copies = std::clamp(copies, 1, MAX_COPIES);
    const QString who = name + QStringLiteral("  -  ") + dob;
    _set_status(QStringLiteral("Printing..."), who, style::PRINTING_FG, style::PRINTING_BG);
    // The job blocks the GUI thread: draw the state now, without taking user input.
    root->repaint();

    PrintProgress progress;
    if (copies > 1) {
        progress.starting = [&](int copy) {
            _set_status(QStringLiteral("Printing %1 of %2...").arg(copy).arg(copies), who,
                        style::PRINTING_FG, style::PRINTING_BG);
            root->repaint();
        };
    }
    // Each label is its own audit row and count, written as soon as it has printed.
    progress.printed = [&](int) {
        _audit(name, dob, source, true);
        ++print_count;
        count_label->setText(QStringLiteral("Today: %1").arg(print_count));
    };
    progress.heartbeat = [this](const thermlink::HeartbeatRecord& beat) {
        _show_printer_state(beat);
    };

    const PrintOutcome outcome =
        run_print_job({name, dob, source, notes, copies}, settings, platform_, _last_print_ts,
                      WAKE_AFTER_IDLE_S, progress);
    if (outcome.printed()) {
        _set_status(copies == 1 ? QStringLiteral("Printed!")
                                : QStringLiteral("Printed %1 labels!").arg(copies),
                    who, style::PRINTED_FG, style::PRINTED_BG);
        if (source == QStringLiteral("manual")) {
            name_var->clear();
            dob_var->clear();
            notes_var->clear();
            copies_var->setValue(1);
            // The next patient's name goes where the next label starts.
            name_var->setFocus();
        }
        QTimer::singleShot(3000, root, [this] {
            _set_status(QStringLiteral("Ready"), _ready_detail(), style::READY_FG, style::READY_BG);
        });
    } else {
        _report_failure(name, dob, source, outcome, copies);
    }
    _printing = false;
}

void App::_show_printer_state(const thermlink::HeartbeatRecord& beat) {
    printer_state = beat;
    const platform::LocalTime t = platform_.clock->local_now();
    printer_label->setText(printer::describe_printer_state(
        beat, QTime(t.hour, t.minute).toString(QStringLiteral("HH:mm"))));
    printer_label->setStyleSheet(
        QStringLiteral("color: %1; background: %2;")
            .arg(printer::needs_attention(beat) ? style::PRINTER_WARNING_FG : style::PRINTER_FG,
                 style::PRIMARY));
}

void App::_report_failure(const QString& name, const QString& dob, const QString& source,
                          const PrintOutcome& outcome, int copies) {
    const QString& short_error = outcome.short_error;
    const QStringList& port_trace = outcome.port_trace;
    _audit(name, dob, source, false, short_error);

    // What to do about it comes first; the error itself follows in the box.
    const QString so_far =
        outcome.labels_printed > 0
            ? QStringLiteral("Printed %1 of %2, then: ").arg(outcome.labels_printed).arg(copies)
            : QString();
    const QStringList warnings =
        printer_state ? printer::printer_state_warnings(*printer_state) : QStringList();
    const QString sentence = plain_words(outcome.cause, outcome.refusal);
    _set_status(QStringLiteral("Print failed"),
                so_far + (warnings.isEmpty() ? sentence : warnings.first()), style::FAILED_FG,
                style::FAILED_BG);

    // The hint follows what the job did: a missing, null or empty setting chose the ports
    // automatically, just as "Auto" does.
    const QString com_port = port_setting(settings, "com_port");
    QStringList hint;
    if (com_port.isEmpty() || com_port.trimmed().toLower() == QStringLiteral("auto")) {
        QString tried;
        try {
            tried = printer::resolve_printer_ports(*platform_.serial_ports, QStringLiteral("Auto"),
                                                   port_setting(settings, "last_good_port"))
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
          << QString() << QStringLiteral("Error: ") + short_error;
    if (port_trace.size() > 1) {
        lines << QStringLiteral("Ports tried:") << port_trace;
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
    platform_.dialogs->error(root, QStringLiteral("Print failed"), lines.join(QLatin1Char('\n')));
}

} // namespace tw
