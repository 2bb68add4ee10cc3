/*
 * Builds the root window and its widgets, passes clicks and Enter on as signals, and writes
 * whatever state it is handed into labels. The constructor installs the outer column first,
 * because the header, banner and button bar builders add themselves through layout(), and sets the
 * tab order and connections last, when the widgets exist. The form and an empty preview area share
 * the middle row; show_preview() later fills that area with a LabelPreview that reads the same
 * three fields. The setters and getters work on those widgets directly, so no second copy of the
 * form's contents is kept.
 */
#include "shell/main_window.h"

#include "common/startup.h"
#include "shell/style.h"
#include "shell/widgets.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

QString main_window_title() {
    return QStringLiteral("Tagwright ") + APP_VERSION +
           QStringLiteral(" - Pathology Label Printer");
}

namespace {

using style::make_field;
using style::make_label;
using style::ui_font;

// The size at the start only; the constructor sets a smaller minimum of 640 x 480.
constexpr int MAIN_WIDTH = 1000;
constexpr int MAIN_HEIGHT = 560;

// The flat look shared by the bar's buttons and by Cancel in the print row. The parent owns the
// button; object name and connection are left to the caller.
QPushButton* make_bar_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(ui_font(10));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                    "border: none; padding: 6px 14px; }")
                         .arg(style::SECONDARY_BG, style::SECONDARY_FG));
    return b;
}

} // namespace

MainWindow::MainWindow() {
    setWindowTitle(main_window_title());
    // Wide enough for the form and the label preview beside it, within a 1366 x 768 screen.
    resize(MAIN_WIDTH, MAIN_HEIGHT);
    setMinimumSize(640, 480);
    // The name is what the #root selector below matches, so the background goes to this widget
    // alone and does not spread to its children.
    setObjectName(QStringLiteral("root"));
    setStyleSheet(QStringLiteral("#root { background: %1; }").arg(style::WINDOW_BG));
    // A subclass of QWidget does not paint a style sheet background by itself; without this
    // attribute the rule above would have no effect.
    setAttribute(Qt::WA_StyledBackground, true);

    // Constructed with this, the column becomes the window's layout(). The builders call
    // layout()->addWidget(), so it must exist before the first of them runs.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The order of the calls is the order on the screen, from top to bottom. The form is returned
    // instead of added, because it has to share its row with the preview.
    build_header();
    build_banner();
    QWidget* form = build_form();
    // Beside the form, the place of the label preview.
    preview_area_ = new QWidget(this);
    preview_area_->setObjectName(QStringLiteral("preview_area"));
    preview_area_->setStyleSheet(
        QStringLiteral("#preview_area { background: %1; }").arg(style::WINDOW_BG));
    auto* preview_column = new QVBoxLayout(preview_area_);
    // No margin on the left: the form's own right margin of 30 already parts the two.
    preview_column->setContentsMargins(0, 20, 30, 20);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    // With stretch 0 against 1, extra width goes to the preview area while the form stays at its
    // natural width.
    middle->addWidget(form, 0);
    middle->addWidget(preview_area_, 1);
    // The middle row is the one with a stretch, so it takes the height the window gains; the
    // header and banner are fixed.
    outer->addLayout(middle, 1);
    build_button_bar();

    name_edit_->setFocus();
    // Tab follows the reading order: down the form, along the print row, then the bar.
    QWidget* order[] = {name_edit_,   dob_edit_,     notes_edit_,       print_button_,
                        copies_spin_, cancel_print_, test_print_button_};
    // Each call puts one widget straight after the one before it, so the pairs must be linked from
    // front to back: seven widgets, six links. Cancel has its place in the chain even while
    // hidden, since Tab passes over hidden widgets.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }

    // Enter moves down the form; only Enter in the notes field prints.
    connect(name_edit_, &QLineEdit::returnPressed, this, [this] { dob_edit_->setFocus(); });
    connect(dob_edit_, &QLineEdit::returnPressed, this, [this] { notes_edit_->setFocus(); });
    // A signal connected straight to a signal: the window decides nothing about printing, it only
    // passes the request on.
    connect(notes_edit_, &QLineEdit::returnPressed, this, &MainWindow::print_requested);
    connect(print_button_, &QPushButton::clicked, this, &MainWindow::print_requested);
    connect(cancel_print_, &QPushButton::clicked, this, &MainWindow::cancel_requested);
    // textEdited fires for the user's typing but not for setText() or clear(), so emptying the
    // form from the program does not count as an edit. The preview listens to textChanged instead,
    // because it must follow both.
    for (QLineEdit* field : {name_edit_, dob_edit_, notes_edit_}) {
        connect(field, &QLineEdit::textEdited, this, &MainWindow::form_edited);
    }
}

