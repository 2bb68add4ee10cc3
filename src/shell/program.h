#pragma once

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/main_window.h"

#include <memory>

namespace tw {

// The running program: the root window and the one App built on it.
struct Program {
    MainWindow root;
    std::unique_ptr<App> app;
};

// Start-up up to the event loop: settles APP_DIR (the folder of the program's main file) and
// the capability flags (F12_AVAILABLE from the platform's hotkeys), creates the root window,
// constructs App on it and installs the close handler. The caller shows the window and runs the
// event loop. Needs a QApplication.
std::unique_ptr<Program> start_program(platform::Platform platform);

// The platform of this system with the shell's message boxes: what main() runs on.
platform::Platform make_app_platform();

} // namespace tw
