// The print job without its window.
#include "shell/print_job.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "label/label_layout.h"
#include "printer/printer_link.h"
#include "thermlink/errors.h"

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

FailureCause failure_cause(const std::exception& e) {
    using namespace thermlink;
    if (dynamic_cast<const label::LabelError*>(&e)) {
        return FailureCause::LabelRefused;
    }
    if (const auto* open = dynamic_cast<const PortOpenError*>(&e)) {
        switch (open->reason()) {
        case PortOpenError::Reason::NotFound:
            return FailureCause::NoPortFound;
        case PortOpenError::Reason::InUse:
            return FailureCause::PortInUse;
        case PortOpenError::Reason::Other:
            return FailureCause::Other;
        }
    }
    if (dynamic_cast<const ComponentMissingError*>(&e)) {
        return FailureCause::ComponentMissing;
    }
    if (dynamic_cast<const UnansweredRequestError*>(&e)) {
        return FailureCause::NoAnswer;
    }
    if (dynamic_cast<const OSError*>(&e)) {
        return FailureCause::ConnectionLost;
    }
    if (dynamic_cast<const PrinterError*>(&e)) {
        return FailureCause::PrinterRefused;
    }
    if (dynamic_cast<const NotSupportedError*>(&e)) {
        return FailureCause::NotUnderstood;
    }
    if (dynamic_cast<const MalformedFrameError*>(&e)) {
        return FailureCause::Garbled;
    }
    if (dynamic_cast<const PrintNotFinishedError*>(&e)) {
        return FailureCause::NotFinished;
    }
    return FailureCause::Other;
}

QString plain_words(FailureCause cause, const QString& refusal) {
    switch (cause) {
    case FailureCause::LabelRefused:
        return refusal;
    case FailureCause::LabelNotMade:
        return QStringLiteral("The label could not be made: check the tape size in Settings.");
    case FailureCause::ComponentMissing:
        return QStringLiteral("Part of Tagwright is missing from this computer: reinstall "
                              "Tagwright.");
    case FailureCause::NoPortFound:
        return QStringLiteral("No printer port found: plug the printer in and try again.");
    case FailureCause::PortInUse:
        return QStringLiteral("The printer's port is in use by another program: close that "
                              "program and try again.");
    case FailureCause::NoAnswer:
        return QStringLiteral(
            "The printer did not answer. Is it switched on, and is the USB cable in?");
    case FailureCause::ConnectionLost:
        return QStringLiteral("The connection to the printer broke off. Check the USB cable, "
                              "then try again.");
    case FailureCause::PrinterRefused:
        return QStringLiteral("The printer refused the label. Check that the lid is closed and "
                              "labels are loaded.");
    case FailureCause::NotUnderstood:
        return QStringLiteral("The printer did not understand the request. Is it a NIIMBOT B1?");
    case FailureCause::Garbled:
        return QStringLiteral("The printer's answer was garbled. Switch the printer off and on, "
                              "then try again.");
    case FailureCause::NotFinished:
        return QStringLiteral("The printer did not finish the label. Check the labels, then try "
                              "again.");
    case FailureCause::Other:
        break;
    }
    return QStringLiteral("The label could not be printed.");
}

namespace {

// How far an attempt on a port got: the cause of the attempt that got furthest says most.
int reach(FailureCause cause) {
    switch (cause) {
    case FailureCause::NoPortFound:
        return 0;
    case FailureCause::PortInUse:
    case FailureCause::Other:
        return 1;
    case FailureCause::NoAnswer:
        return 2;
    default:
        return 3;
    }
}

} // namespace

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
                           int wake_after_idle_s, const PrintProgress& progress) {
    PrintOutcome outcome;
    bool rendered = false;
    try {
        const RequestLabel made = render_request_label(request, settings, *platform.clock, true);
        const LabelBitmap& bitmap = made.bitmap;
        rendered = true;
        // A label that would print without its patient whole never reaches a port.
        label::check_label_holds_patient(made.layout, bitmap.height, made.tape_width,
                                         made.tape_height);
        const QStringList ports = printer::resolve_printer_ports(
            *platform.serial_ports, port_setting(settings, "com_port"),
            port_setting(settings, "last_good_port"));
        const bool wake = platform.clock->now_seconds() - last_print_ts > wake_after_idle_s;

        QString printed_on;
        std::exception_ptr last_failure;
        bool stopped_part_way = false;
        for (const QString& port : ports) {
            int printed_here = 0;
            printer::LabelProgress on_port = progress;
            on_port.printed = [&](int copy) {
                printed_here = copy;
                if (progress.printed) {
                    progress.printed(copy);
                }
            };
            try {
                printer::print_to_niimbot(bitmap, port, wake, request.copies, on_port);
                printed_on = port;
                outcome.labels_printed = printed_here;
                break;
            } catch (const std::exception& e) {
                last_failure = std::current_exception();
                diag::line(QStringLiteral("[Print] ") + port + QStringLiteral(" failed: ") +
                           error_text(e));
                outcome.port_trace.append(QStringLiteral("  on port ") + port +
                                          QStringLiteral(": ") + error_text(e));
                const FailureCause cause = failure_cause(e);
                if (outcome.port_trace.size() == 1 || reach(cause) >= reach(outcome.cause)) {
                    outcome.cause = cause;
                }
                if (printed_here > 0) {
                    // Labels came out here: another port would print them again.
                    printed_on = port;
                    outcome.labels_printed = printed_here;
                    outcome.cause = cause;
                    stopped_part_way = true;
                    break;
                }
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
        outcome.port = printed_on;
        if (stopped_part_way) {
            std::rethrow_exception(last_failure);
        }
        diag::line(QStringLiteral("[Print] OK on ") + printed_on);
    } catch (const label::LabelError& e) {
        outcome.short_error = error_text(e);
        outcome.cause = FailureCause::LabelRefused;
        outcome.refusal = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        outcome.short_error = error_text(e);
        if (!rendered) {
            outcome.cause = failure_cause(e) == FailureCause::ComponentMissing
                                ? FailureCause::ComponentMissing
                                : FailureCause::LabelNotMade;
        }
    } catch (...) {
        outcome.short_error = current_error_text();
    }
    return outcome;
}

} // namespace tw
