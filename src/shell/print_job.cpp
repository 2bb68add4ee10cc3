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

RequestLabel render_request_label(const PrintRequest& request, const Settings& settings,
                                  platform::Clock& clock, bool keep_picture) {
    const platform::LocalTime t = clock.local_now();
    RequestLabel rendered;
    // Width first: when both are unusable, the error names the width.
    rendered.tape_width = tape_setting(settings, "tape_width", 50);
    rendered.tape_height = tape_setting(settings, "tape_height", 30);
    const QDateTime now(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    const QString clinic = setting_text(settings, "clinic_name", QString());
    if (keep_picture) {
        rendered.bitmap = label::generate_label_image(request.name, request.dob,
                                                      rendered.tape_width, rendered.tape_height,
                                                      clinic, request.notes, now, &rendered.layout);
    } else {
        rendered.bitmap = label::render_label_image(request.name, request.dob, rendered.tape_width,
                                                    rendered.tape_height, clinic, request.notes,
                                                    now, &rendered.layout);
    }
    return rendered;
}

PrintOutcome run_print_job(const PrintRequest& request, Settings& settings,
                           platform::Platform& platform, double& last_print_ts,
                           int wake_after_idle_s) {
    PrintOutcome outcome;
    try {
        const RequestLabel rendered =
            render_request_label(request, settings, *platform.clock, true);
        const LabelBitmap& bitmap = rendered.bitmap;
        // A label that would print without its patient whole never reaches a port.
        label::check_label_holds_patient(rendered.layout, bitmap.height, rendered.tape_width,
                                         rendered.tape_height);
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
