#include "common/startup.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    tw::set_app_dir(QCoreApplication::applicationDirPath());
    tw::settle_capabilities();

    tw::MainWindow root;
    tw::App app(&root, tw::platform::make_real_platform());
    root.set_close_handler([&app] { app._on_close(); });
    root.show();
    return qapp.exec();
}
