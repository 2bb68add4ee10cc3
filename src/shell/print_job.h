#pragma once

// The print job without its window: one label from the request to the printer, and the
// outcome for App to show. A capture chain unit of the same kind hands App its patient.

#include "common/label_bitmap.h"
#include "label/label_layout.h"
#include "platform/platform.h"
#include "printer/print_failure.h"
#include "printer/printer_link.h"
#include "storage/settings.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace tw {

inline constexpr int MAX_COPIES = 10;

struct PrintRequest {
    QString name;
    QString dob;
    QString source; // "manual", "test" or "hotkey"
    QString notes;
    int copies = 1; // 1 to MAX_COPIES
};

// Why a print failed, and the sentence for it, come from the printer's side.
using printer::failure_cause;
using printer::FailureCause;
using printer::plain_words;

struct PrintOutcome {
    QString port;           // the port the labels were printed on; null when none printed
    int labels_printed = 0; // labels finished, on `port`
    QString short_error;    // the failure as "Kind: message"; null when every copy printed
    FailureCause cause = FailureCause::Other; // of the failure; with several ports, the one
                                              // that got furthest
    QStringList port_trace;                   // one line per port that failed, in the order tried
    QString refusal;        // why the label was refused before any port opened (LabelRefused)
    bool cancelled = false; // the user stopped the job; short_error is CANCELLED_TEXT

    bool printed() const { return short_error.isNull(); }
};

// What the audit row of labels a cancel left unprinted says.
inline const QString CANCELLED_TEXT = QStringLiteral("Cancelled by user");

// What the job tells its caller while it works (the copy about to go out, each label
// finished, every heartbeat the printer answered) and asks it (whether to stop).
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

// A job ready for the printer: made on the GUI thread, sent from any thread, since it holds
// only values.
struct PreparedJob {
    LabelBitmap bitmap;
    QStringList ports; // in the order to try
    bool wake = false; // wake the printer before the first copy
    int copies = 1;
};

// Renders the label (replacing last_label.png), checks it shows the patient whole, lists the
// ports and decides the wake-up: the last success more than `wake_after_idle_s` seconds
// before the clock's now. A failure fills `failure` and gives nothing; never throws.
std::optional<PreparedJob> prepare_print_job(const PrintRequest& request, const Settings& settings,
                                             platform::Platform& platform, double last_print_ts,
                                             int wake_after_idle_s, PrintOutcome& failure);

// Tries the ports in turn until one takes the first copy and prints every copy there. A
// failure after a label printed stops the job on that port: no other port is tried, so no
// copy is printed twice. A cancel (progress.cancelled) stops before the next copy or port.
// Touches nothing but its arguments; never throws.
PrintOutcome send_print_job(const PreparedJob& job, const PrintProgress& progress = {});

// After labels printed on outcome.port: remembers the port in the settings file when it
// changed and sets `last_print_ts` to the clock's now. Nothing when none printed.
void settle_print_job(const PrintOutcome& outcome, Settings& settings, platform::Clock& clock,
                      double& last_print_ts);

// A port setting as text: a missing or null value is empty (automatic choice); a value of
// another kind, possible only by editing the file by hand, is taken as its JSON text.
QString port_setting(const Settings& settings, const char* key);

// A tape size setting as a whole number: numbers are cut towards zero, texts must hold a
// whole decimal number; anything else throws ValueError.
int tape_setting(const Settings& settings, const char* key, int fallback);

} // namespace tw
