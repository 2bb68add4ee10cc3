/*
 * Builds the running program: the application folder and capability flags are settled first, then
 * the window, the App on it and the close handler.
 */
#include "shell/program.h"

#include "common/startup.h"
#include "shell/message_box_dialogs.h"

#include <QCoreApplication>

namespace tw {

std::unique_ptr<Program> start_program(platform::Platform platform) {
    set_app_dir(QCoreApplication::applicationDirPath());
    settle_capabilities();
    // Must be read before the platform is moved into the App below; no hotkeys object counts as
    // unavailable.
    F12_AVAILABLE = platform.hotkeys && platform.hotkeys->available();
    auto program = std::make_unique<Program>();
    program->app = std::make_unique<App>(&program->root, std::move(platform));
    program->root.set_close_handler([app = program->app.get()] { return app->close_requested(); });
    return program;
}

platform::Platform make_app_platform() {
    platform::Platform p = platform::make_real_platform();
    p.dialogs = std::make_shared<MessageBoxDialogs>();
    return p;
}

} // namespace tw
