// A manual print from the "Print Label" action to the Printed state, on the printer simulator
// through a real serial port, as a ratio to the protocol's pacing floor: every answered
// exchange waits out one 0.5 s read time-out, plus the 0.3 s pause before END_PRINT, 0.1 s
// before each repeated END_PRINT and, when the printer is woken, the 0.3 s after the probes.
// Then copies: three copies in one print against one label, both without the wake-up (aim: at
// most 3 times one label plus 5 %). Reports the peak memory of the process as well.
// Usage: print_job_bench [prints, default 3]

#include "common/startup.h"
#include "platform/platform.h"
#include "printer-sim/printer_simulator.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

class SimulatorPort : public tw::platform::SerialPorts {
public:
    explicit SimulatorPort(QString path) : path_(std::move(path)) {}
    QList<tw::platform::SerialPortRecord> list_ports() override {
        tw::platform::SerialPortRecord r;
        r.device = path_;
        r.description = QStringLiteral("NIIMBOT B1");
        return {r};
    }

private:
    QString path_;
};

// Runs the event loop until `done` holds.
template <typename Done> void run_until(Done done) {
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Clicks Print Label and gives the seconds to the Printed state (or a failure). The job runs
// beside the GUI; the printer's state after the label is read after Printed, and the next
// click waits for it as a person typing the next patient would.
double click_to_printed(tw::App& app, QWidget& root) {
    QElapsedTimer timer;
    timer.start();
    root.findChild<QPushButton*>(QStringLiteral("print_button"))->click();
    run_until([&] {
        return !root.findChild<QLabel*>(QStringLiteral("status_text"))
                    ->text()
                    .startsWith(QStringLiteral("Printing"));
    });
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    run_until([&] { return !app.printing(); });
    return wall;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int prints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    tw::set_app_dir(dir.path());
    tw::settle_capabilities();

    tw::printersim::SimulatorConfig config;
    tw::printersim::PrinterSimulator sim(std::move(config));
    tw::platform::Platform platform = tw::make_app_platform();
    platform.serial_ports = std::make_shared<SimulatorPort>(sim.port_path());

    tw::MainWindow root;
    tw::App app(&root, platform);
    root.show();

    double worst = 0;
    for (int i = 0; i < prints; ++i) {
        sim.clear_received();
        root.findChild<QLineEdit*>(QStringLiteral("name_edit"))
            ->setText(QStringLiteral("Jane Citizen-Smith"));
        root.findChild<QLineEdit*>(QStringLiteral("dob_edit"))
            ->setText(QStringLiteral("01/02/1990"));
        root.findChild<QLineEdit*>(QStringLiteral("notes_edit"))
            ->setText(QStringLiteral("fasting bloods, collected 08:30 by the practice nurse"));
        const double wall = click_to_printed(app, root);
        if (root.findChild<QLabel*>(QStringLiteral("status_text"))->text() !=
            QStringLiteral("Printed!")) {
            std::printf(
                "print %d failed: %s\n", i + 1,
                qPrintable(root.findChild<QLabel*>(QStringLiteral("status_detail"))->text()));
            return 1;
        }
        const auto types = sim.request_types();
        const auto end_prints = std::count(types.begin(), types.end(), std::uint8_t(0xF3));
        const bool woke = std::count(types.begin(), types.end(), std::uint8_t(0x40)) > 0;
        // The heartbeat after the label is read once Printed is shown: not in the floor.
        const auto before_printed = types.size() - 1;
        const double floor =
            double(before_printed) * 0.5 + 0.3 + double(end_prints - 1) * 0.1 + (woke ? 0.3 : 0.0);
        const double ratio = wall / floor;
        worst = std::max(worst, ratio);
        std::printf("print %d%s: %.3f s to Printed, %zu answered exchanges, floor %.3f s, "
                    "ratio %.4f\n",
                    i + 1, woke ? " (wakes the printer)" : "", wall, before_printed, floor, ratio);
    }
    // Copies: the best of three tries of each, so that a busy machine does not decide it.
    auto timed_print = [&](int copies) {
        root.findChild<QSpinBox*>(QStringLiteral("copies_spin"))->setValue(copies);
        root.findChild<QLineEdit*>(QStringLiteral("name_edit"))
            ->setText(QStringLiteral("Jane Citizen-Smith"));
        root.findChild<QLineEdit*>(QStringLiteral("dob_edit"))
            ->setText(QStringLiteral("01/02/1990"));
        return click_to_printed(app, root);
    };
    double one = 1e9;
    double three = 1e9;
    for (int i = 0; i < 3; ++i) {
        one = std::min(one, timed_print(1));
        three = std::min(three, timed_print(3));
    }
    if (root.findChild<QLabel*>(QStringLiteral("status_text"))->text() !=
        QStringLiteral("Printed 3 labels!")) {
        std::printf("copies failed: %s\n",
                    qPrintable(root.findChild<QLabel*>(QStringLiteral("status_detail"))->text()));
        return 1;
    }
    std::printf("copies: one label %.3f s, three copies %.3f s, ratio to three labels %.4f "
                "(aim: at most 1.05)\n",
                one, three, three / (3 * one));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("worst ratio %.4f (aim: at most 1.05); peak memory %.1f MB\n", worst,
                double(usage.ru_maxrss) / 1024.0);
    return 0;
}
