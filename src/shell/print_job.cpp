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

// A key stored as null has to read like a missing one, so it is caught before setting_text sees
// it. In settle_print_job the empty text differs from a real port name, so the first port that
// prints is saved.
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
        // JSON integers may be unsigned and wider than int64. Clamping first keeps a huge value
        // huge: 18446744073709551615 would wrap to -1 and pass the range test below, while clamped
        // to INT64_MAX it fails the test and ends in the throw.
        const auto n =
            value.is_number_unsigned()
                ? std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
                : value.get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            return int(n);
        }
    } else if (value.is_number_float()) {
        // The range is tested on the double, since converting one outside int's range is undefined
        // behaviour. 50.9 gives 50; NaN fails both comparisons and ends in the throw.
        const double t = std::trunc(value.get<double>());
        if (t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max()) {
            return int(t);
        }
    } else if (value.is_string()) {
        // The text " +50 " gives 50, while "50.5" and "50 mm" do not match. Digits too many for an
        // int match but leave `ok` false, so they throw as well.
        static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
        const auto m = whole.match(QString::fromStdString(value.get<std::string>()));
        bool ok = false;
        const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (ok) {
            return n;
        }
    }
    // Also reached by null, true, false, lists and numbers outside int's range: only a missing key
    // takes the fallback.
    throw ValueError(QStringLiteral("the %1 setting is not a whole number: %2")
                         .arg(QString::fromLatin1(key), QString::fromStdString(value.dump())));
}

namespace {

// How far an attempt on a port got: the cause of the attempt that got furthest says most.
int reach(FailureCause cause) {
    // Only the order of the ranks matters, for the comparison in send_print_job. A cause without
    // its own case ranks highest.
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

std::optional<PreparedJob> prepare_print_job(const PrintRequest& request, const Settings& settings,
                                             platform::Platform& platform, double last_print_ts,
                                             int wake_after_idle_s, PrintOutcome& failure) {
    bool rendered = false;
    try {
        RequestLabel made = render_request_label(request, settings, *platform.clock, true);
        rendered = true;
        // A label that would print without its patient whole never reaches a port.
        label::check_label_holds_patient(made.layout, made.bitmap.height, made.tape_width,
                                         made.tape_height);
        PreparedJob job;
        job.bitmap = std::move(made.bitmap);
        job.ports = printer::resolve_printer_ports(*platform.serial_ports,
                                                   port_setting(settings, "com_port"),
                                                   port_setting(settings, "last_good_port"));
        // Strictly more: with a limit of 1800, a success 1800 seconds ago does not wake the
        // printer and one 1801 seconds ago does. Before the first success the time is 0, so the
        // difference from the wall clock is huge and the printer is woken.
        job.wake = platform.clock->now_seconds() - last_print_ts > wake_after_idle_s;
        job.copies = request.copies;
        return job;
    } catch (const label::LabelError& e) {
        failure.short_error = error_text(e);
        failure.cause = FailureCause::LabelRefused;
        failure.refusal = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure.short_error = error_text(e);
        // Before the label exists, a bad tape setting or a rendering error counts as LabelNotMade;
        // only a missing component keeps its own cause. Afterwards, as when the ports are looked
        // up, the exception's own cause stands.
        if (!rendered) {
            failure.cause = failure_cause(e) == FailureCause::ComponentMissing
                                ? FailureCause::ComponentMissing
                                : FailureCause::LabelNotMade;
        } else {
            failure.cause = failure_cause(e);
        }
    } catch (...) {
        // The exception's type is unknown here, so the cause stays as the caller passed it in.
        failure.short_error = current_error_text();
    }
    return std::nullopt;
}

PrintOutcome send_print_job(const PreparedJob& job, const PrintProgress& progress) {
    PrintOutcome outcome;
    std::exception_ptr last_failure;
    for (const QString& port : job.ports) {
        // Counted anew for each port. A value above 0 means labels came out here, so copy numbers
        // must start at 1.
        int printed_here = 0;
        printer::LabelProgress on_port = progress;
        on_port.printed = [&](int copy) {
            printed_here = copy;
            if (progress.printed) {
                progress.printed(copy);
            }
        };
        try {
            printer::print_to_niimbot(job.bitmap, port, job.wake, job.copies, on_port);
            // A null short_error is what printed() takes for success. port_trace keeps the lines
            // of the ports that failed earlier.
            outcome.short_error = QString(); // an earlier port's failure is behind us
            outcome.cause = FailureCause::Other;
            outcome.port = port;
            outcome.labels_printed = printed_here;
            diag::line(QStringLiteral("[Print] OK on ") + port);
            return outcome;
        } catch (const printer::PrintCancelled&) {
            outcome.cancelled = true;
            outcome.short_error = CANCELLED_TEXT;
            // With no label out, the port stays null and settle_print_job does nothing.
            if (printed_here > 0) {
                outcome.port = port;
                outcome.labels_printed = printed_here;
            }
            diag::line(QStringLiteral("[Print] Cancelled by user after %1 of %2")
                           .arg(printed_here)
                           .arg(job.copies));
            return outcome;
        } catch (const std::exception& e) {
            last_failure = std::current_exception();
            diag::line(QStringLiteral("[Print] ") + port + QStringLiteral(" failed: ") +
                       error_text(e));
            outcome.port_trace.append(QStringLiteral("  on port ") + port + QStringLiteral(": ") +
                                      error_text(e));
            const FailureCause cause = failure_cause(e);
            // The first failure sets the cause whatever its rank, because the default Other ranks
            // 1 and would beat NoPortFound with 0. After that a lower rank changes nothing:
            // NoAnswer (2) followed by PortInUse (1) stays NoAnswer. On a tie the later port wins.
            if (outcome.port_trace.size() == 1 || reach(cause) >= reach(outcome.cause)) {
                outcome.cause = cause;
            }
            outcome.short_error = error_text(e);
            if (printed_here > 0) {
                // Labels came out here: another port would print them again.
                outcome.port = port;
                outcome.labels_printed = printed_here;
                outcome.cause = cause;
                return outcome;
            }
        } catch (...) {
            outcome.short_error = current_error_text();
            return outcome;
        }
    }
    // Only an empty port list gets here without a text; left null, it would read as success.
    if (outcome.short_error.isNull()) {
        outcome.short_error = QStringLiteral("Error: no port to try");
    }
    return outcome;
}

void settle_print_job(const PrintOutcome& outcome, Settings& settings, platform::Clock& clock,
                      double& last_print_ts) {
    if (outcome.port.isNull()) {
        return;
    }
    if (port_setting(settings, "last_good_port") != outcome.port) {
        settings["last_good_port"] = outcome.port.toStdString();
        save_settings(settings);
    }
    // Also reached when a job failed or was cancelled after a label: the idle time counts from
    // then too.
    last_print_ts = clock.now_seconds();
}

} // namespace tw
