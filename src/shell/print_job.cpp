// The print job: one label from the user's request to the report of its outcome.
#include "shell/app.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "label/label_layout.h"
#include "printer/printer_link.h"
#include "storage/audit_log.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <limits>

namespace tw {

namespace {

const QString READY_COLOR = QStringLiteral("#0b5ed7");
const QString READY_BG = QStringLiteral("#e8f1ff");

// A port setting as text: a missing or null value is empty (automatic choice); a value of
// another kind, possible only by editing the file by hand, is taken as its JSON text.
QString port_setting(const Settings& settings, const char* key) {
    const auto it = settings.find(key);
    if (it == settings.end() || it->is_null()) {
        return QString();
    }
    return setting_text(settings, key, QString());
}

} // namespace

int tape_setting(const Settings& settings, const char* key, int fallback) {
    const auto it = settings.find(key);
    if (it == settings.end()) {
        return fallback;
    }
    const auto& value = *it;
    if (value.is_number_integer()) {
        const auto n =
            value.is_number_unsigned()
                ? std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
                : value.get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            return int(n);
        }
    } else if (value.is_number_float()) {
        const double t = std::trunc(value.get<double>());
        if (t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max()) {
            return int(t);
        }
    } else if (value.is_string()) {
        static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
        const auto m = whole.match(QString::fromStdString(value.get<std::string>()));
        bool ok = false;
        const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (ok) {
            return n;
        }
    }
    throw ValueError(QStringLiteral("the %1 setting is not a whole number: %2")
                         .arg(QString::fromLatin1(key), QString::fromStdString(value.dump())));
}

void App::_on_print_clicked() {
    const QString name = name_var->text().trimmed();
    const QString dob = dob_var->text().trimmed();
    const QString notes = notes_var->text().trimmed();
    if (name.isEmpty() || dob.isEmpty()) {
        platform_.dialogs->warning(root, QStringLiteral("Missing info"),
                                   QStringLiteral("Please enter both Patient Name and DOB."));
        return;
    }
    _print(name, dob, QStringLiteral("manual"), notes);
}

void App::_on_test_print() {
    _print(QStringLiteral("TEST PATIENT"), QStringLiteral("01/01/1980"), QStringLiteral("test"),
           QString());
}

QString App::_ready_detail() const {
    return QStringLiteral("Press ") + setting_text(settings, "hotkey", QStringLiteral("Ctrl+F12")) +
           QStringLiteral(" in your clinical software, or fill in the form below.");
}

void App::_print(const QString& name, const QString& dob, const QString& source,
                 const QString& notes) {
    if (_printing) {
        diag::line("[App] Print already in progress, ignoring extra request");
        return;
    }
    _printing = true;
    const QString who = name + QStringLiteral("  -  ") + dob;
    _set_status(QStringLiteral("Printing..."), who, QStringLiteral("#e67e22"),
                QStringLiteral("#fff5e6"));
    // The job blocks the GUI thread: draw the state now, without taking user input.
    root->repaint();

    QStringList trace;
    try {
        const platform::LocalTime t = platform_.clock->local_now();
        const LabelBitmap bitmap = label::generate_label_image(
            name, dob, tape_setting(settings, "tape_width", 50),
            tape_setting(settings, "tape_height", 30),
            setting_text(settings, "clinic_name", QString()), notes,
            QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
        const QStringList ports = printer::resolve_printer_ports(
            *platform_.serial_ports, port_setting(settings, "com_port"),
            port_setting(settings, "last_good_port"));
        const bool wake = platform_.clock->now_seconds() - _last_print_ts > WAKE_AFTER_IDLE_S;

        QString printed_on;
        std::exception_ptr last_failure;
        for (const QString& port : ports) {
            try {
                printer::print_to_niimbot(bitmap, port, wake);
                printed_on = port;
                break;
            } catch (const std::exception& e) {
                last_failure = std::current_exception();
                diag::line(QStringLiteral("[Print] ") + port + QStringLiteral(" failed: ") +
                           error_text(e));
                trace.append(QStringLiteral("  on port ") + port + QStringLiteral(": ") +
                             error_text(e));
            }
        }
        if (printed_on.isNull()) {
            std::rethrow_exception(last_failure);
        }

        if (port_setting(settings, "last_good_port") != printed_on) {
            settings["last_good_port"] = printed_on.toStdString();
            save_settings(settings);
        }
        _last_print_ts = platform_.clock->now_seconds();
        diag::line(QStringLiteral("[Print] OK on ") + printed_on);
        audit_log(*platform_.clock, name, dob, source, true);
        ++print_count;
        count_label->setText(QStringLiteral("Today: %1").arg(print_count));
        _set_status(QStringLiteral("Printed!"), who, QStringLiteral("#27ae60"),
                    QStringLiteral("#eafaf1"));
        if (source == QStringLiteral("manual")) {
            name_var->clear();
            dob_var->clear();
            notes_var->clear();
        }
        QTimer::singleShot(3000, root, [this] {
            _set_status(QStringLiteral("Ready"), _ready_detail(), READY_COLOR, READY_BG);
        });
    } catch (...) {
        _report_failure(name, dob, source, current_error_text(), trace);
    }
    _printing = false;
}

void App::_report_failure(const QString& name, const QString& dob, const QString& source,
                          const QString& short_error, const QStringList& port_trace) {
    audit_log(*platform_.clock, name, dob, source, false, short_error);
    _set_status(QStringLiteral("Print failed"), short_error.left(80), QStringLiteral("#c0392b"),
                QStringLiteral("#fdedec"));

    const QString com_port = setting_text(settings, "com_port", QStringLiteral("Auto"));
    QStringList hint;
    if (com_port.trimmed().toLower() == QStringLiteral("auto")) {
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

    const QStringList lines = {
        QStringLiteral("Could not print label for: ") + name + QStringLiteral(" - ") + dob,
        QString(),
        QStringLiteral("Error: ") + short_error,
        QString(),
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
