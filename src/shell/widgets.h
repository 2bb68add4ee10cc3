#pragma once

// Small builders for the widgets the program's windows share.

#include <QFont>
#include <QString>

#include <functional>
#include <initializer_list>

class QHBoxLayout;
class QSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tw::style {

// A label showing `text` as plain text (a captured window title is never read as markup).
QLabel* make_label(const QString& text, const QFont& font, const QString& style, QWidget* parent);

// A single-line field `chars` characters wide in the UI font at `points`, with a solid
// 1-pixel border and `pad_y` pixels inside above and below the text.
QLineEdit* make_field(int points, int chars, int pad_y, QWidget* parent);

// A push button that Enter in a field never presses (the windows bind Enter themselves);
// `hand` gives it the pointing-hand cursor.
QPushButton* make_button(const QString& text, const QFont& font, const QString& style, bool hand,
                         QWidget* parent);

// The "Copies" box, 1 to 10 labels, starting at 1, in the UI font at `points`. Enter in it
// runs `on_enter` (the window's print).
QSpinBox* make_copies_box(int points, std::function<void()> on_enter, QWidget* parent);

// Puts `buttons` at the right end of `row`, in order, each with 4 pixels on either side.
void add_right_aligned(QHBoxLayout* row, std::initializer_list<QWidget*> buttons);

} // namespace tw::style
