#pragma once

// The print job without its window: one label from the request to the printer, and the
// outcome for App to show. A capture chain unit of the same kind hands App its patient.

#include "common/label_bitmap.h"
#include "label/label_layout.h"
#include "platform/platform.h"
#include "printer/printer_link.h"
#include "storage/settings.h"

#include <QString>
#include <QStringList>

#include <exception>

namespace tw {

inline constexpr int MAX_COPIES = 10;

struct PrintRequest {
    QString name;
    QString dob;
    QString source; // "manual", "test" or "hotkey"
    QString notes;
    int copies = 1; // 1 to MAX_COPIES
};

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

// The cause of one failure, from its kind.
FailureCause failure_cause(const std::exception& e);

// The sentence a nurse can act on. A refused label's sentence is its refusal, `refusal`.
QString plain_words(FailureCause cause, const QString& refusal = QString());

struct PrintOutcome {
    QString port;           // the port the labels were printed on; null when none printed
    int labels_printed = 0; // labels finished, on `port`
    QString short_error;    // the failure as "Kind: message"; null when every copy printed
    FailureCause cause = FailureCause::Other; // of the failure; with several ports, the one
                                              // that got furthest
    QStringList port_trace;                   // one line per port that failed, in the order tried
    QString refusal; // why the label was refused before any port opened (LabelRefused)

    bool printed() const { return short_error.isNull(); }
};

// What run_print_job tells its caller while it works: the copy about to go out, each label
// finished, and every heartbeat the printer answered.
using PrintProgress = printer::LabelProgress;

// The label of a request as the print job renders it.
struct RequestLabel {
    LabelBitmap bitmap;
    label::LabelLayout layout;
    int tape_width = 0; // the tape settings it was rendered for, in millimetres
    int tape_height = 0;
};

// Renders the label of `request`: the tape and clinic name settings, the time stamp from the
// clock's local time now. `keep_picture` also replaces last_label.png. Throws as the
// rendering does (a tape setting that is not a whole number, the imaging component missing).
RequestLabel render_request_label(const PrintRequest& request, const Settings& settings,
                                  platform::Clock& clock, bool keep_picture);

// Renders the label, tries the ports in turn (waking the printer first when the last
// success is more than `wake_after_idle_s` seconds before the platform clock's now) until
// one takes the first copy, prints every copy there and remembers the port in the settings
// file and sets `last_print_ts` once a label has printed. A failure after a label printed
// stops the job on that port: no other port is tried, so no copy is printed twice. Never
// throws: every failure ends in the outcome.
PrintOutcome run_print_job(const PrintRequest& request, Settings& settings,
                           platform::Platform& platform, double& last_print_ts,
                           int wake_after_idle_s, const PrintProgress& progress = {});

// A port setting as text: a missing or null value is empty (automatic choice); a value of
// another kind, possible only by editing the file by hand, is taken as its JSON text.
QString port_setting(const Settings& settings, const char* key);

// A tape size setting as a whole number: numbers are cut towards zero, texts must hold a
// whole decimal number; anything else throws ValueError.
int tape_setting(const Settings& settings, const char* key, int fallback);

} // namespace tw
