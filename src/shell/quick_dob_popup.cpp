/*
 * Lets the user check and correct one captured patient before a label is printed. The constructor
 * builds every widget, keeps the optional ones hidden and shows the popup; the caller then adds
 * the date, the capture's origin and warnings, the print checks and the preview through separate
 * calls. print() validates the fields, asks the checks, and either goes on to print_now() or hands
 * over a callback that runs it once the printer is free. print_now() closes the popup and emits
 * print_requested, so the printing itself is left to whoever receives that signal. show_capture()
 * has to come before mark_older(), which quotes the capture time it stores.
 */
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
#include <QPointer>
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

// The size without the preview; show_preview() widens the popup by PREVIEW_WIDTH. WIDTH is also
// the body's minimum width, so the fields do not shrink then.
constexpr int WIDTH = 520;
constexpr int HEIGHT = 480;
// Room beside the fields for a 48 mm label at one pixel per dot, and its margin.
constexpr int PREVIEW_WIDTH = 48 * 8 + 2 + 20;
// Limits both the captured title at the top and the patient window's title in source_line().
constexpr int TITLE_CHARS = 80;

// The field's own style sheet, kept while it is amber.
const char* const FIELD_STYLE = "tw_field_style";

// A field's background: its own, or the pale amber of a value read by OCR.
void set_read_by_ocr(QLineEdit* field, bool ocr) {
    // The sheet is saved on the first call only, before anything has changed it. Later calls start
    // from that saved text, so amber can be set twice without harm and `false` brings back exactly
    // the first look.
    if (!field->property(FIELD_STYLE).isValid()) {
        field->setProperty(FIELD_STYLE, field->styleSheet());
    }
    QString sheet = field->property(FIELD_STYLE).toString();
    if (ocr) {
        // This text must match the background rule in the sheet make_field() gives the field, down
        // to the spaces. If the two drift apart, nothing is replaced and an OCR value looks like
        // any other, without an error.
        sheet.replace(QStringLiteral("background: #ffffff;"),
                      QStringLiteral("background: %1;").arg(style::OCR_FIELD_BG));
    }
    field->setStyleSheet(sheet);
}

// A line that wraps and stays hidden until it has something to say.
QLabel* make_hidden_line(const QFont& font, const QString& sheet, QWidget* parent) {
    auto* label = make_label(QString(), font, sheet, parent);
    label->setWordWrap(true);
    // An explicit hide() matters: a child that was never hidden itself would appear along with its
    // parent when the popup is shown. While hidden, the line takes no room in the layout.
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
    // The text never changes, only its visibility: show_capture() decides whether it is shown, and
    // editing the date or taking the offered name hides it.
    label->setText(QStringLiteral("Two-digit year: write the full year"));
    return label;
}

} // namespace

const QString QuickDOBPopup::BUSY_TEXT =
    QStringLiteral("A label is still printing: this one prints when it is done.");

QString QuickDOBPopup::shown_title(const QString& title) {
    // An empty title gets a text of its own, so the strip under "Captured from:" is not left
    // blank.
    if (title.isEmpty()) {
        return QStringLiteral("(empty title)");
    }
    // Characters, not UTF-16 units.
    return text::first_chars(title, TITLE_CHARS);
}

