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

QPushButton* make_bar_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(ui_font(10));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #e9ecef; color: #1a1a2e; "
                                    "border: none; padding: 6px 14px; }"));
    return b;
}

} // namespace

MainWindow::MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_handler_) {
        close_handler_();
    }
    event->accept();
}

MainWindowWidgets build_main_window(QWidget* root, MainWindowActions actions) {
    MainWindowWidgets w;
    root->resize(700, 560);
    root->setMinimumSize(640, 480);
    root->setObjectName(QStringLiteral("root"));
    root->setStyleSheet(QStringLiteral("#root { background: #f4f6f9; }"));
    root->setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QFrame(root);
    header->setFixedHeight(60);
    header->setStyleSheet(QStringLiteral("QFrame { background: #0b5ed7; }"));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    auto* title = make_label(QStringLiteral("  Pathology Label Printer"), ui_font(16, true),
                             QStringLiteral("color: white; background: #0b5ed7; "
                                            "padding-top: 14px; padding-bottom: 14px;"),
                             header);
    w.count_label = make_label(QStringLiteral("Today: 0"), ui_font(11),
                               QStringLiteral("color: white; background: #0b5ed7; "
                                              "padding: 18px 20px;"),
                               header);
    header_row->addWidget(title);
    header_row->addStretch(1);
    header_row->addWidget(w.count_label);
    outer->addWidget(header);

    // Status banner.
    w.status_frame = new QFrame(root);
    w.status_frame->setFixedHeight(80);
    auto* banner = new QVBoxLayout(w.status_frame);
    banner->setContentsMargins(0, 12, 0, 0);
    banner->setSpacing(2);
    w.status_label = new QLabel(w.status_frame);
    w.status_label->setFont(ui_font(18, true));
    w.status_label->setAlignment(Qt::AlignHCenter);
    w.detail_label = new QLabel(w.status_frame);
    w.detail_label->setFont(ui_font(10));
    w.detail_label->setAlignment(Qt::AlignHCenter);
    // Shown only while audit rows wait to be written.
    w.audit_warning_label = new QLabel(w.status_frame);
    w.audit_warning_label->setFont(ui_font(9, true));
    w.audit_warning_label->setAlignment(Qt::AlignHCenter);
    w.audit_warning_label->setStyleSheet(
        QStringLiteral("color: #c0392b; background: transparent;"));
    w.audit_warning_label->hide();
    banner->addWidget(w.status_label);
    banner->addWidget(w.detail_label);
    banner->addWidget(w.audit_warning_label);
    banner->addStretch(1);
    outer->addWidget(w.status_frame);

    // Form.
    auto* form = new QWidget(root);
    form->setObjectName(QStringLiteral("form"));
    form->setStyleSheet(QStringLiteral("#form { background: #f4f6f9; }"));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const QString label_style = QStringLiteral("background: #f4f6f9; padding-bottom: 4px;");
    auto form_label = [&](const QString& text) {
        return make_label(text, ui_font(11, true), label_style, form);
    };
    w.name_var = make_field(14, 40, 6, form);
    w.dob_var = make_field(14, 20, 6, form);
    w.notes_var = make_field(13, 40, 5, form);
    auto* print_button = new QPushButton(QStringLiteral("Print Label"), form);
    print_button->setFont(ui_font(14, true));
    print_button->setCursor(Qt::PointingHandCursor);
    print_button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #0b5ed7; color: white; border: none; padding: 12px 30px; }"
        "QPushButton:pressed { background: #094db1; color: white; }"));
    grid->addWidget(form_label(QStringLiteral("Patient Name")), 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(w.name_var, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 16), 2, 0);
    grid->addWidget(form_label(QStringLiteral("Date of Birth (DD/MM/YYYY)")), 3, 0, 1, 2,
                    Qt::AlignLeft);
    grid->addWidget(w.dob_var, 4, 0);
    grid->addItem(new QSpacerItem(0, 16), 5, 0);
    grid->addWidget(form_label(QStringLiteral("Notes (optional - prints on label)")), 6, 0, 1, 2,
                    Qt::AlignLeft);
    grid->addWidget(w.notes_var, 7, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 20 + 10), 8, 0);
    grid->addWidget(print_button, 9, 0, 1, 2, Qt::AlignLeft);
    grid->addItem(new QSpacerItem(0, 10), 10, 0);
    // The two columns keep their natural widths: the first is as wide as the date-of-birth
    // field, the second takes what the wider fields need beyond it. Space left over when the
    // window grows goes to the right of both.
    const int dob_width = w.dob_var->minimumWidth();
    const int wide_width = std::max(w.name_var->minimumWidth(), w.notes_var->minimumWidth());
    grid->setColumnMinimumWidth(0, dob_width);
    grid->setColumnMinimumWidth(1, std::max(0, wide_width - dob_width));
    for (QLineEdit* field : {w.name_var, w.dob_var, w.notes_var}) {
        field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(11, 1);
    outer->addWidget(form, 1);

    // Button bar with the capability strip.
    auto* bar = new QFrame(root);
    bar->setStyleSheet(QStringLiteral("QFrame { background: #ffffff; }"));
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(0, 10, 10, 10);
    bar_row->setSpacing(0);
    struct BarButton {
        QString text;
        std::function<void()> action;
    };
    const BarButton buttons[] = {
        {QStringLiteral("Test Print"), actions.test_print},
        {QStringLiteral("Settings"), actions.open_settings},
        {QStringLiteral("Audit Log"), actions.open_audit},
        {QStringLiteral("Help"), actions.show_help},
    };
    for (const BarButton& b : buttons) {
        auto* button = make_bar_button(b.text, bar);
        QObject::connect(button, &QPushButton::clicked, button, b.action);
        bar_row->addSpacing(8);
        bar_row->addWidget(button);
        bar_row->addSpacing(8);
    }
    bar_row->addStretch(1);
    w.capability_label = make_label(QString(), ui_font(8),
                                    QStringLiteral("color: #888888; background: #ffffff;"), bar);
    bar_row->addWidget(w.capability_label);
    outer->addWidget(bar);

    w.name_var->setFocus();

    // Enter moves down the form; only Enter in the notes field prints.
    QObject::connect(w.name_var, &QLineEdit::returnPressed, w.dob_var,
                     [dob = w.dob_var] { dob->setFocus(); });
    QObject::connect(w.dob_var, &QLineEdit::returnPressed, w.notes_var,
                     [notes = w.notes_var] { notes->setFocus(); });
    QObject::connect(w.notes_var, &QLineEdit::returnPressed, w.notes_var, actions.print);
    QObject::connect(print_button, &QPushButton::clicked, print_button, actions.print);
    return w;
}

} // namespace tw