// Needs the outer column in place. The count and printer state shown at first are placeholders
// until set_print_count() and set_printer_state() are called.
void MainWindow::build_header() {
    auto* header = new QFrame(this);
    header->setFixedHeight(60);
    // The QFrame selector also matches the labels inside, as QLabel derives from QFrame; each
    // label's own sheet takes precedence over it.
    header->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(style::PRIMARY));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    auto* title = make_label(QStringLiteral("  Pathology Label Printer"), ui_font(16, true),
                             QStringLiteral("color: %1; background: %2; "
                                            "padding-top: 14px; padding-bottom: 14px;")
                                 .arg(style::ON_PRIMARY, style::PRIMARY),
                             header);
    print_count_ = make_label(QStringLiteral("Today: 0"), ui_font(11),
                              QStringLiteral("color: %1; background: %2; padding: 0px 20px;")
                                  .arg(style::ON_PRIMARY, style::PRIMARY),
                              header);
    print_count_->setObjectName(QStringLiteral("print_count"));
    // Under the counter: the printer's state from its last heartbeat.
    printer_state_ = make_label(
        QStringLiteral("Printer: not checked yet"), ui_font(8),
        QStringLiteral("color: %1; background: %2;").arg(style::ON_PRIMARY, style::PRIMARY),
        header);
    printer_state_->setObjectName(QStringLiteral("printer_state"));
    // The same 20 pixels at the sides as the counter's padding, so that the two lines end at the
    // same right edge. They are set on the widget because set_printer_state() replaces the whole
    // style sheet.
    printer_state_->setContentsMargins(20, 0, 20, 0);
    auto* header_right = new QVBoxLayout;
    header_right->setContentsMargins(0, 8, 0, 8);
    header_right->setSpacing(2);
    // One stretch above and one below keep the two lines together at mid-height.
    header_right->addStretch(1);
    header_right->addWidget(print_count_, 0, Qt::AlignRight);
    header_right->addWidget(printer_state_, 0, Qt::AlignRight);
    header_right->addStretch(1);
    header_row->addWidget(title);
    header_row->addStretch(1);
    header_row->addLayout(header_right);
    layout()->addWidget(header);
}

// Creates the banner without text or colours; those arrive with show_status().
void MainWindow::build_banner() {
    status_banner_ = new QFrame(this);
    status_banner_->setObjectName(QStringLiteral("status_banner"));
    // A fixed height, so that the form below does not move when the detail wraps or the audit
    // warning appears.
    status_banner_->setFixedHeight(80);
    auto* banner = new QVBoxLayout(status_banner_);
    banner->setContentsMargins(0, 12, 0, 0);
    banner->setSpacing(2);
    status_text_ = new QLabel(status_banner_);
    status_text_->setObjectName(QStringLiteral("status_text"));
    status_text_->setTextFormat(Qt::PlainText);
    status_text_->setFont(ui_font(18, true));
    status_text_->setAlignment(Qt::AlignHCenter);
    status_detail_ = new QLabel(status_banner_);
    status_detail_->setObjectName(QStringLiteral("status_detail"));
    // It shows patients' names: never read as markup.
    status_detail_->setTextFormat(Qt::PlainText);
    status_detail_->setFont(ui_font(10));
    status_detail_->setAlignment(Qt::AlignHCenter);
    // A failure part-way ("Printed 2 of 10, then: ...") may take a second line.
    status_detail_->setWordWrap(true);
    // Shown only while audit rows wait to be written.
    audit_warning_ = new QLabel(status_banner_);
    audit_warning_->setObjectName(QStringLiteral("audit_warning"));
    audit_warning_->setFont(ui_font(9, true));
    audit_warning_->setAlignment(Qt::AlignHCenter);
    // Transparent, so that whatever background show_status() gives the banner shows through. The
    // banner's QFrame rule would otherwise reach this label too.
    audit_warning_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(style::FAILED_FG));
    audit_warning_->hide();
    banner->addWidget(status_text_);
    banner->addWidget(status_detail_);
    banner->addWidget(audit_warning_);
    banner->addStretch(1);
    layout()->addWidget(status_banner_);
}