QuickDOBPopup::QuickDOBPopup(QWidget* parent, const QString& name, const QString& title,
                             std::shared_ptr<platform::Dialogs> dialogs)
    // A dialog-type child of the main window is kept above it; the modality takes the
    // program's input while the popup is open. It starts above every program's windows.
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), dialogs_(std::move(dialogs)) {
    // Closing by Esc, by Cancel or from print_now() therefore also destroys the popup. Code that
    // may run after that, such as the callback waiting for the printer, has to hold a QPointer and
    // test it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Quick label - check details"));
    resize(WIDTH, HEIGHT);
    setObjectName(QStringLiteral("quick_popup"));
    // The rule is tied to the object name, so it does not cascade into the child widgets, which
    // carry their own sheets. Renaming the object without changing the rule would lose the white
    // background.
    setStyleSheet(QStringLiteral("#quick_popup { background: #ffffff; }"));
    // Qt does not paint a style sheet background on a plain QWidget subclass unless this attribute
    // is set.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header band.
    auto* header = new QFrame(this);
    header->setFixedHeight(40);
    header->setStyleSheet(QStringLiteral("QFrame { background: #0b5ed7; }"));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    header_row->addWidget(make_label(QStringLiteral("  Quick label print"), ui_font(12, true),
                                     QStringLiteral("color: white; background: #0b5ed7; "
                                                    "padding-top: 8px; padding-bottom: 8px;"),
                                     header));
    header_row->addStretch(1);
    captured_at_label_ = make_label(QString(), ui_font(9),
                                    QStringLiteral("color: white; background: #0b5ed7;"), header);
    captured_at_label_->setObjectName(QStringLiteral("captured_at"));
    header_row->addWidget(captured_at_label_);
    header_row->addSpacing(12);
    outer->addWidget(header);

    // Body.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("quick_body"));
    body->setStyleSheet(QStringLiteral("#quick_body { background: #ffffff; }"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(0);
    const QString white = QStringLiteral("background: #ffffff;");
    auto add_left = [&](QWidget* w) {
        // Without the alignment the layout would stretch the widget across the whole column.
        column->addWidget(w, 0, Qt::AlignLeft);
    };
    // A field's label names it for a screen reader too.
    auto add_field_label = [&](const QString& text, QLineEdit* field, const QString& name) {
        auto* label = make_label(text, ui_font(10, true), white, body);
        label->setBuddy(field);
        field->setAccessibleName(name);
        add_left(label);
        column->addSpacing(2);
    };

    // Both warning lines stand above the fields, so they are read before the name. This one is
    // filled by mark_older(), the next by show_capture().
    older_label_ = make_alert_label(QStringLiteral("color: %1; background: %2; padding: 6px 8px;")
                                        .arg(style::ALERT_FG, style::ALERT_BG),
                                    body);
    older_label_->setObjectName(QStringLiteral("older_capture"));
    column->addWidget(older_label_);
    alert_label_ =
        make_alert_label(QStringLiteral("color: %1; background: #ffffff; padding-bottom: 6px;")
                             .arg(style::CONFLICT_FG),
                         body);
    alert_label_->setObjectName(QStringLiteral("capture_conflict"));
    column->addWidget(alert_label_);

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

    name_edit_ = make_field(13, 36, 5, body);
    name_edit_->setObjectName(QStringLiteral("quick_name"));
    name_edit_->setText(name);
    add_field_label(QStringLiteral("Patient Name (correct if wrong):"), name_edit_,
                    QStringLiteral("Patient name"));
    column->addWidget(name_edit_);
    name_from_label_ = make_source_label(body);
    name_from_label_->setObjectName(QStringLiteral("name_from"));
    column->addWidget(name_from_label_);
    offer_button_ = make_offer_button(body);
    column->addSpacing(2);
    add_left(offer_button_);
    column->addSpacing(12);

    dob_edit_ = make_field(13, 18, 5, body);
    dob_edit_->setObjectName(QStringLiteral("quick_dob"));
    dob_edit_->setFixedWidth(dob_edit_->minimumWidth());
    add_field_label(QStringLiteral("Date of Birth (DD/MM/YYYY):"), dob_edit_,
                    QStringLiteral("Date of birth, DD/MM/YYYY"));
    add_left(dob_edit_);
    dob_from_label_ = make_source_label(body);
    dob_from_label_->setObjectName(QStringLiteral("dob_from"));
    column->addWidget(dob_from_label_);
    dob_year_warning_ = make_year_warning(body);
    column->addWidget(dob_year_warning_);
    column->addSpacing(12);

    notes_edit_ = make_field(12, 36, 4, body);
    notes_edit_->setObjectName(QStringLiteral("quick_notes"));
    add_field_label(QStringLiteral("Notes (optional - prints on label):"), notes_edit_,
                    QStringLiteral("Notes, optional, printed on the label"));
    column->addWidget(notes_edit_);
    column->addSpacing(14);

    auto* buttons = new QWidget(body);
    buttons->setStyleSheet(white);
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 0, 0, 0);
    button_row->setSpacing(0);
    // The number of copies goes with Print: one press, several tubes.
    auto* copies_label = make_label(QStringLiteral("Copies"), ui_font(10, true), white, buttons);
    // Enter in it prints.
    copies_spin_ = style::make_copies_box(
        11, [this] { print(); }, buttons);
    copies_spin_->setObjectName(QStringLiteral("quick_copies"));
    copies_label->setBuddy(copies_spin_);
    cancel_button_ = style::make_button(QStringLiteral("Cancel"), ui_font(10),
                                        QStringLiteral("QPushButton { background: #e9ecef; "
                                                       "color: #1a1a2e; border: none; padding: 6px "
                                                       "14px; }"),
                                        false, buttons);
    cancel_button_->setObjectName(QStringLiteral("quick_cancel"));
    cancel_button_->setAccessibleName(QStringLiteral("Cancel (Esc)"));
    print_button_ = style::make_button(QStringLiteral("Print"), ui_font(11, true),
                                       QStringLiteral("QPushButton { background: #0b5ed7; color: "
                                                      "white; border: none; padding: 6px 18px; }"),
                                       true, buttons);
    print_button_->setObjectName(QStringLiteral("quick_print"));
    print_button_->setAccessibleName(QStringLiteral("Print (Enter)"));
    style::add_right_aligned(button_row,
                             {copies_label, copies_spin_, cancel_button_, print_button_});
    column->addWidget(buttons);
    busy_label_ = make_label(QString(), ui_font(9, true),
                             QStringLiteral("color: %1; background: %2; padding-top: 6px;")
                                 .arg(style::FAILED_FG, style::POPUP_BG),
                             body);
    busy_label_->setObjectName(QStringLiteral("busy_line"));
    busy_label_->hide();
    column->addWidget(busy_label_);

    column->addStretch(1);
    add_left(make_label(QStringLiteral("Press Enter to print. Esc to cancel."), ui_font(8),
                        QStringLiteral("color: #888888; background: #ffffff;"), body));
    // Beside the body, the place of the label preview.
    preview_area_ = new QWidget(this);
    preview_area_->setObjectName(QStringLiteral("quick_preview_area"));
    preview_area_->setStyleSheet(
        QStringLiteral("#quick_preview_area { background: %1; }").arg(style::POPUP_BG));
    preview_area_->setAttribute(Qt::WA_StyledBackground, true);
    auto* preview_column = new QVBoxLayout(preview_area_);
    preview_column->setContentsMargins(0, 14, 20, 14);
    preview_area_->hide();
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    body->setMinimumWidth(WIDTH); // the fields keep their room when the preview is shown
    // With stretch 0 here and 1 for the preview area, the width that show_preview() adds goes to
    // the preview and not to the fields.
    middle->addWidget(body, 0);
    middle->addWidget(preview_area_, 1);
    outer->addLayout(middle, 1);

    // Tab follows the reading order: down the fields, then along the button row.
    QWidget::setTabOrder(name_edit_, offer_button_);
    // Each call puts its second widget right after its first, so the pairs must form one chain and
    // stay in this order. The offer button keeps its place while hidden; Tab passes over it then.
    QWidget::setTabOrder(offer_button_, dob_edit_);
    QWidget::setTabOrder(dob_edit_, notes_edit_);
    QWidget::setTabOrder(notes_edit_, copies_spin_);
    QWidget::setTabOrder(copies_spin_, cancel_button_);
    QWidget::setTabOrder(cancel_button_, print_button_);

    connect(print_button_, &QPushButton::clicked, this, &QuickDOBPopup::print);
    connect(cancel_button_, &QPushButton::clicked, this, &QWidget::close);
    for (QLineEdit* field : {name_edit_, dob_edit_, notes_edit_}) {
        connect(field, &QLineEdit::returnPressed, this, &QuickDOBPopup::print_on_enter);
    }
    // A value the user edits is the user's: "typed", and no longer marked as read by OCR.
    const std::pair<QLineEdit*, QLabel*> typed[] = {{name_edit_, name_from_label_},
                                                    {dob_edit_, dob_from_label_}};
    for (const auto& [field, label] : typed) {
        // textEdited is emitted for the user's own changes, not for setText(). That is why
        // set_dob() and use_offered_name() can fill a field without its line turning to "typed";
        // with textChanged the origin would be lost each time.
        connect(field, &QLineEdit::textEdited, this, [this, field = field, label = label] {
            set_read_by_ocr(field, false);
            label->setText(QStringLiteral("typed"));
            label->show();
            update_descriptions();
        });
    }
    connect(offer_button_, &QPushButton::clicked, this, &QuickDOBPopup::use_offered_name);
    // A date the user edits is the user's to check: the print asks about it if still in doubt.
    connect(dob_edit_, &QLineEdit::textEdited, this, [this] {
        // For the date field this runs after the "typed" handler above, as slots run in the order
        // they were connected. The descriptions are built again here because the first pass still
        // saw the warning as shown.
        dob_year_warning_->hide();
        update_descriptions();
    });

    // Centred on the screen once the layout has settled (without running the event loop,
    // which could start another capture half-way through this one).
    outer->activate();
    centre_on_screen();

    show();
    raise();
    activateWindow();
    // Above every program only for a moment: long enough to come up over the clinical
    // software the hotkey was pressed in.
    QTimer::singleShot(100, this, [this] {
        // setWindowFlags() would hide the window and make it flicker or lose focus. This call
        // changes only the flags the widget remembers, so the native window has to be told
        // separately through its QWindow.
        overrideWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        if (QWindow* handle = windowHandle()) {
            handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
        }
    });

    // The cursor starts where work is most likely left: in the name when it is blank or only
    // spaces, otherwise in the date. set_dob() does not move it afterwards.
    if (name.trimmed().isEmpty()) {
        name_edit_->setFocus();
    } else {
        dob_edit_->setFocus();
    }
}

void QuickDOBPopup::keyPressEvent(QKeyEvent* event) {
    // A plain QWidget has no Esc handling of its own, unlike QDialog. The key arrives here when
    // the focused child leaves it unhandled.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Places the popup at the middle of the primary screen, rounded down.
void QuickDOBPopup::centre_on_screen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        // At 520 by 480 on a 1920 by 1080 screen this gives 700 and 300. The floor matters only
        // when the popup is larger than the screen: a difference of -125 gives -63, where integer
        // division would give -62.
        move(int(std::floor((size.width() - width()) / 2.0)),
             int(std::floor((size.height() - height()) / 2.0)));
    }
}

