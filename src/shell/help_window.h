#pragma once

#include <QString>

class QWidget;
class QPlainTextEdit;

namespace tw {

// The help text with the configured hotkey put in at its two places.
QString help_text(const QString& hotkey);

// A non-modal child window showing `text` read-only. The window deletes itself when closed.
class HelpWindow {
public:
    HelpWindow(QWidget* parent, const QString& text);
    QWidget* win;
};

} // namespace tw
