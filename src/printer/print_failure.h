#pragma once

// Why a print failed, in the words the person at the printer can act on. The printer
// protocol's error kinds stop here: the shell asks for a cause, never for a kind.

#include <QString>

#include <exception>

namespace tw::printer {

// Why a print failed, as far as the person at the printer can do something about it.
enum class FailureCause {
    Other,
    LabelNotMade,     // rendering failed: the tape size, the imaging component
    LabelRefused,     // the label cannot show the patient whole: its own message says why
    ComponentMissing, // the printer package or the serial-port component
    NoPortFound,      // no port of that name
    PortInUse,        // the port is there but another program has it
    NoAnswer,         // the port opened, the printer said nothing
    ConnectionLost,   // reading or writing the open port failed
    PrinterRefused,   // an error frame
    NotUnderstood,    // a not-supported frame
    Garbled,          // a reply that was not a frame
    NotFinished,      // the printer never said the label was done
};

// The cause of one failure, from its kind. A refused label (LabelRefused) is known to the
// caller that made it, not from the kind.
FailureCause failure_cause(const std::exception& e);

// Whether the printer, its cable or its port may be at fault: false for a label that was
// never sent (not made, refused, or a part of Tagwright missing).
bool involves_printer(FailureCause cause);

// The sentence a nurse can act on. A refused label's sentence is its refusal, `refusal`.
QString plain_words(FailureCause cause, const QString& refusal = QString());

} // namespace tw::printer