void QuickDOBPopup::set_dob(const QString& dob) {
    // Sets the text alone; the origin line, the amber and the year warning come from
    // show_capture().
    dob_edit_->setText(dob);
}

void QuickDOBPopup::set_print_checks(PrintChecks checks) {
    // Each check may be left empty: print() tests one before calling it, and with none set it goes
    // straight on to print_now().
    checks_ = std::move(checks);
}

void QuickDOBPopup::show_preview(PreviewRenderer render) {
    // One preview per popup: a second call is ignored, and the renderer it brought is not used.
    if (preview_) {
        return;
    }
    preview_ = new LabelPreview(std::move(render), preview_area_);
    preview_area_->layout()->addWidget(preview_);
    preview_->follow(name_edit_, dob_edit_, notes_edit_);
    preview_area_->show();
    // 48 * 8 + 2 + 20 is 406, so the popup becomes 926 wide. Resizing keeps the top left corner in
    // place, so the popup has to be centred again afterwards.
    resize(WIDTH + PREVIEW_WIDTH, HEIGHT);
    centre_on_screen();
}

QString QuickDOBPopup::source_line(capture::Source source, const QString& window_title) {
    using capture::Source;
    switch (source) {
    case Source::None:
        // show_capture() hides a line whose text is empty, so a value without a source gets no
        // line at all.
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
            // Both texts go in through one arg() call. With two calls in a row, a "%2" inside the
            // name would be taken for the second place.
            return QStringLiteral("%1 (%2)").arg(name, source_line(source, QString()));
        }
    };
    // The name that was kept comes first. If it came from the window title and the other from the
    // open record, the line starts "the window in front shows", names the first, and gives the
    // second after the semicolon.
    QString line = place(conflict.kept_from, conflict.kept) + QStringLiteral("; ") +
                   place(conflict.set_aside_from, conflict.set_aside) +
                   QStringLiteral(". Check the patient.");
    // The first phrase may begin with a small letter. Indexing is in bounds even for empty names,
    // because the fixed text is part of the line.
    line[0] = line[0].toUpper();
    return line;
}

