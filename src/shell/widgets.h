#pragma once

// Small builders for the widgets the program's windows share.

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace tw::style {

// A label showing `text` as plain text (a captured window title is never read as markup).
QLabel* make_label(const QString& text, const QFont& font, const QString& style, QWidget* parent);

// A single-line field `chars` characters wide in the UI font at `points`, with a solid
// 1-pixel border and `pad_y` pixels inside above and below the text.
QLineEdit* make_field(int points, int chars, int pad_y, QWidget* parent);

} // namespace tw::style
