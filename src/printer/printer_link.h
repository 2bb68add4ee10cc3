#pragma once

// The application side of the printer link: which serial ports to try, the wake-up probes,
// and the call that prints one label on one port.

#include "common/errors.h"
#include "common/label_bitmap.h"
#include "platform/platform.h"

#include "thermlink/printer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw::printer {

// USB vendor ids of common USB-serial bridge chips.
inline const QList<int> _NIIMBOT_LIKELY_VIDS = {0x0403, 0x1A86, 0x10C4};

// The ports tried when nothing better is known.
inline const QStringList FALLBACK_PORTS = {QStringLiteral("COM3"), QStringLiteral("COM4"),
                                           QStringLiteral("COM5"), QStringLiteral("COM6")};

struct ComPort {
    QString device;
    QString description; // empty when the library has none
    friend bool operator==(const ComPort&, const ComPort&) = default;
};

struct RankedPort {
    int score = 0;
    QString device;
    QString description; // empty when the library has none
    friend bool operator==(const RankedPort&, const RankedPort&) = default;
};

// Every serial port, in enumeration order; empty when SERIAL_AVAILABLE is false.
QList<ComPort> list_com_ports(platform::SerialPorts& ports);

// How likely the port is to be the printer: 100, 60, 55, 40, 10 or 0.
int _score_port(const platform::SerialPortRecord& port);

// The ports that may be the printer, best first (score, then device name); ports scoring 0
// are left out. Empty when SERIAL_AVAILABLE is false.
QList<RankedPort> rank_niimbot_ports(platform::SerialPorts& ports);

// The ports one print tries, in order; never empty. A port setting other than "auto" (any
// case, blanks ignored) or empty names the one port; otherwise the ranking, with the last
// good port moved to the front.
QStringList resolve_printer_ports(platform::SerialPorts& ports,
                                  const std::optional<QString>& com_port,
                                  const std::optional<QString>& last_good = std::nullopt);

// Harmless status requests that wake an idle printer, then 0.3 s through the client's pause.
// Fails only with PrintCancelled, when the client's pause throws it; gives the heartbeat the
// printer answered, if it did.
std::optional<thermlink::HeartbeatRecord> _wake_niimbot(thermlink::PrinterClient& client);

// A print stopped at the user's request: before a copy began or while the printer was
// being woken, never part-way through a label.
class PrintCancelled : public Error {
public:
    PrintCancelled() : Error("PrintCancelled", QStringLiteral("Cancelled by user")) {}
};

// What print_to_niimbot tells its caller while it works, and asks it. Every member may be
// empty.
struct LabelProgress {
    std::function<void(int copy)> starting; // copy 1, 2, ... is about to be sent
    std::function<void(int copy)> printed;  // the printer has finished copy 1, 2, ...
    // Every copy has printed; called before the last heartbeat is read, so that the success
    // can be shown without waiting for it.
    std::function<void()> all_printed;
    std::function<void(const thermlink::HeartbeatRecord&)> heartbeat; // an answered heartbeat
    // Polled before each copy and during the wake-up: true stops the print there.
    std::function<bool()> cancelled;
};

// Prints `copies` labels of the bitmap on the named port (COM3, ttyUSB0, or a device path
// such as /dev/pts/3), at density 3: the whole print sequence once per copy, one after the
// other on the one open port, the wake-up probes (when asked) only before the first. After
// the last label, once all_printed has been told, a heartbeat reads the printer's state; its
// failure is ignored (a garbled reply is dropped with its bytes). The port is open only
// during the call. Throws when a label was not
// printed, after the ones that were: PrintCancelled when `cancelled` said so,
// ComponentMissingError when the printer package or the serial-port component is missing,
// OSError when the port cannot be opened, or the protocol's failure. A refusal (an error
// frame, PrinterError) says why: a heartbeat read at once, before the port closes, gives the
// reason for its message (refusal_reason) and is told to `heartbeat` like any other.
void print_to_niimbot(const LabelBitmap& bitmap, const QString& port, bool wake_first = false,
                      int copies = 1, const LabelProgress& progress = {});

} // namespace tw::printer