QString QuickDOBPopup::alert_text(const capture::CaptureResult& found) {
    QStringList lines;
    // The conflict goes above the notices, one entry to a line. With neither, the result is empty
    // and show_capture() hides the red line.
    if (found.conflict) {
        lines.append(conflict_line(*found.conflict));
    }
    lines.append(found.notices);
    return lines.join(QLatin1Char('\n'));
}

void QuickDOBPopup::use_offered_name() {
    if (offered_name_.isEmpty()) {
        return;
    }
    // setText() does not emit textEdited, so the amber and the origin line have to be brought up
    // to date by hand below.
    name_edit_->setText(offered_name_);
    set_read_by_ocr(name_edit_, false);
    name_from_label_->setText(source_line(capture::Source::BestPractice, QString()));
    name_from_label_->show();
    // The date on show was found for the name just replaced. Keeping it could pair one patient's
    // name with another's date of birth; once it is empty, print() refuses until a date is
    // entered.
    dob_edit_->clear();
    set_read_by_ocr(dob_edit_, false);
    dob_from_label_->hide();
    dob_year_warning_->hide();
    update_descriptions();
    dob_edit_->setFocus();
}

// Describes the capture around the fields but does not fill them: the name came with the
// constructor and the date comes through set_dob().
void QuickDOBPopup::show_capture(const capture::CaptureResult& found, const QString& at) {
    captured_at_ = at;
    captured_at_label_->setText(QStringLiteral("Captured %1").arg(at));
    const std::pair<QLabel*, capture::Source> lines[] = {{name_from_label_, found.name_from},
                                                         {dob_from_label_, found.dob_from}};
    for (const auto& [label, source] : lines) {
        label->setText(source_line(source, found.title));
        label->setVisible(!label->text().isEmpty());
    }
    set_read_by_ocr(name_edit_, found.name_from == capture::Source::Ocr);
    set_read_by_ocr(dob_edit_, found.dob_from == capture::Source::Ocr);
    alert_label_->setText(alert_text(found));
    alert_label_->setVisible(!alert_label_->text().isEmpty());
    if (found.offered_name) {
        // "&" marks the mnemonic: Alt+U takes the offer from the keyboard.
        QString shown = *found.offered_name;
        // Only the button's text is doubled: "A & B" becomes "A && B", which Qt draws with a
        // single "&". offered_name_ keeps the name as it was found, since that is what goes into
        // the field.
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        offer_button_->setText(QStringLiteral("&Use %1, open in Best Practice").arg(shown));
        offered_name_ = *found.offered_name;
        offer_button_->show();
    }
    // The doubt alone is not enough: without a date there is nothing for the warning to point at.
    dob_year_warning_->setVisible(found.dob_year_in_doubt && found.dob.has_value());
    update_descriptions();
}

