/*
 * Sorts a caught exception into a FailureCause by its dynamic type, then answers two questions
 * about that cause: whether the printer may be involved, and which sentence to show. The cause is
 * the only thing passed between these steps, so protocol error types are not needed past
 * failure_cause. LabelNotMade and LabelRefused are never results of that sorting; a caller that
 * knows of them passes them in itself.
 */
#include "printer/print_failure.h"

#include "common/errors.h"
#include "thermlink/errors.h"

namespace tw::printer {

// The tests run in order and the first match wins. A pointer dynamic_cast gives null for another
// type, so a mismatch simply moves on to the next test.
FailureCause failure_cause(const std::exception& e) {
    using namespace thermlink;
    // Must stay ahead of the OSError test: print_to_niimbot reports a port that cannot be opened
    // as an OSError, and tested later it would be called a lost connection.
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
    // The error print_one_label throws again with a reason in its message is still a PrinterError,
    // so it lands here too.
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

// Other counts as involving the printer, because an unknown cause does not rule it out. Every
// cause is listed and there is no default, which lets a compiler warn when a new one is added.
bool involves_printer(FailureCause cause) {
    switch (cause) {
    case FailureCause::LabelNotMade:
    case FailureCause::LabelRefused:
    case FailureCause::ComponentMissing:
        return false;
    case FailureCause::Other:
    case FailureCause::NoPortFound:
    case FailureCause::PortInUse:
    case FailureCause::NoAnswer:
    case FailureCause::ConnectionLost:
    case FailureCause::PrinterRefused:
    case FailureCause::NotUnderstood:
    case FailureCause::Garbled:
    case FailureCause::NotFinished:
        break;
    }
    return true;
}

// `refusal` is used for LabelRefused alone and returned unchanged, so leaving it out there gives
// an empty sentence. Other leaves the switch for the general sentence at the end.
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

} // namespace tw::printer
