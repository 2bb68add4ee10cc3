#pragma once

#include "platform/platform.h"

namespace tw {

// The dialogs seam as real message boxes; each call blocks until the user closes the box.
class MessageBoxDialogs : public platform::Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace tw