void QuickDOBPopup::update_descriptions() {
    // Only what is shown is said; the red line concerns the patient, so it goes with the name.
    auto lines = [](std::initializer_list<const QLabel*> labels) {
        QStringList said;
        for (const QLabel* label : labels) {
            // isHidden() looks at the label's own state. isVisible() would also be false while the
            // popup itself is not on screen, and the descriptions would then come out empty.
            if (!label->isHidden() && !label->text().isEmpty()) {
                said.append(label->text());
            }
        }
        return said.join(QLatin1Char('\n'));
    };
    name_edit_->setAccessibleDescription(lines({older_label_, alert_label_, name_from_label_}));
    dob_edit_->setAccessibleDescription(lines({dob_from_label_, dob_year_warning_}));
}

void QuickDOBPopup::mark_older() {
    // Repeated calls change nothing; the mark is not taken back while the popup lives.
    if (older_) {
        return;
    }
    older_ = true;
    // Uses the time stored by show_capture(); without that call first, the brackets would be
    // empty.
    older_label_->setText(
        QStringLiteral("Older capture (%1): a newer one is open. Check the patient.")
            .arg(captured_at_));
    older_label_->show();
    // Enter no longer prints here.
    print_button_->setAccessibleName(QStringLiteral("Print"));
    update_descriptions();
}

