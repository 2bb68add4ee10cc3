#include "shell/program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    const auto program = tw::start_program(tw::make_app_platform());
    program->root.show();
    return qapp.exec();
}
