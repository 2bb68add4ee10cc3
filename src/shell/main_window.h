#pragma once

#include <QWidget>

#include <functional>

namespace tw {

// The root window. Its close request runs the handler main() installs.
class MainWindow : public QWidget {
public:
    MainWindow();
    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> close_handler_;
};

} // namespace tw
