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

constexpr int MAIN_WIDTH = 1000;
constexpr int MAIN_HEIGHT = 560;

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

MainWindow::MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_handler_ && !close_handler_()) {
        event->ignore();
        return;
    }
    event->accept();
}

MainWindowWidgets build_main_window(QWidget* root, MainWindowActions actions) {
    MainWindowWidgets w;
    // Wide enough for the form and the label preview beside it, within a 1366 x 768 screen.
    root->resize(MAIN_WIDTH, MAIN_HEIGHT);
    root->setMinimumSize(640, 480);
    root->setObjectName(QStringLiteral("root"));
    root->setStyleSheet(QStringLiteral("#root { background: %1; }").arg(style::WINDOW_BG));
    root->setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QFrame(root);
    header->setFixedHeight(60);
    header->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(style::PRIMARY));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    auto* title = make_label(QStringLiteral("  Pathology Label Printer"), ui_font(16, true),
                             QStringLiteral("color: %1; background: %2; "
                                            "padding-top: 14px; padding-bottom: 14px;")
                                 .arg(style::ON_PRIMARY, style::PRIMARY),
                             header);
    w.count_label = make_label(QStringLiteral("Today: 0"), ui_font(11),
                               QStringLiteral("color: %1; background: %2; padding: 0px 20px;")
                                   .arg(style::ON_PRIMARY, style::PRIMARY),
                               header);
    w.count_label->setObjectName(QStringLiteral("print_count"));
    // Under the counter: the printer's state from its last heartbeat.
    w.printer_label = make_label(
        QStringLiteral("Printer: not checked yet"), ui_font(8),
        QStringLiteral("color: %1; background: %2;").arg(style::ON_PRIMARY, style::PRIMARY),
        header);
    w.printer_label->setObjectName(QStringLiteral("printer_state"));
    w.printer_label->setContentsMargins(20, 0, 20, 0);
    auto* header_right = new QVBoxLayout;
    header_right->setContentsMargins(0, 8, 0, 8);
    header_right->setSpacing(2);
    header_right->addStretch(1);
    header_right->addWidget(w.count_label, 0, Qt::AlignRight);
    header_right->addWidget(w.printer_label, 0, Qt::AlignRight);
    header_right->addStretch(1);
    header_row->addWidget(title);
    header_row->addStretch(1);
    header_row->addLayout(header_right);
    outer->addWidget(header);

    // Status banner.
    w.status_frame = new QFrame(root);
    w.status_frame->setObjectName(QStringLiteral("status_banner"));
    w.status_frame->setFixedHeight(80);
    auto* banner = new QVBoxLayout(w.status_frame);
    banner->setContentsMargins(0, 12, 0, 0);
    banner->setSpacing(2);
    w.status_label = new QLabel(w.status_frame);
    w.status_label->setObjectName(QStringLiteral("status_text"));
    w.status_label->setTextFormat(Qt::PlainText);
    w.status_label->setFont(ui_font(18, true));
    w.status_label->setAlignment(Qt::AlignHCenter);
    w.detail_label = new QLabel(w.status_frame);
    w.detail_label->setObjectName(QStringLiteral("status_detail"));
    // It shows patients' names: never read as markup.
    w.detail_label->setTextFormat(Qt::PlainText);
    w.detail_label->setFont(ui_font(10));
    w.detail_label->setAlignment(Qt::AlignHCenter);
    // A failure part-way ("Printed 2 of 10, then: ...") may take a second line.
    w.detail_label->setWordWrap(true);
    // Shown only while audit rows wait to be written.
    w.audit_warning_label = new QLabel(w.status_frame);
    w.audit_warning_label->setObjectName(QStringLiteral("audit_warning"));
    w.audit_warning_label->setFont(ui_font(9, true));
    w.audit_warning_label->setAlignment(Qt::AlignHCenter);
    w.audit_warning_label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(style::FAILED_FG));
    w.audit_warning_label->hide();
    banner->addWidget(w.status_label);
    banner->addWidget(w.detail_label);
    banner->addWidget(w.audit_warning_label);
    banner->addStretch(1);
    outer->addWidget(w.status_frame);

    // Form.
    auto* form = new QWidget(root);
    form->setObjectName(QStringLiteral("form"));
    form->setStyleSheet(QStringLiteral("#form { background: %1; }").arg(style::WINDOW_BG));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const QString label_style =
        QStringLiteral("background: %1; padding-bottom: 4px;").arg(style::WINDOW_BG);
    auto form_label = [&](const QString& text) {
        return make_label(text, ui_font(11, true), label_style, form);
    };
    w.name_edit = make_field(14, 40, 6, form);
    w.name_edit->setObjectName(QStringLiteral("name_edit"));
    w.dob_edit = make_field(14, 20, 6, form);
    w.dob_edit->setObjectName(QStringLiteral("dob_edit"));
    w.notes_edit = make_field(13, 40, 5, form);
    w.notes_edit->setObjectName(QStringLiteral("notes_edit"));
    auto* print_button = new QPushButton(QStringLiteral("Print Label"), form);
    print_button->setObjectName(QStringLiteral("print_button"));
    // Enter in the notes field or in Copies prints.
    print_button->setAccessibleName(QStringLiteral("Print Label (Enter)"));
    w.print_button = print_button;
    print_button->setFont(ui_font(14, true));
    print_button->setCursor(Qt::PointingHandCursor);
    print_button->setStyleSheet(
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
        field_label(QStringLiteral("Patient Name"), w.name_edit, QStringLiteral("Patient name")), 0,
        0, 1, 2, Qt::AlignLeft);
    grid->addWidget(w.name_edit, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 16), 2, 0);
    grid->addWidget(field_label(QStringLiteral("Date of Birth (DD/MM/YYYY)"), w.dob_edit,
                                QStringLiteral("Date of birth, DD/MM/YYYY")),
                    3, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(w.dob_edit, 4, 0);
    grid->addItem(new QSpacerItem(0, 16), 5, 0);
    grid->addWidget(field_label(QStringLiteral("Notes (optional - prints on label)"), w.notes_edit,
                                QStringLiteral("Notes, optional, printed on the label")),
                    6, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(w.notes_edit, 7, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 20 + 10), 8, 0);
    // Print Label with the number of copies beside it.
    auto* print_row = new QHBoxLayout;
    print_row->setContentsMargins(0, 0, 0, 0);
    print_row->setSpacing(0);
    print_row->addWidget(print_button);
    print_row->addSpacing(16);
    print_row->addWidget(form_label(QStringLiteral("Copies")), 0, Qt::AlignVCenter);
    print_row->addSpacing(6);
    w.copies_spin = style::make_copies_box(13, actions.print, form);
    w.copies_spin->setObjectName(QStringLiteral("copies_spin"));
    print_row->addWidget(w.copies_spin, 0, Qt::AlignVCenter);
    print_row->addSpacing(16);
    // Stops a running job after the label being printed.
    w.cancel_button = make_bar_button(QStringLiteral("Cancel"), form);
    w.cancel_button->setObjectName(QStringLiteral("cancel_print"));
    w.cancel_button->setAccessibleName(QStringLiteral("Cancel printing"));
    w.cancel_button->hide();
    QObject::connect(w.cancel_button, &QPushButton::clicked, w.cancel_button, actions.cancel_print);
    print_row->addWidget(w.cancel_button, 0, Qt::AlignVCenter);
    print_row->addStretch(1);
    grid->addLayout(print_row, 9, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 10), 10, 0);
    // The two columns keep their natural widths: the first is as wide as the date-of-birth
    // field, the second takes what the wider fields need beyond it. Space left over when the
    // window grows goes to the right of both.
    const int dob_width = w.dob_edit->minimumWidth();
    const int wide_width = std::max(w.name_edit->minimumWidth(), w.notes_edit->minimumWidth());
    grid->setColumnMinimumWidth(0, dob_width);
    grid->setColumnMinimumWidth(1, std::max(0, wide_width - dob_width));
    for (QLineEdit* field : {w.name_edit, w.dob_edit, w.notes_edit}) {
        field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(11, 1);
    // Beside the form, the place of the label preview.
    w.preview_area = new QWidget(root);
    w.preview_area->setObjectName(QStringLiteral("preview_area"));
    w.preview_area->setStyleSheet(
        QStringLiteral("#preview_area { background: %1; }").arg(style::WINDOW_BG));
    auto* preview_column = new QVBoxLayout(w.preview_area);
    preview_column->setContentsMargins(0, 20, 30, 20);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(form, 0);
    middle->addWidget(w.preview_area, 1);
    outer->addLayout(middle, 1);

    // Button bar with the capability strip.
    auto* bar = new QFrame(root);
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
        std::function<void()> action;
    };
    const BarButton buttons[] = {
        {QStringLiteral("Test Print"), QStringLiteral("test_print_button"), actions.test_print},
        {QStringLiteral("Settings"), QStringLiteral("settings_button"), actions.open_settings},
        {QStringLiteral("Audit Log"), QStringLiteral("audit_button"), actions.open_audit},
        {QStringLiteral("Help"), QStringLiteral("help_button"), actions.show_help},
    };
    for (const BarButton& b : buttons) {
        auto* button = make_bar_button(b.text, bar);
        button->setObjectName(b.object_name);
        if (b.text == QLatin1String("Test Print")) {
            w.test_print_button = button;
        }
        QObject::connect(button, &QPushButton::clicked, button, b.action);
        bar_row->addSpacing(8);
        bar_row->addWidget(button);
        bar_row->addSpacing(8);
    }
    bar_row->addStretch(1);
    // The strip has a line of its own under the buttons, the bar's whole width, so that no font
    // cuts it off; should it still be too long, it wraps.
    w.capability_label = make_label(
        QString(), ui_font(8),
        QStringLiteral("color: %1; background: %2;").arg(style::MUTED_LIGHT, style::BAR_BG), bar);
    w.capability_label->setObjectName(QStringLiteral("capability_strip"));
    w.capability_label->setWordWrap(true);
    w.capability_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_column->addWidget(w.capability_label);
    outer->addWidget(bar);

    w.name_edit->setFocus();
    // Tab follows the reading order: down the form, along the print row, then the bar.
    QWidget* order[] = {w.name_edit,   w.dob_edit,      w.notes_edit,       print_button,
                        w.copies_spin, w.cancel_button, w.test_print_button};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }

    // Enter moves down the form; only Enter in the notes field prints.
    QObject::connect(w.name_edit, &QLineEdit::returnPressed, w.dob_edit,
                     [dob = w.dob_edit] { dob->setFocus(); });
    QObject::connect(w.dob_edit, &QLineEdit::returnPressed, w.notes_edit,
                     [notes = w.notes_edit] { notes->setFocus(); });
    QObject::connect(w.notes_edit, &QLineEdit::returnPressed, w.notes_edit, actions.print);
    QObject::connect(print_button, &QPushButton::clicked, print_button, actions.print);
    return w;
}

} // namespace tw
