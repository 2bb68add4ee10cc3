/*
 * Chooses the serial ports worth trying and prints labels on one of them. resolve_printer_ports
 * takes a fixed setting or the ranking built from _score_port; print_to_niimbot then works on a
 * single port, so going on to the next candidate is up to its caller. A print opens the port,
 * optionally wakes the printer, sends the copies one by one and finally reads the printer's state.
 * Progress and cancelling pass through the LabelProgress callbacks, each tested before it is
 * called because it may be empty.
 */
#include "printer/printer_link.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/startup.h"
#include "printer/printer_state.h"
#include "thermlink/thermlink.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tw::printer {

namespace {

// The port's description, manufacturer and product, those present joined by one blank, in
// lower case.
QString port_text(const platform::SerialPortRecord& port) {
    QStringList parts;
    for (const auto& part : {port.description, port.manufacturer, port.product}) {
        if (part && !part->isEmpty()) {
            parts.append(*part);
        }
    }
    return parts.join(QLatin1Char(' ')).toLower();
}

} // namespace

QList<ComPort> list_com_ports(platform::SerialPorts& ports) {
    QList<ComPort> out;
    if (!SERIAL_AVAILABLE) {
        return out;
    }
    for (const platform::SerialPortRecord& p : ports.list_ports()) {
        out.append({p.device, p.description.value_or(QString())});
    }
    return out;
}

// The first rule that matches decides, from strongest to weakest, and scores do not add up. A port
// described as "USB-SERIAL CH340" with vendor id 0x1A86 scores 60; without a vendor id the same
// text scores 55.
int _score_port(const platform::SerialPortRecord& port) {
    const QString text = port_text(port);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    // "b1" has to be a whole word, since two characters turn up inside other names: "b1 printer"
    // matches, "cab12" does not.
    if (text.contains(QLatin1String("niimbot")) || words.contains(QLatin1String("b1")) ||
        text.contains(QLatin1String("niim"))) {
        return 100;
    }
    if (port.vid && _NIIMBOT_LIKELY_VIDS.contains(*port.vid)) {
        return 60;
    }
    if (text.contains(QLatin1String("ch340")) || text.contains(QLatin1String("ch341"))) {
        return 55;
    }
    if (text.contains(QLatin1String("usb-serial")) || text.contains(QLatin1String("usb serial")) ||
        text.contains(QLatin1String("uart"))) {
        return 40;
    }
    // Another vendor id still marks a USB device, so the port stays in the ranking at its end.
    // With 0 it would be dropped.
    if (port.vid) {
        return 10;
    }
    return 0;
}

QList<RankedPort> rank_niimbot_ports(platform::SerialPorts& ports) {
    QList<RankedPort> ranked;
    if (!SERIAL_AVAILABLE) {
        return ranked;
    }
    for (const platform::SerialPortRecord& p : ports.list_ports()) {
        const int score = _score_port(p);
        if (score > 0) {
            ranked.append({score, p.device, p.description.value_or(QString())});
        }
    }
    // The name breaks ties, so the result does not hang on enumeration order: COM3 at 60, COM10 at
    // 60 and COM7 at 100 become COM7, COM10, COM3.
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedPort& a, const RankedPort& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return a.device < b.device; // plain character order: COM10 before COM3
    });
    return ranked;
}

QStringList resolve_printer_ports(platform::SerialPorts& ports,
                                  const std::optional<QString>& com_port,
                                  const std::optional<QString>& last_good) {
    if (com_port && !com_port->isEmpty()) {
        // A named port is not checked against the ports present, so one that is missing shows up
        // only when it is opened.
        const QString setting = com_port->trimmed();
        if (setting.toLower() != QLatin1String("auto")) {
            return {setting};
        }
    }
    QStringList devices;
    for (const RankedPort& r : rank_niimbot_ports(ports)) {
        devices.append(r.device);
    }
    // The last good port counts only while it is still in the ranking. Removing it before putting
    // it in front keeps it from being tried twice: COM7, COM10, COM3 with COM3 last good become
    // COM3, COM7, COM10.
    if (last_good && !last_good->isEmpty() && devices.contains(*last_good)) {
        devices.removeAll(*last_good);
        devices.prepend(*last_good);
    }
    // Also reached when SERIAL_AVAILABLE is false, as the ranking is empty then.
    if (devices.isEmpty()) {
        devices = FALLBACK_PORTS;
    }
    return devices;
}

