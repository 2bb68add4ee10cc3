#pragma once

#include "capture/capture_chain.h"
#include "platform/platform.h"
#include "shell/label_preview.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tw {

// The quick-label popup a hotkey capture ends in: the captured name and date of birth in
// editable fields, a notes field, Print and Cancel. A QuickDOBPopup is a handle on its window;
// the window keeps a copy of its own for its buttons and keys and is deleted when it closes.
// Once the window is gone every member does nothing.
class QuickDOBPopup {
public:
    // What Print hands on: name, date of birth and notes, each without surrounding blanks, and
    // the number of copies.
    using PrintAction = std::function<void(const QString& name, const QString& dob,
                                           const QString& notes, int copies)>;

    // Builds and shows the popup over `parent` with `name` (may be empty) and the captured
    // window `title`; returns at once, the popup lives on in the event loop.
    QuickDOBPopup(QWidget* parent, const QString& name, const QString& title, PrintAction on_print,
                  std::shared_ptr<platform::Dialogs> dialogs);

    // Puts a date of birth into the date field; the focus stays where it is.
    void set_dob(const QString& dob);
    // What a Print must pass before the popup closes to print, shared by every handle on
    // this popup. Either may be empty.
    struct PrintChecks {
        // True while another print runs: the popup stays open, says so and waits.
        std::function<bool()> printer_busy;
        // Asked with the date of birth; false when the user chose not to print it.
        std::function<bool(const QString& dob)> confirm_dob;
        // Given, while the printer is busy, what prints this popup's request once it is free:
        // it closes the popup and prints, or gives false when the popup closed meanwhile.
        std::function<void(std::function<bool()> print_when_free)> wait_for_printer;
    };
    void set_print_checks(PrintChecks checks);

    // Shows the label as it will print beside the fields, following them as they change; the
    // popup widens to make room and is centred again.
    void show_preview(PreviewRenderer render);
    // Shows where the captured name and date came from (a line under each field, "typed" once
    // the user edits it), a value read by OCR on a pale amber field until edited, the conflict
    // and every notice of the capture in the red line, Best Practice's record when it is
    // offered rather than filled in, a date whose two-digit year is in doubt, and the capture
    // time `at` (hh:mm:ss) in the header.
    void show_capture(const capture::CaptureResult& found, const QString& at);
    // A newer capture is open: a red banner says so, and Enter no longer prints here (Print
    // still does, Esc still closes).
    void mark_older();
    bool is_older() const;
    bool is_open() const { return !win.isNull(); }

    // The line under a field for a value from `source` ("typed" for an edited one).
    static QString source_line(capture::Source source, const QString& window_title);
    // The conflict line: "Best Practice has Kate Example open; the window in front shows Noah
    // Tester. Check the patient."
    static QString conflict_line(const capture::NameConflict& conflict);
    // The red line's text: the conflict line, then each notice, one a line; empty for none.
    static QString alert_text(const capture::CaptureResult& found);
    // Puts Best Practice's offered name into the name field and empties the date field, whose
    // date (if any) came with another name.
    void use_offered_name(const QString& name);
    // The print action: checks the fields, then closes the popup and calls on_print.
    void _do_print();
    // Closes the popup without printing.
    void close();

    // The captured title as the popup shows it: the first 80 characters, or "(empty title)".
    static QString shown_title(const QString& title);

    PrintAction on_print;
    QPointer<QWidget> win;
    QPointer<QLineEdit> name_var;
    QPointer<QLineEdit> dob_var;
    QPointer<QLineEdit> notes_var;
    QPointer<QWidget> preview_area; // beside the body, empty until show_preview
    QPointer<LabelPreview> preview;
    QPointer<QLabel> busy_line; // shown when a Print finds the printer busy

    static const QString BUSY_TEXT;
    QPointer<QLabel> name_from_label;
    QPointer<QLabel> dob_from_label;
    QPointer<QLabel> conflict_label;
    QPointer<QPushButton> offer_button; // "Use <name>, open in Best Practice"; hidden if none
    QPointer<QLabel> dob_year_warning;  // under the date field, for a two-digit year in doubt
    QPointer<QLabel> older_label;
    QPointer<QLabel> captured_at_label;
    QPointer<QSpinBox> copies_var;

private:
    std::shared_ptr<platform::Dialogs> dialogs_;
    std::shared_ptr<PrintChecks> checks_ = std::make_shared<PrintChecks>();
};

} // namespace tw
