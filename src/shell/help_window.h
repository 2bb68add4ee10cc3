#pragma once

#include <QString>
#include <QWidget>

namespace tw {

// The help text with the configured hotkey put in at its two places. `hotkey_on_x11`: the
// hotkey works here through an X11 desktop, which the text then says, with what Linux lacks.
QString help_text(const QString& hotkey, bool hotkey_on_x11 = false);

// A non-modal child window showing `text` read-only in a text area named help_text. It is
// owned by `parent` and deletes itself when closed.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    // Builds and shows the window over `parent`; returns at once.
    HelpWindow(QWidget* parent, const QString& text);
};

} // namespace tw
