// tagwright-printer-sim: a NIIMBOT B1 stand-in on a pseudo-terminal, for trying Tagwright
// without a printer. It prints the port's path; set "com_port" in settings.json to it.

#include "printer-sim/printer_simulator.h"
#include "printer-sim/sim_options.h"

#include <QCoreApplication>

#include <csignal>
#include <ctime>

int main(int argc, char** argv) {
    using tw::printersim::say;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tagwright-printer-sim"));

    QString problem;
    std::optional<tw::printersim::SimulatorConfig> config =
        tw::printersim::read_command_line(app, problem);
    if (!config) {
        say(problem);
        return 2;
    }
    const QString png_dir = config->png_dir;

    // Wait for Ctrl+C or a termination request on this thread; the simulator runs on its own.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        tw::printersim::PrinterSimulator sim(std::move(*config));
        say(QStringLiteral("Printer simulator on %1").arg(sim.port_path()));
        say(QStringLiteral("Labels are written to %1").arg(png_dir));
        say(QStringLiteral(
                "Point Tagwright at it: \"com_port\": \"%1\" in settings.json. Ctrl+C stops.")
                .arg(sim.port_path()));
        const timespec tick{0, 200'000'000};
        while (!sim.hung_up()) {
            if (sigtimedwait(&stop_signals, nullptr, &tick) > 0) {
                break;
            }
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("Printer simulator failed: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    return 0;
}
