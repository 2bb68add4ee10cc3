#include "shell/main_window.h"

#include <QCloseEvent>

namespace tw {

MainWindow::MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_handler_) {
        close_handler_();
    }
    event->accept();
}

} // namespace tw
