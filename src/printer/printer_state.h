#pragma once

// The printer's state as its heartbeat tells it, in words for the people at the desk.

#include "thermlink/printer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tw::printer {

// How we read the heartbeat's small numbers: a closing state other than 0 is an open lid, a
// paper state other than 0 is no paper, and the power level counts quarters of a full battery.
inline constexpr int BATTERY_FULL = 4;
inline constexpr int BATTERY_LOW = 1; // this level and below

bool lid_open(const thermlink::HeartbeatRecord& beat);
bool paper_out(const thermlink::HeartbeatRecord& beat);
bool battery_low(const thermlink::HeartbeatRecord& beat);

// Low battery, lid open or paper out.
bool needs_attention(const thermlink::HeartbeatRecord& beat);

// "Printer: battery 3/4, paper OK, lid closed - 10:42"; what the heartbeat left out is left
// out here too. `at` is the time the heartbeat was read, as the window shows it.
QString describe_printer_state(const thermlink::HeartbeatRecord& beat, const QString& at);

// Why the printer refused a request, from the state it reported right after: "lid open",
// "paper out" and "battery low", those that hold; with none of them, "busy or not ready" and
// what the state does show; "reason not given" when the state could not be read.
QString refusal_reason(const std::optional<thermlink::HeartbeatRecord>& beat);

// What a failed print says first: one sentence for an open lid, one for paper out.
QStringList printer_state_warnings(const thermlink::HeartbeatRecord& beat);

} // namespace tw::printer