void QuickDOBPopup::print_on_enter() {
    // Enter in the name, date and notes fields comes here. In a popup marked older it does
    // nothing, so a key meant for the newer popup does not print this patient from those fields.
    if (!older_) {
        print();
    }
}

// Gives true when the request was sent and false when the popup had been closed, so a caller that
// queued it can tell whether a print came of it. The values are passed in, not read from the
// fields again.
bool QuickDOBPopup::print_now(const QString& name, const QString& dob, const QString& notes,
                              int copies) {
    if (!isVisible()) {
        return false; // closed while it waited: the user withdrew it
    }
    close(); // deleted later, after this returns
    emit print_requested(name, dob, notes, copies);
    return true;
}

void QuickDOBPopup::print() {
    // Trimmed first, so a field holding only spaces counts as missing. These copies are what is
    // checked, asked about and printed.
    const QString name = name_edit_->text().trimmed();
    const QString dob = dob_edit_->text().trimmed();
    const QString notes = notes_edit_->text().trimmed();
    const int copies = copies_spin_->value();
    if (name.isEmpty()) {
        dialogs_->warning(this, QStringLiteral("Missing name"),
                          QStringLiteral("Please enter the patient name."));
        return;
    }
    if (dob.isEmpty()) {
        dialogs_->warning(this, QStringLiteral("Missing DOB"),
                          QStringLiteral("Please enter the date of birth."));
        return;
    }
    busy_label_->hide();
    // The popup may close while the question is open: the checks are kept in a copy.
    const PrintChecks checks = checks_;
    const QPointer<QuickDOBPopup> self = this;
    // A refusal leaves the popup open with everything in place, so the date can be corrected and
    // Print pressed again.
    if (checks.confirm_dob && !checks.confirm_dob(dob)) {
        return;
    }
    // Comes before any further use of a member, since the popup may have been deleted by now; the
    // checks still work because they are a local copy.
    if (!self) {
        return; // closed while the question was open
    }
    // The print job takes one label at a time: this one waits, visibly, with what it will
    // print frozen, until the running job ends; Cancel still withdraws it.
    if (checks.printer_busy && checks.printer_busy() && checks.wait_for_printer) {
        busy_label_->setText(BUSY_TEXT);
        busy_label_->show();
        // Cancel is left out on purpose of this list. Disabling Print also keeps the same label
        // from being queued twice.
        for (QWidget* w : std::initializer_list<QWidget*>{name_edit_, dob_edit_, notes_edit_,
                                                          copies_spin_, print_button_}) {
            w->setEnabled(false);
        }
        checks.wait_for_printer([self, name, dob, notes, copies] {
            // The pointer is tested first, because a popup closed meanwhile may already be
            // deleted. If it is closed but not yet deleted, print_now() sees that it is no longer
            // visible; either way the result is false.
            return self && self->print_now(name, dob, notes, copies);
        });
        return;
    }
    print_now(name, dob, notes, copies);
}

} // namespace tw
