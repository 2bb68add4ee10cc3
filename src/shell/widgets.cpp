/*
 * Builds the shared widgets with their fonts, style sheets and sizes already set, so each window
 * only has to place and connect them. Each builder passes `parent` to Qt, which then deletes the
 * widget along with that parent; a null parent leaves this to the caller or a later layout. The
 * copies box alone needs a subclass, because it handles Enter itself.
 */
#include "shell/widgets.h"

#include "shell/print_job.h"
#include "shell/style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tw::style {

namespace {

class CopiesBox : public QSpinBox {
public:
    CopiesBox(std::function<void()> on_enter, QWidget* parent)
        : QSpinBox(parent), on_enter_(std::move(on_enter)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Key_Return is the main Enter key, Key_Enter the keypad's. With an empty `on_enter_` both
        // fall through to the spin box, as calling an empty std::function would throw.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && on_enter_) {
            interpretText(); // a number typed and not yet taken counts
            on_enter_();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }

private:
    std::function<void()> on_enter_;
};

} // namespace

QLabel* make_label(const QString& text, const QFont& font, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(style);
    return label;
}

QLineEdit* make_field(int points, int chars, int pad_y, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFont(ui_font(points));
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; padding: %2px 2px; background: %3; }")
            .arg(FIELD_BORDER)
            .arg(pad_y)
            .arg(FIELD_BG));
    // Measured after setFont, so the width follows the font in use. With a 7-pixel "0" and `chars`
    // 10 the minimum is 7 * 10 + 8 = 78 pixels; the 8 covers the side borders and padding, 6
    // together.
    const QFontMetrics fm(field->font());
    field->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * chars + 8);
    return field;
}

QPushButton* make_button(const QString& text, const QFont& font, const QString& style, bool hand,
                         QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font);
    if (hand) {
        button->setCursor(Qt::PointingHandCursor);
    }
    button->setStyleSheet(style);
    button->setAutoDefault(false);
    return button;
}

QSpinBox* make_copies_box(int points, std::function<void()> on_enter, QWidget* parent) {
    auto* box = new CopiesBox(std::move(on_enter), parent);
    box->setObjectName(QStringLiteral("copies"));
    box->setFont(ui_font(points));
    box->setRange(1, MAX_COPIES);
    box->setValue(1);
    box->setAccessibleName(QStringLiteral("Copies"));
    return box;
}

void add_right_aligned(QHBoxLayout* row, std::initializer_list<QWidget*> buttons) {
    // The stretch takes up the spare width. Neighbouring buttons get 4 + 4 = 8 pixels from these
    // spacers, the last one 4 after it.
    row->addStretch(1);
    for (QWidget* b : buttons) {
        row->addSpacing(4);
        row->addWidget(b);
        row->addSpacing(4);
    }
}

} // namespace tw::style
