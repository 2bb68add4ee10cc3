#pragma once

#include "platform/platform.h"

#include <QWidget>

class QKeyEvent;
class QLabel;
class QTreeWidget;

namespace tw {

// A non-modal viewer of the audit log, newest attempt first. It is a window of its own over
// `parent`, owned by it, and deletes itself when it closes (its Close button, or Esc). Its
// widgets carry object names: audit_table, audit_path, audit_encoding (the encoding the file
// was found in), audit_open_external, audit_refresh and audit_close.
class AuditWindow : public QWidget {
    Q_OBJECT

public:
    // Builds and shows the viewer over `parent`, then reads the file; returns at once.
    AuditWindow(QWidget* parent, platform::Platform platform);

public slots:
    // Fills, or refills, the table from the file.
    void load();
    // Opens the file with the program associated with it.
    void open_external();

protected:
    // Esc closes it, as it would a dialog: the key reaches the window from whichever of its
    // widgets has the focus and leaves it alone.
    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::Platform platform_;

    QTreeWidget* table_;
    QLabel* encoding_label_;
};

} // namespace tw
