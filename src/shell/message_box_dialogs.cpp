/*
 * Shows each message in a standard QMessageBox through its static calls, with the icon that suits
 * its kind.
 */
#include "shell/message_box_dialogs.h"

#include <QMessageBox>

namespace tw {

void MessageBoxDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void MessageBoxDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void MessageBoxDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

// Returns true only for Yes. No is the default button, so Enter pressed without thought, like
// Escape, gives false.
bool MessageBoxDialogs::question(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace tw