std::optional<thermlink::HeartbeatRecord> _wake_niimbot(thermlink::PrinterClient& client) {
    // The serial number itself is not used; the request is sent only to rouse the printer, so its
    // failure is ignored. PrintCancelled needs its own handler first, or the catch-all would
    // swallow the user's cancel.
    try {
        client.get_info(thermlink::InfoEnum::DEVICESERIAL);
    } catch (const PrintCancelled&) {
        throw;
    } catch (...) {
    }
    std::optional<thermlink::HeartbeatRecord> beat;
    try {
        beat = client.heartbeat();
    } catch (const PrintCancelled&) {
        throw;
    } catch (...) {
        // Drops what is left of a failed reply, so that the next request does not take it for its
        // own answer.
        client.discard_received();
    }
    client.pause(std::chrono::milliseconds(300));
    return beat;
}

namespace {

void stop_if_cancelled(const LabelProgress& progress) {
    if (progress.cancelled && progress.cancelled()) {
        throw PrintCancelled();
    }
}

// The printer's state, told to the caller when the printer answered; a reply that was not a
// frame is dropped with its bytes.
std::optional<thermlink::HeartbeatRecord> read_state(thermlink::PrinterClient& client,
                                                     const LabelProgress& progress) {
    std::optional<thermlink::HeartbeatRecord> beat;
    // Every failure of the heartbeat is swallowed, because the state is only extra information
    // here: a throw would replace the refusal being reported, or make a finished print look
    // failed.
    try {
        beat = client.heartbeat();
    } catch (...) {
        client.discard_received();
    }
    if (beat && progress.heartbeat) {
        progress.heartbeat(*beat);
    }
    return beat;
}

// One label. An error frame says only that the printer refused: its state, read at once on
// the port still open, says why, and the failure carries that reason.
void print_one_label(thermlink::PrinterClient& client, const LabelBitmap& bitmap,
                     const LabelProgress& progress) {
    try {
        client.print_image(bitmap, 3);
    } catch (const thermlink::PrinterError& refused) {
        // Read before throwing, since the exception leaves print_to_niimbot and closes the port on
        // its way.
        const QString reason = refusal_reason(read_state(client, progress));
        const QString what = refused.request() ? thermlink::request_name(*refused.request())
                                               : QStringLiteral("the request");
        // Keeps the type and the request, so failure_cause still sees a refusal; only the message
        // gains the reason, as in "the printer refused the request: lid open".
        throw thermlink::PrinterError(refused.request(), QStringLiteral("the printer refused ") +
                                                             what + QStringLiteral(": ") + reason);
    }
}

} // namespace

void print_to_niimbot(const LabelBitmap& bitmap, const QString& port, bool wake_first, int copies,
                      const LabelProgress& progress) {
    if (!THERMLINK_AVAILABLE) {
        throw ComponentMissingError(
            QStringLiteral("thermlink not loaded.\nReason: ") + THERMLINK_ERROR +
            QStringLiteral("\n\nReinstall Tagwright to restore its printer support."));
    }
    if (!SERIAL_AVAILABLE) {
        throw ComponentMissingError(QStringLiteral(
            "The serial-port component (Qt Serial Port) is not installed.\n"
            "Reinstall Tagwright, or on Linux install the package libqt6serialport6."));
    }
    stop_if_cancelled(progress);
    // The client works through the transport, so the transport is declared first and destroyed
    // last.
    thermlink::SerialTransport transport(port);
    thermlink::PrinterClient client(transport);
    if (wake_first) {
        diag::line("[Print] First print this session - waking printer first");
        if (progress.cancelled) {
            // The wake-up's waits are where a cancel lands before anything prints.
            client.set_pause_function([&progress](std::chrono::milliseconds ms) {
                constexpr auto SLICE = std::chrono::milliseconds(20);
                // Sleeping in short slices lets a cancel take effect within about 20 ms instead of
                // after the whole pause. A pause of 50 ms is slept as 20, 20 and 10, with a check
                // before each.
                for (auto left = ms; left.count() > 0; left -= SLICE) {
                    stop_if_cancelled(progress);
                    std::this_thread::sleep_for(std::min(left, SLICE));
                }
            });
        }
        const auto beat = _wake_niimbot(client);
        // Taken off before the first label, so that a cancel cannot throw from a pause part-way
        // through one.
        client.set_pause_function({});
        if (beat && progress.heartbeat) {
            progress.heartbeat(*beat);
        }
    }
    // A failure ends the loop at once: if copy 3 of 5 fails, `starting` has been told 1, 2 and 3,
    // but `printed` only 1 and 2.
    for (int copy = 1; copy <= copies; ++copy) {
        stop_if_cancelled(progress);
        if (progress.starting) {
            progress.starting(copy);
        }
        print_one_label(client, bitmap, progress);
        if (progress.printed) {
            progress.printed(copy);
        }
    }
    if (progress.all_printed) {
        progress.all_printed();
    }
    // The state after the last label (the paper may have run out with it), read once the
    // success is reported. Between copies nothing is read: a copy the printer refuses reads
    // the state itself and says why.
    read_state(client, progress);
}

} // namespace tw::printer
