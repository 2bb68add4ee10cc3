#include "common/diagnostics.h"
#include "platform/single_instance.h"
#include "shell/main_window.h"
#include "shell/program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    // One Tagwright per user session: a second start brings the running one to the front.
    const auto claim =
        tw::platform::claim_single_instance(QStringLiteral("Tagwright"), tw::main_window_title());
    if (!claim) {
        tw::diag::line(
            QStringLiteral("[App] Tagwright is already running: brought it to the front"));
        return 0;
    }
    const auto program = tw::start_program(tw::make_app_platform());
    program->root.show();
    return qapp.exec();
}
