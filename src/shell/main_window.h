#pragma once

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

// The root window. Its close request runs the handler main() installs; the window closes
// only when the handler agrees.
class MainWindow : public QWidget {
public:
    MainWindow();
    void set_close_handler(std::function<bool()> handler) { close_handler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> close_handler_;
};

// What the main window's buttons and the Enter key in the notes field do.
struct MainWindowActions {
    std::function<void()> print; // "Print Label", Enter in the notes field and in Copies
    std::function<void()> test_print;
    std::function<void()> open_settings;
    std::function<void()> open_audit;
    std::function<void()> show_help;
    std::function<void()> cancel_print;
};

// The widgets of the main window that the program reaches after building it.
struct MainWindowWidgets {
    QLabel* count_label = nullptr;
    QFrame* status_frame = nullptr;
    QLabel* status_label = nullptr;
    QLabel* detail_label = nullptr;
    QLineEdit* name_edit = nullptr;
    QLineEdit* dob_edit = nullptr;
    QLineEdit* notes_edit = nullptr;
    QSpinBox* copies_spin = nullptr;
    QPushButton* print_button = nullptr;
    QPushButton* test_print_button = nullptr;
    QPushButton* cancel_button = nullptr;  // beside Print Label, hidden until a job runs
    QLabel* capability_label = nullptr;    // its text is set by the caller
    QLabel* printer_label = nullptr;       // the printer's last known state, in the header
    QWidget* preview_area = nullptr;       // beside the form, empty: the caller puts the preview in
    QLabel* audit_warning_label = nullptr; // hidden until audit rows wait
};

// Builds the main window's header, status banner, form and button bar on `root` and gives
// the name field the focus. Enter moves down the form; Enter in the notes field or in the
// copies box prints.
MainWindowWidgets build_main_window(QWidget* root, MainWindowActions actions);

} // namespace tw
