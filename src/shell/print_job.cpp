// The print job without its window.
#include "shell/print_job.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "label/label_layout.h"
#include "printer/printer_link.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace tw {

QString port_setting(const Settings& settings, const char* key) {
    const auto it = settings.find(key);
    if (it == settings.end() || it->is_null()) {
        return QString();
    }
    return setting_text(settings, key, QString());
}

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

PrintOutcome run_print_job(const PrintRequest& request, Settings& settings,
                           platform::Platform& platform, double& last_print_ts,
                           int wake_after_idle_s) {
    PrintOutcome outcome;
    try {
        const platform::LocalTime t = platform.clock->local_now();
        // Width first: when both are unusable, the error names the width.
        const int tape_width = tape_setting(settings, "tape_width", 50);
        const int tape_height = tape_setting(settings, "tape_height", 30);
        const LabelBitmap bitmap = label::generate_label_image(
            request.name, request.dob, tape_width, tape_height,
            setting_text(settings, "clinic_name", QString()), request.notes,
            QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
        const QStringList ports = printer::resolve_printer_ports(
            *platform.serial_ports, port_setting(settings, "com_port"),
            port_setting(settings, "last_good_port"));
        const bool wake = platform.clock->now_seconds() - last_print_ts > wake_after_idle_s;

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
                outcome.port_trace.append(QStringLiteral("  on port ") + port +
                                          QStringLiteral(": ") + error_text(e));
            }
        }
        if (printed_on.isNull()) {
            std::rethrow_exception(last_failure);
        }

        if (port_setting(settings, "last_good_port") != printed_on) {
            settings["last_good_port"] = printed_on.toStdString();
            save_settings(settings);
        }
        last_print_ts = platform.clock->now_seconds();
        diag::line(QStringLiteral("[Print] OK on ") + printed_on);
        outcome.port = printed_on;
    } catch (...) {
        outcome.port = QString();
        outcome.short_error = current_error_text();
    }
    return outcome;
}

} // namespace tw
