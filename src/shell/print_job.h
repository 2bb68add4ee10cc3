#pragma once

// The print job without its window: one label from the request to the printer, and the
// outcome for App to show. A capture chain unit of the same kind hands App its patient.

#include "common/label_bitmap.h"
#include "label/label_layout.h"
#include "platform/platform.h"
#include "storage/settings.h"

#include <QString>
#include <QStringList>

namespace tw {

struct PrintRequest {
    QString name;
    QString dob;
    QString source; // "manual", "test" or "hotkey"
    QString notes;
};

struct PrintOutcome {
    QString port;           // the port the label was printed on; null when it failed
    QString short_error;    // the failure as "Kind: message"; null when it printed
    QStringList port_trace; // one line per port that failed, in the order tried

    bool printed() const { return !port.isNull(); }
};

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
// success is more than `wake_after_idle_s` seconds before the platform clock's now) and,
// on success, remembers the port in the settings file and sets `last_print_ts`. Never throws:
// every failure ends in the outcome.
PrintOutcome run_print_job(const PrintRequest& request, Settings& settings,
                           platform::Platform& platform, double& last_print_ts,
                           int wake_after_idle_s);

// A port setting as text: a missing or null value is empty (automatic choice); a value of
// another kind, possible only by editing the file by hand, is taken as its JSON text.
QString port_setting(const Settings& settings, const char* key);

// A tape size setting as a whole number: numbers are cut towards zero, texts must hold a
// whole decimal number; anything else throws ValueError.
int tape_setting(const Settings& settings, const char* key, int fallback);

} // namespace tw
