#pragma once

#include "shell/label_preview.h"

#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tw {

// "Tagwright v19.3 - Pathology Label Printer": the main window's title, by which a second start
// also finds the running program's window.
QString main_window_title();

// The root window: a header with the day's count and the printer's state, the status banner,
// the form with the label preview beside it, and the button bar with the capability strip.
// What the user asks of the program goes out as signals; the program shows its state through
// the setters below. The name field has the focus at first; Enter moves down the form, and
// Enter in the notes field or in Copies prints. Its close request runs the handler main()
// installs; the window closes only when the handler agrees.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    MainWindow();

    void set_close_handler(std::function<bool()> handler) { close_handler_ = std::move(handler); }

    // The banner: its text, the detail line under it and their colours.
    void show_status(const QString& text, const QString& detail, const QString& color,
                     const QString& bg);
    // The detail line alone, the banner's text and colours kept.
    void set_status_detail(const QString& detail);
    QString status_text() const;
    QString status_detail() const;
    // The audit warning line under the banner: hidden while `lines` is empty.
    void set_audit_warning(const QString& lines);

    // "Today: N" in the header.
    void set_print_count(int count);
    // The printer's last known state under the count, in the warning colour when it needs
    // attention.
    void set_printer_state(const QString& text, bool needs_attention);
    // The capability strip under the buttons and its long form as the tooltip.
    void set_capabilities(const QString& strip, const QString& long_form);

    // The form's fields as a print reads them, without surrounding blanks.
    QString name() const;
    QString dob() const;
    QString notes() const;
    int copies() const;
    void set_copies(int copies);
    // Empties the form for the next patient, Copies back to 1 and the focus in the name field.
    void clear_form();
    void focus_name();

    // While a job runs Print Label and Test Print are greyed and Cancel is shown; afterwards
    // they come back and Cancel is hidden.
    void set_printing(bool printing);
    // Hides Cancel once the job's outcome is known, before the job has quite ended.
    void hide_cancel();

    // Puts the label preview beside the form; it follows the three fields.
    void show_preview(PreviewRenderer render);
    // Renders the preview again, as after a change of settings.
    void refresh_preview();

signals:
    // "Print Label", Enter in the notes field and in Copies.
    void print_requested();
    void test_print_requested();
    void settings_requested();
    void audit_requested();
    void help_requested();
    void cancel_requested();
    // The user typed in one of the form's fields.
    void form_edited();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_header();
    void build_banner();
    QWidget* build_form();
    void build_button_bar();

    std::function<bool()> close_handler_;

    QLabel* print_count_ = nullptr;
    QLabel* printer_state_ = nullptr;
    QFrame* status_banner_ = nullptr;
    QLabel* status_text_ = nullptr;
    QLabel* status_detail_ = nullptr;
    QLabel* audit_warning_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QLineEdit* dob_edit_ = nullptr;
    QLineEdit* notes_edit_ = nullptr;
    QSpinBox* copies_spin_ = nullptr;
    QPushButton* print_button_ = nullptr;
    QPushButton* cancel_print_ = nullptr; // beside Print Label, hidden until a job runs
    QPushButton* test_print_button_ = nullptr;
    QWidget* preview_area_ = nullptr; // beside the form, where the preview goes
    LabelPreview* form_preview_ = nullptr;
    QLabel* capability_strip_ = nullptr;
};

} // namespace tw
