#include "shell/quick_dob_popup.h"

#include "common/text.h"
#include "shell/style.h"
#include "shell/widgets.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace tw {

namespace {

using style::make_field;
using style::make_label;
using style::ui_font;

constexpr int WIDTH = 520;
constexpr int HEIGHT = 480;
// Room beside the fields for a 48 mm label at one pixel per dot, and its margin.
constexpr int PREVIEW_WIDTH = 48 * 8 + 2 + 20;
constexpr int TITLE_CHARS = 80;

// The popup's window: Esc anywhere in it closes it, with or without a modifier held. Keys the
// fields and buttons leave unhandled (Esc among them) come up to the window.
class PopupWindow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// Places `win` at the middle of the primary screen, rounded down.
void centre_on_screen(QWidget* win) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        win->move(int(std::floor((size.width() - win->width()) / 2.0)),
                  int(std::floor((size.height() - win->height()) / 2.0)));
    }
}

// Properties the window carries for every handle on it.
const char* const OLDER = "tw_older";
const char* const CAPTURED_AT = "tw_captured_at";
const char* const FIELD_STYLE = "tw_field_style";

// A field's background: its own, or the pale amber of a value read by OCR.
void set_read_by_ocr(QLineEdit* field, bool ocr) {
    if (!field->property(FIELD_STYLE).isValid()) {
        field->setProperty(FIELD_STYLE, field->styleSheet());
    }
    QString sheet = field->property(FIELD_STYLE).toString();
    if (ocr) {
        sheet.replace(QStringLiteral("background: #ffffff;"),
                      QStringLiteral("background: %1;").arg(style::OCR_FIELD_BG));
    }
    field->setStyleSheet(sheet);
}

