#pragma once

#include <QString>

class QWidget;
class QPlainTextEdit;

namespace tw {

// The help text with the configured hotkey put in at its two places. `hotkey_on_x11`: the
// hotkey works here through an X11 desktop, which the text then says, with what Linux lacks.
QString help_text(const QString& hotkey, bool hotkey_on_x11 = false);

// A non-modal child window showing `text` read-only. The window deletes itself when closed.
class HelpWindow {
public:
    HelpWindow(QWidget* parent, const QString& text);
    QWidget* win;
};

} // namespace tw
