#include "shell/program.h"

#include "common/startup.h"

#include <QCoreApplication>

namespace tw {

std::unique_ptr<Program> start_program(platform::Platform platform) {
    set_app_dir(QCoreApplication::applicationDirPath());
    settle_capabilities();
    auto program = std::make_unique<Program>();
    program->app = std::make_unique<App>(&program->root, std::move(platform));
    program->root.set_close_handler([app = program->app.get()] { app->_on_close(); });
    return program;
}

} // namespace tw