// Builds the form on a grid without spacing of its own; the gaps are spacer items in rows 2, 5, 8
// and 10. A new field therefore needs its rows renumbered along with the spacers. It also sets the
// field and button pointers that the constructor uses afterwards for focus, tab order and
// connections.
QWidget* MainWindow::build_form() {
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("form"));
    form->setStyleSheet(QStringLiteral("#form { background: %1; }").arg(style::WINDOW_BG));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const QString label_style =
        QStringLiteral("background: %1; padding-bottom: 4px;").arg(style::WINDOW_BG);
    // Both label helpers capture by reference and are used only while this method runs; do not
    // store them or connect them to a signal.
    auto form_label = [&](const QString& text) {
        return make_label(text, ui_font(11, true), label_style, form);
    };
    name_edit_ = make_field(14, 40, 6, form);
    name_edit_->setObjectName(QStringLiteral("name_edit"));
    dob_edit_ = make_field(14, 20, 6, form);
    dob_edit_->setObjectName(QStringLiteral("dob_edit"));
    notes_edit_ = make_field(13, 40, 5, form);
    notes_edit_->setObjectName(QStringLiteral("notes_edit"));
    print_button_ = new QPushButton(QStringLiteral("Print Label"), form);
    print_button_->setObjectName(QStringLiteral("print_button"));
    // Enter in the notes field or in Copies prints.
    print_button_->setAccessibleName(QStringLiteral("Print Label (Enter)"));
    print_button_->setFont(ui_font(14, true));
    print_button_->setCursor(Qt::PointingHandCursor);
    print_button_->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %3; border: none; padding: 12px 30px; }"
            "QPushButton:pressed { background: %2; color: %3; }")
            .arg(style::PRIMARY, style::PRIMARY_PRESSED, style::ON_PRIMARY));
    // A field's label names it for a screen reader too.
    auto field_label = [&](const QString& text, QLineEdit* field, const QString& name) {
        QLabel* label = form_label(text);
        label->setBuddy(field);
        field->setAccessibleName(name);
        return label;
    };
    grid->addWidget(
        field_label(QStringLiteral("Patient Name"), name_edit_, QStringLiteral("Patient name")), 0,
        0, 1, 2, Qt::AlignLeft);
    grid->addWidget(name_edit_, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 16), 2, 0);
    grid->addWidget(field_label(QStringLiteral("Date of Birth (DD/MM/YYYY)"), dob_edit_,
                                QStringLiteral("Date of birth, DD/MM/YYYY")),
                    3, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(dob_edit_, 4, 0);
    grid->addItem(new QSpacerItem(0, 16), 5, 0);
    grid->addWidget(field_label(QStringLiteral("Notes (optional - prints on label)"), notes_edit_,
                                QStringLiteral("Notes, optional, printed on the label")),
                    6, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(notes_edit_, 7, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 20 + 10), 8, 0);
    // Print Label with the number of copies beside it.
    auto* print_row = new QHBoxLayout;
    print_row->setContentsMargins(0, 0, 0, 0);
    print_row->setSpacing(0);
    print_row->addWidget(print_button_);
    print_row->addSpacing(16);
    print_row->addWidget(form_label(QStringLiteral("Copies")), 0, Qt::AlignVCenter);
    print_row->addSpacing(6);
    // The box gets its action as a callback, so Enter in Copies leads to print_requested from here
    // and has no connect() in the constructor.
    copies_spin_ = style::make_copies_box(
        13, [this] { emit print_requested(); }, form);
    copies_spin_->setObjectName(QStringLiteral("copies_spin"));
    print_row->addWidget(copies_spin_, 0, Qt::AlignVCenter);
    print_row->addSpacing(16);
    // Stops a running job after the label being printed.
    cancel_print_ = make_bar_button(QStringLiteral("Cancel"), form);
    cancel_print_->setObjectName(QStringLiteral("cancel_print"));
    cancel_print_->setAccessibleName(QStringLiteral("Cancel printing"));
    cancel_print_->hide();
    print_row->addWidget(cancel_print_, 0, Qt::AlignVCenter);
    print_row->addStretch(1);
    grid->addLayout(print_row, 9, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 10), 10, 0);
    // The two columns keep their natural widths: the first is as wide as the date-of-birth
    // field, the second takes what the wider fields need beyond it. Space left over when the
    // window grows goes to the right of both.
    const int dob_width = dob_edit_->minimumWidth();
    // Name and notes span both columns, the date only the first, so the second column needs just
    // the difference. With a date field of 200 and the wider of the others at 380, it gets 180.
    // The max with 0 covers a date field that is the widest.
    const int wide_width = std::max(name_edit_->minimumWidth(), notes_edit_->minimumWidth());
    grid->setColumnMinimumWidth(0, dob_width);
    grid->setColumnMinimumWidth(1, std::max(0, wide_width - dob_width));
    // A line edit is Expanding by default and would claim spare width; Preferred leaves it to the
    // empty third column.
    for (QLineEdit* field : {name_edit_, dob_edit_, notes_edit_}) {
        field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    grid->setColumnStretch(2, 1);
    // Row 11 is empty as well: it takes the spare height and keeps the form at the top.
    grid->setRowStretch(11, 1);
    return form;
}

