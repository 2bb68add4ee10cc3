/*
 * Reads the optional numbers of a heartbeat as yes-or-no facts and builds the texts shown to
 * people from them. The three small tests hold the only thresholds, and the texts go through them,
 * so a changed reading takes effect everywhere. A value the heartbeat left out counts as no fault
 * and is not mentioned.
 */
#include "printer/printer_state.h"

namespace tw::printer {

bool lid_open(const thermlink::HeartbeatRecord& beat) {
    return beat.closingstate && *beat.closingstate != 0;
}

bool paper_out(const thermlink::HeartbeatRecord& beat) {
    return beat.paperstate && *beat.paperstate != 0;
}

// Levels 0 and 1 are low, 2 is not.
bool battery_low(const thermlink::HeartbeatRecord& beat) {
    return beat.powerlevel && *beat.powerlevel <= BATTERY_LOW;
}

bool needs_attention(const thermlink::HeartbeatRecord& beat) {
    return lid_open(beat) || paper_out(beat) || battery_low(beat);
}

namespace {

// "battery 3/4, paper OK, lid closed": what the heartbeat told, in that order.
QStringList state_words(const thermlink::HeartbeatRecord& beat) {
    QStringList parts;
    if (beat.powerlevel) {
        // Each arg fills the lowest placeholder left, so the order of the calls matters: level 1
        // gives "battery 1/4 (low)".
        parts << QStringLiteral("battery %1/%2%3")
                     .arg(*beat.powerlevel)
                     .arg(BATTERY_FULL)
                     .arg(battery_low(beat) ? QStringLiteral(" (low)") : QString());
    }
    if (beat.paperstate) {
        parts << (paper_out(beat) ? QStringLiteral("paper out") : QStringLiteral("paper OK"));
    }
    if (beat.closingstate) {
        parts << (lid_open(beat) ? QStringLiteral("lid open") : QStringLiteral("lid closed"));
    }
    return parts;
}

} // namespace

QString describe_printer_state(const thermlink::HeartbeatRecord& beat, const QString& at) {
    QStringList parts = state_words(beat);
    // The printer did answer, only without any of the three values, and the line should still say
    // so.
    if (parts.isEmpty()) {
        parts << QStringLiteral("answering");
    }
    return QStringLiteral("Printer: ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" - ") +
           at;
}

QString refusal_reason(const std::optional<thermlink::HeartbeatRecord>& beat) {
    if (!beat) {
        return QStringLiteral("reason not given");
    }
    QStringList faults;
    if (lid_open(*beat)) {
        faults << QStringLiteral("lid open");
    }
    if (paper_out(*beat)) {
        faults << QStringLiteral("paper out");
    }
    if (battery_low(*beat)) {
        faults << QStringLiteral("battery low");
    }
    // Known faults stand alone, without the rest of the state: paper state 1 with power level 1
    // gives "paper out, battery low". Level 3 with both other values 0 gives "busy or not ready
    // (battery 3/4, paper OK, lid closed)".
    if (!faults.isEmpty()) {
        return faults.join(QStringLiteral(", "));
    }
    const QStringList shown = state_words(*beat);
    return shown.isEmpty() ? QStringLiteral("busy or not ready")
                           : QStringLiteral("busy or not ready (") +
                                 shown.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// A low battery adds no sentence, so the list can be empty although needs_attention is true.
QStringList printer_state_warnings(const thermlink::HeartbeatRecord& beat) {
    QStringList out;
    if (lid_open(beat)) {
        out << QStringLiteral("The printer reports its lid open.");
    }
    if (paper_out(beat)) {
        out << QStringLiteral("The printer reports it is out of paper.");
    }
    return out;
}

} // namespace tw::printer