// A line that wraps and stays hidden until it has something to say.
QLabel* make_hidden_line(const QFont& font, const QString& sheet, QWidget* parent) {
    auto* label = make_label(QString(), font, sheet, parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QLabel* make_source_label(QWidget* parent) {
    return make_hidden_line(ui_font(8),
                            QStringLiteral("color: %1; background: #ffffff;").arg(style::SOURCE_FG),
                            parent);
}

QLabel* make_alert_label(const QString& sheet, QWidget* parent) {
    return make_hidden_line(ui_font(9, true), sheet, parent);
}

// The button that offers Best Practice's open record while another program is in front;
// hidden until there is one.
QPushButton* make_offer_button(QWidget* parent) {
    auto* button = style::make_button(QString(), ui_font(10),
                                      QStringLiteral("QPushButton { background: #e9ecef; "
                                                     "color: #1a1a2e; border: none; padding: 4px "
                                                     "10px; }"),
                                      false, parent);
    button->setObjectName(QStringLiteral("use_offered_name"));
    button->hide();
    return button;
}

QLabel* make_year_warning(QWidget* parent) {
    auto* label = make_hidden_line(
        ui_font(9, true), QStringLiteral("color: %1; background: #ffffff;").arg(style::CONFLICT_FG),
        parent);
    label->setObjectName(QStringLiteral("dob_year_warning"));
    label->setText(QStringLiteral("Two-digit year: write the full year"));
    return label;
}

} // namespace

const QString QuickDOBPopup::BUSY_TEXT =
    QStringLiteral("A label is still printing: this one prints when it is done.");

QString QuickDOBPopup::shown_title(const QString& title) {
    if (title.isEmpty()) {
        return QStringLiteral("(empty title)");
    }
    // Characters, not UTF-16 units.
    return text::first_chars(title, TITLE_CHARS);
}

QuickDOBPopup::QuickDOBPopup(QWidget* parent, const QString& name, const QString& title,
                             PrintAction print_action, std::shared_ptr<platform::Dialogs> dialogs)
    : on_print(std::move(print_action)), dialogs_(std::move(dialogs)) {
    // A dialog-type child of the main window is kept above it; the modality takes the
    // program's input while the popup is open. It starts above every program's windows.
    win = new PopupWindow(parent, Qt::Dialog | Qt::WindowStaysOnTopHint);
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->setWindowModality(Qt::ApplicationModal);
    win->setWindowTitle(QStringLiteral("Quick label - check details"));
    win->resize(WIDTH, HEIGHT);
    win->setObjectName(QStringLiteral("quick_popup"));
    win->setStyleSheet(QStringLiteral("#quick_popup { background: #ffffff; }"));
    win->setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(win);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header band.
    auto* header = new QFrame(win);
    header->setFixedHeight(40);
    header->setStyleSheet(QStringLiteral("QFrame { background: #0b5ed7; }"));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    header_row->addWidget(make_label(QStringLiteral("  Quick label print"), ui_font(12, true),
                                     QStringLiteral("color: white; background: #0b5ed7; "
                                                    "padding-top: 8px; padding-bottom: 8px;"),
                                     header));
    header_row->addStretch(1);
    captured_at_label = make_label(QString(), ui_font(9),
                                   QStringLiteral("color: white; background: #0b5ed7;"), header);
    captured_at_label->setObjectName(QStringLiteral("captured_at"));
    header_row->addWidget(captured_at_label);
    header_row->addSpacing(12);
    outer->addWidget(header);

    // Body.
    auto* body = new QWidget(win);
    body->setObjectName(QStringLiteral("quick_body"));
    body->setStyleSheet(QStringLiteral("#quick_body { background: #ffffff; }"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(0);
    const QString white = QStringLiteral("background: #ffffff;");
    auto add_left = [&](QWidget* w) {
        column->addWidget(w, 0, Qt::AlignLeft);
    };

    older_label = make_alert_label(QStringLiteral("color: %1; background: %2; padding: 6px 8px;")
                                       .arg(style::ALERT_FG, style::ALERT_BG),
                                   body);
    older_label->setObjectName(QStringLiteral("older_capture"));
    column->addWidget(older_label);
    conflict_label =
        make_alert_label(QStringLiteral("color: %1; background: #ffffff; padding-bottom: 6px;")
                             .arg(style::CONFLICT_FG),
                         body);
    conflict_label->setObjectName(QStringLiteral("capture_conflict"));
    column->addWidget(conflict_label);

    add_left(make_label(QStringLiteral("Captured from:"), ui_font(8),
                        QStringLiteral("color: #888888; background: #ffffff;"), body));
    auto* captured = make_label(shown_title(title), style::mono_font(9),
                                QStringLiteral("color: #333333; background: #f0f0f0; "
                                               "padding: 3px 6px;"),
                                body);
    captured->setObjectName(QStringLiteral("captured_title"));
    // A long title is cut at the body's edge instead of widening the popup.
    captured->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(captured);
    column->addSpacing(12);

    add_left(make_label(QStringLiteral("Patient Name (correct if wrong):"), ui_font(10, true),
                        white, body));
    column->addSpacing(2);
    name_var = make_field(13, 36, 5, body);
    name_var->setText(name);
    column->addWidget(name_var);
    name_from_label = make_source_label(body);
    name_from_label->setObjectName(QStringLiteral("name_from"));
    column->addWidget(name_from_label);
    offer_button = make_offer_button(body);
    column->addSpacing(2);
    add_left(offer_button);
    column->addSpacing(12);

    add_left(
        make_label(QStringLiteral("Date of Birth (DD/MM/YYYY):"), ui_font(10, true), white, body));
    column->addSpacing(2);
    dob_var = make_field(13, 18, 5, body);
    dob_var->setFixedWidth(dob_var->minimumWidth());
    add_left(dob_var);
    dob_from_label = make_source_label(body);
    dob_from_label->setObjectName(QStringLiteral("dob_from"));
    column->addWidget(dob_from_label);
    dob_year_warning = make_year_warning(body);
    column->addWidget(dob_year_warning);
    column->addSpacing(12);

    add_left(make_label(QStringLiteral("Notes (optional - prints on label):"), ui_font(10, true),
                        white, body));
    column->addSpacing(2);
    notes_var = make_field(12, 36, 4, body);
    column->addWidget(notes_var);
    column->addSpacing(14);

    auto* buttons = new QWidget(body);
    buttons->setStyleSheet(white);
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 0, 0, 0);
    button_row->setSpacing(0);
    auto* cancel = style::make_button(QStringLiteral("Cancel"), ui_font(10),
                                      QStringLiteral("QPushButton { background: #e9ecef; "
                                                     "color: #1a1a2e; border: none; padding: 6px "
                                                     "14px; }"),
                                      false, buttons);
    auto* print = style::make_button(QStringLiteral("Print"), ui_font(11, true),
                                     QStringLiteral("QPushButton { background: #0b5ed7; color: "
                                                    "white; border: none; padding: 6px 18px; }"),
                                     true, buttons);
    // The number of copies goes with Print: one press, several tubes.
    auto* copies_label = make_label(QStringLiteral("Copies"), ui_font(10, true), white, buttons);
    // Enter in it prints, once the window's own handle (below) exists.
    auto print_now = std::make_shared<std::function<void()>>();
    copies_var = style::make_copies_box(
        11,
        [print_now] {
            if (*print_now) {
                (*print_now)();
            }
        },
        buttons);
    print->setObjectName(QStringLiteral("quick_print"));
    cancel->setObjectName(QStringLiteral("quick_cancel"));
    style::add_right_aligned(button_row, {copies_label, copies_var, cancel, print});
    column->addWidget(buttons);
    busy_line = make_label(QString(), ui_font(9, true),
                           QStringLiteral("color: %1; background: %2; padding-top: 6px;")
                               .arg(style::FAILED_FG, style::POPUP_BG),
                           body);
    busy_line->setObjectName(QStringLiteral("busy_line"));
    busy_line->hide();
    column->addWidget(busy_line);

    column->addStretch(1);
    add_left(make_label(QStringLiteral("Press Enter to print. Esc to cancel."), ui_font(8),
                        QStringLiteral("color: #888888; background: #ffffff;"), body));
    // Beside the body, the place of the label preview.
    preview_area = new QWidget(win);
    preview_area->setObjectName(QStringLiteral("quick_preview_area"));
    preview_area->setStyleSheet(
        QStringLiteral("#quick_preview_area { background: %1; }").arg(style::POPUP_BG));
    preview_area->setAttribute(Qt::WA_StyledBackground, true);
    auto* preview_column = new QVBoxLayout(preview_area);
    preview_column->setContentsMargins(0, 14, 20, 14);
    preview_area->hide();
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    body->setMinimumWidth(WIDTH); // the fields keep their room when the preview is shown
    middle->addWidget(body, 0);
    middle->addWidget(preview_area, 1);
    outer->addLayout(middle, 1);

    // The window's own copy serves its buttons and keys while it lives.
    auto* self = new QuickDOBPopup(*this);
    QObject::connect(win, &QObject::destroyed, [self] { delete self; });
    QObject::connect(print, &QPushButton::clicked, win, [self] { self->_do_print(); });
    QObject::connect(cancel, &QPushButton::clicked, win, [self] { self->close(); });
    for (QLineEdit* field : {name_var.data(), dob_var.data(), notes_var.data()}) {
        // Enter prints only in the newest capture's popup.
        QObject::connect(field, &QLineEdit::returnPressed, win, [self] {
            if (!self->is_older()) {
                self->_do_print();
            }
        });
    }
    // A value the user edits is the user's: "typed", and no longer marked as read by OCR.
    const std::pair<QLineEdit*, QLabel*> typed[] = {{name_var, name_from_label},
                                                    {dob_var, dob_from_label}};
    for (const auto& [field, label] : typed) {
        QObject::connect(field, &QLineEdit::textEdited, win, [field = field, label = label] {
            set_read_by_ocr(field, false);
            label->setText(QStringLiteral("typed"));
            label->show();
        });
    }
    QObject::connect(offer_button, &QPushButton::clicked, win, [self] {
        self->use_offered_name(self->offer_button->property("tw_offered").toString());
    });
    // A date the user edits is the user's to check: the print asks about it if still in doubt.
    QObject::connect(dob_var, &QLineEdit::textEdited, win,
                     [label = dob_year_warning] { label->hide(); });
    *print_now = [self] {
        self->_do_print();
    };

    // Centred on the screen once the layout has settled (without running the event loop,
    // which could start another capture half-way through this one).
    outer->activate();
    centre_on_screen(win);

    win->show();
    win->raise();
    win->activateWindow();
    // Above every program only for a moment: long enough to come up over the clinical
    // software the hotkey was pressed in.
    QTimer::singleShot(100, win, [w = win] {
        w->overrideWindowFlags(w->windowFlags() & ~Qt::WindowStaysOnTopHint);
        if (QWindow* handle = w->windowHandle()) {
            handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
        }
    });

    if (name.trimmed().isEmpty()) {
        name_var->setFocus();
    } else {
        dob_var->setFocus();
    }
}

void QuickDOBPopup::set_dob(const QString& dob) {
    if (dob_var) {
        dob_var->setText(dob);
    }
}

void QuickDOBPopup::set_print_checks(PrintChecks checks) {
    *checks_ = std::move(checks);
}

void QuickDOBPopup::show_preview(PreviewRenderer render) {
    if (!win || preview) {
        return;
    }
    preview = new LabelPreview(std::move(render), preview_area);
    preview_area->layout()->addWidget(preview);
    preview->follow(name_var, dob_var, notes_var);
    preview_area->show();
    win->resize(WIDTH + PREVIEW_WIDTH, HEIGHT);
    centre_on_screen(win);
}

QString QuickDOBPopup::source_line(capture::Source source, const QString& window_title) {
    using capture::Source;
    switch (source) {
    case Source::None:
        return QString();
    case Source::PatientWindow:
        return QStringLiteral("from the patient window '") +
               text::first_chars(window_title, TITLE_CHARS) + QLatin1Char('\'');
    case Source::Ocr:
        return QStringLiteral("read from the screen (OCR): check every letter and digit");
    default:
        // "from the window title", "from Best Practice's open record", "from the window's
        // fields": as the diagnostic lines name them.
        return QStringLiteral("from ") + capture::source_text(source);
    }
}

QString QuickDOBPopup::conflict_line(const capture::NameConflict& conflict) {
    auto place = [](capture::Source source, const QString& name) {
        switch (source) {
        case capture::Source::BestPractice:
            return QStringLiteral("Best Practice has %1 open").arg(name);
        case capture::Source::WindowTitle:
            return QStringLiteral("the window in front shows %1").arg(name);
        default:
            return QStringLiteral("%1 (%2)").arg(name, source_line(source, QString()));
        }
    };
    QString line = place(conflict.kept_from, conflict.kept) + QStringLiteral("; ") +
                   place(conflict.set_aside_from, conflict.set_aside) +
                   QStringLiteral(". Check the patient.");
    line[0] = line[0].toUpper();
    return line;
}

QString QuickDOBPopup::alert_text(const capture::CaptureResult& found) {
    QStringList lines;
    if (found.conflict) {
        lines.append(conflict_line(*found.conflict));
    }
    lines.append(found.notices);
    return lines.join(QLatin1Char('\n'));
}

void QuickDOBPopup::use_offered_name(const QString& name) {
    if (!win || name.isEmpty()) {
        return;
    }
    name_var->setText(name);
    set_read_by_ocr(name_var, false);
    name_from_label->setText(source_line(capture::Source::BestPractice, QString()));
    name_from_label->show();
    dob_var->clear();
    set_read_by_ocr(dob_var, false);
    dob_from_label->hide();
    dob_year_warning->hide();
    dob_var->setFocus();
}

void QuickDOBPopup::show_capture(const capture::CaptureResult& found, const QString& at) {
    if (!win) {
        return;
    }
    win->setProperty(CAPTURED_AT, at);
    captured_at_label->setText(QStringLiteral("Captured %1").arg(at));
    const std::pair<QLabel*, capture::Source> lines[] = {{name_from_label, found.name_from},
                                                         {dob_from_label, found.dob_from}};
    for (const auto& [label, source] : lines) {
        label->setText(source_line(source, found.title));
        label->setVisible(!label->text().isEmpty());
    }
    set_read_by_ocr(name_var, found.name_from == capture::Source::Ocr);
    set_read_by_ocr(dob_var, found.dob_from == capture::Source::Ocr);
    conflict_label->setText(alert_text(found));
    conflict_label->setVisible(!conflict_label->text().isEmpty());
    if (found.offered_name) {
        // "&" marks the mnemonic: Alt+U takes the offer from the keyboard.
        QString shown = *found.offered_name;
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        offer_button->setText(QStringLiteral("&Use %1, open in Best Practice").arg(shown));
        offer_button->setProperty("tw_offered", *found.offered_name);
        offer_button->show();
    }
    dob_year_warning->setVisible(found.dob_year_in_doubt && found.dob.has_value());
}

void QuickDOBPopup::mark_older() {
    if (!win || is_older()) {
        return;
    }
    win->setProperty(OLDER, true);
    older_label->setText(
        QStringLiteral("Older capture (%1): a newer one is open. Check the patient.")
            .arg(win->property(CAPTURED_AT).toString()));
    older_label->show();
}

bool QuickDOBPopup::is_older() const {
    return win && win->property(OLDER).toBool();
}

void QuickDOBPopup::close() {
    if (win) {
        win->close();
    }
}

void QuickDOBPopup::_do_print() {
    if (!win) {
        return;
    }
    const QString name = name_var->text().trimmed();
    const QString dob = dob_var->text().trimmed();
    const QString notes = notes_var->text().trimmed();
    const int copies = copies_var->value();
    if (name.isEmpty()) {
        dialogs_->warning(win, QStringLiteral("Missing name"),
                          QStringLiteral("Please enter the patient name."));
        return;
    }
    if (dob.isEmpty()) {
        dialogs_->warning(win, QStringLiteral("Missing DOB"),
                          QStringLiteral("Please enter the date of birth."));
        return;
    }
    busy_line->hide();
    // The window, and the copy of this handle it keeps, may go while a question is open or
    // the print runs: only these copies are used from here on.
    const QPointer<QWidget> window = win;
    const PrintAction action = on_print;
    const std::shared_ptr<PrintChecks> checks = checks_;
    if (checks->confirm_dob && !checks->confirm_dob(dob)) {
        return;
    }
    if (!window) {
        return; // closed while the question was open
    }
    auto print_now = [window, action, name, dob, notes, copies] {
        if (!window || !window->isVisible()) {
            return false; // closed while it waited: the user withdrew it
        }
        window->close();
        if (action) {
            action(name, dob, notes, copies);
        }
        return true;
    };
    // The print job takes one label at a time: this one waits, visibly, with what it will
    // print frozen, until the running job ends; Cancel still withdraws it.
    if (checks->printer_busy && checks->printer_busy() && checks->wait_for_printer) {
        busy_line->setText(BUSY_TEXT);
        busy_line->show();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 name_var, dob_var, notes_var, copies_var,
                 window->findChild<QWidget*>(QStringLiteral("quick_print"))}) {
            if (w) {
                w->setEnabled(false);
            }
        }
        checks->wait_for_printer(print_now);
        return;
    }
    print_now();
}

} // namespace tw
