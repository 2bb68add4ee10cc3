#pragma once

#include "capture/capture_chain.h"
#include "platform/platform.h"
#include "shell/label_preview.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tw {

// The quick-label popup a hotkey capture ends in: the captured name and date of birth in
// editable fields, a notes field, Print and Cancel. It is a window of its own over `parent`,
// owned by it, and deletes itself when it closes; whoever opened it keeps a QPointer at most.
// The fields and buttons the main window also has are named "quick_..." (quick_name, quick_dob,
// quick_notes, quick_copies, quick_print, quick_cancel): the popup is a child of the main
// window, so a search from there finds both.
class QuickDOBPopup : public QWidget {
    Q_OBJECT

public:
    // What a Print must pass before the popup closes to print. Either may be empty.
    struct PrintChecks {
        // True while another print runs: the popup stays open, says so and waits.
        std::function<bool()> printer_busy;
        // Asked with the date of birth; false when the user chose not to print it.
        std::function<bool(const QString& dob)> confirm_dob;
        // Given, while the printer is busy, what prints this popup's request once it is free:
        // it closes the popup and prints, or gives false when the popup closed meanwhile.
        std::function<void(std::function<bool()> print_when_free)> wait_for_printer;
    };

    static const QString BUSY_TEXT;

    // Builds and shows the popup over `parent` with `name` (may be empty) and the captured
    // window `title`; returns at once, the popup lives on in the event loop.
    QuickDOBPopup(QWidget* parent, const QString& name, const QString& title,
                  std::shared_ptr<platform::Dialogs> dialogs);

    // Puts a date of birth into the date field; the focus stays where it is.
    void set_dob(const QString& dob);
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
    bool is_older() const { return older_; }

    // The line under a field for a value from `source` ("typed" for an edited one).
    static QString source_line(capture::Source source, const QString& window_title);
    // The conflict line: "Best Practice has Kate Example open; the window in front shows Noah
    // Tester. Check the patient."
    static QString conflict_line(const capture::NameConflict& conflict);
    // The red line's text: the conflict line, then each notice, one a line; empty for none.
    static QString alert_text(const capture::CaptureResult& found);
    // The captured title as the popup shows it: the first 80 characters, or "(empty title)".
    static QString shown_title(const QString& title);

public slots:
    // Checks the fields, then closes the popup and asks for the print (print_requested).
    void print();

signals:
    // Name, date of birth and notes, each without surrounding blanks, and the number of
    // copies. Emitted once the popup has closed.
    void print_requested(const QString& name, const QString& dob, const QString& notes, int copies);

protected:
    // Esc anywhere in the popup closes it, with or without a modifier held: keys the fields
    // and buttons leave unhandled come up to the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts Best Practice's offered name into the name field and empties the date field, whose
    // date (if any) came with another name.
    void use_offered_name();
    // Enter in a field: prints, unless a newer capture is open.
    void print_on_enter();
    // The popup's request, frozen while it waits for the printer: false when the popup is
    // no longer open (the user withdrew it).
    bool print_now(const QString& name, const QString& dob, const QString& notes, int copies);
    void centre_on_screen();
    // What a screen reader says about each field beyond its name: the line under it and the
    // red line.
    void update_descriptions();

    std::shared_ptr<platform::Dialogs> dialogs_;
    PrintChecks checks_;
    bool older_ = false;
    QString captured_at_;
    QString offered_name_;

    QLineEdit* name_edit_;
    QLineEdit* dob_edit_;
    QLineEdit* notes_edit_;
    QSpinBox* copies_spin_;
    QPushButton* print_button_;
    QPushButton* cancel_button_;
    QPushButton* offer_button_; // "Use <name>, open in Best Practice"; hidden if none
    QLabel* name_from_label_;
    QLabel* dob_from_label_;
    QLabel* alert_label_;      // the red line: the conflict and the capture's notices
    QLabel* dob_year_warning_; // under the date field, for a two-digit year in doubt
    QLabel* older_label_;
    QLabel* captured_at_label_;
    QLabel* busy_label_;    // shown when a Print finds the printer busy
    QWidget* preview_area_; // beside the body, empty until show_preview
    LabelPreview* preview_ = nullptr;
};

} // namespace tw
