#pragma once

#include "platform/platform.h"

class QLabel;
class QTreeWidget;
class QWidget;

namespace tw {

// A non-modal viewer of the audit log, newest attempt first. The window deletes itself when
// closed.
class AuditWindow {
public:
    AuditWindow(QWidget* parent, platform::Platform platform);

    // Fills, or refills, the table from the file.
    void _load();
    // Opens the file with the program associated with it.
    void _open_external();

    QWidget* win;
    QTreeWidget* tree;
    // The encoding the file was found in, once it has been read.
    QLabel* encoding_label;

private:
    platform::Platform platform_;
};

} // namespace tw