// Builds the bar from a table of text, object name and signal. A further button needs one more row
// there and a signal without arguments in the class.
void MainWindow::build_button_bar() {
    auto* bar = new QFrame(this);
    bar->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(style::BAR_BG));
    auto* bar_column = new QVBoxLayout(bar);
    bar_column->setContentsMargins(0, 8, 10, 4);
    bar_column->setSpacing(2);
    auto* bar_row = new QHBoxLayout;
    bar_row->setContentsMargins(0, 0, 0, 0);
    bar_row->setSpacing(0);
    bar_column->addLayout(bar_row);
    struct BarButton {
        QString text;
        QString object_name;
        void (MainWindow::*signal)();
    };
    const BarButton buttons[] = {
        {QStringLiteral("Test Print"), QStringLiteral("test_print_button"),
         &MainWindow::test_print_requested},
        {QStringLiteral("Settings"), QStringLiteral("settings_button"),
         &MainWindow::settings_requested},
        {QStringLiteral("Audit Log"), QStringLiteral("audit_button"), &MainWindow::audit_requested},
        {QStringLiteral("Help"), QStringLiteral("help_button"), &MainWindow::help_requested},
    };
    for (const BarButton& b : buttons) {
        auto* button = make_bar_button(b.text, bar);
        button->setObjectName(b.object_name);
        // Only this button is kept in a member, because set_printing() greys it and the tab order
        // names it. The others stay usable while a job runs.
        if (b.signal == &MainWindow::test_print_requested) {
            test_print_button_ = button;
        }
        connect(button, &QPushButton::clicked, this, b.signal);
        // 8 pixels on both sides of each button make 16 between neighbours and 8 before the first.
        bar_row->addSpacing(8);
        bar_row->addWidget(button);
        bar_row->addSpacing(8);
    }
    bar_row->addStretch(1);
    // The strip has a line of its own under the buttons, the bar's whole width, so that no font
    // cuts it off; should it still be too long, it wraps.
    capability_strip_ = make_label(
        QString(), ui_font(8),
        QStringLiteral("color: %1; background: %2;").arg(style::MUTED_LIGHT, style::BAR_BG), bar);
    capability_strip_->setObjectName(QStringLiteral("capability_strip"));
    capability_strip_->setWordWrap(true);
    capability_strip_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_column->addWidget(capability_strip_);
    layout()->addWidget(bar);
}

// Without a handler the window closes at once. A handler that returns false keeps it open, and it
// is asked again at the next close request.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_handler_ && !close_handler_()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Colours the text with `color`, while the detail line keeps the muted colour on the same
// background. Each call replaces the three style sheets whole, so anything added to one elsewhere
// would be lost.
void MainWindow::show_status(const QString& text, const QString& detail, const QString& color,
                             const QString& bg) {
    status_text_->setText(text);
    status_text_->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(color, bg));
    status_banner_->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(bg));
    status_detail_->setText(detail);
    status_detail_->setStyleSheet(
        QStringLiteral("color: %1; background: %2;").arg(style::MUTED_TEXT, bg));
}

void MainWindow::set_status_detail(const QString& detail) {
    status_detail_->setText(detail);
}

QString MainWindow::status_text() const {
    return status_text_->text();
}

QString MainWindow::status_detail() const {
    return status_detail_->text();
}

void MainWindow::set_audit_warning(const QString& lines) {
    audit_warning_->setText(lines);
    // A hidden label takes no room in the column, so an empty warning leaves no gap.
    audit_warning_->setVisible(!lines.isEmpty());
}

void MainWindow::set_print_count(int count) {
    print_count_->setText(QStringLiteral("Today: %1").arg(count));
}

void MainWindow::set_printer_state(const QString& text, bool needs_attention) {
    printer_state_->setText(text);
    // The sheet is replaced whole, so the background has to be given again with the colour.
    printer_state_->setStyleSheet(
        QStringLiteral("color: %1; background: %2;")
            .arg(needs_attention ? style::PRINTER_WARNING_FG : style::PRINTER_FG, style::PRIMARY));
}

void MainWindow::set_capabilities(const QString& strip, const QString& long_form) {
    capability_strip_->setText(strip);
    capability_strip_->setToolTip(long_form);
}

// Trimmed like the text LabelPreview::refresh() reads, so that the preview and the print work from
// the same strings. A change to the trimming here has to be made there too.
QString MainWindow::name() const {
    return name_edit_->text().trimmed();
}

QString MainWindow::dob() const {
    return dob_edit_->text().trimmed();
}

QString MainWindow::notes() const {
    return notes_edit_->text().trimmed();
}

int MainWindow::copies() const {
    return copies_spin_->value();
}

void MainWindow::set_copies(int copies) {
    // QSpinBox brings a value outside its range to the nearest limit, so copies() may return
    // something other than what was set.
    copies_spin_->setValue(copies);
}

// Clearing may send several textChanged signals in a row; the preview gathers them into one
// rendering. form_edited is not emitted.
void MainWindow::clear_form() {
    name_edit_->clear();
    dob_edit_->clear();
    notes_edit_->clear();
    copies_spin_->setValue(1);
    // The next patient's name goes where the next label starts.
    name_edit_->setFocus();
}

void MainWindow::focus_name() {
    name_edit_->setFocus();
}

// Only the two buttons are greyed. The fields stay open for typing, and Enter in the notes field
// or in Copies still emits print_requested during a job, so the receiver must expect that.
void MainWindow::set_printing(bool printing) {
    print_button_->setEnabled(!printing);
    test_print_button_->setEnabled(!printing);
    if (printing) {
        cancel_print_->setEnabled(true);
    }
    cancel_print_->setVisible(printing);
}

// Print Label and Test Print stay greyed until set_printing(false).
void MainWindow::hide_cancel() {
    cancel_print_->hide();
}

// Call it once: a second call would add another preview below the first. The renderer is called
// before this method returns, since follow() renders at once, and again on each later refresh, so
// whatever it refers to must be ready now and outlive the preview.
void MainWindow::show_preview(PreviewRenderer render) {
    form_preview_ = new LabelPreview(std::move(render), preview_area_);
    form_preview_->setObjectName(QStringLiteral("form_preview"));
    preview_area_->layout()->addWidget(form_preview_);
    form_preview_->follow(name_edit_, dob_edit_, notes_edit_);
}

void MainWindow::refresh_preview() {
    // Before show_preview() there is nothing to render, so an early call does nothing.
    if (form_preview_) {
        form_preview_->refresh();
    }
}

} // namespace tw
