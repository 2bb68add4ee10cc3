// The window while a 10-copy print runs on the printer simulator: the GUI thread's longest
// stall (the longest gap between two turns of its event loop, the popups' own building left
// out; aim under 50 ms), and hotkey presses made during the print to their popup painted (aim
// under 150 ms). The fake platform
// stands in for the desktop; the printer is the simulator through a real serial port.
// Run with QT_QPA_PLATFORM=offscreen.
#include "common/startup.h"
#include "fakes/fake_platform.h"
#include "fakes/temp_app_dir.h"
#include "popup_painted.h"
#include "printer-sim/printer_simulator.h"
#include "shell/app.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using tw::bench::PopupPainted;

const std::string BP_TITLE = "Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980";

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    tw::fakes::TempAppDir dir;
    tw::IMAGING_AVAILABLE = tw::SERIAL_AVAILABLE = tw::THERMLINK_AVAILABLE = true;
    tw::F12_AVAILABLE = true;
    tw::printersim::PrinterSimulator sim;
    tw::fakes::FakePlatform fake;
    tw::platform::SerialPortRecord port;
    port.device = sim.port_path();
    port.description = QStringLiteral("NIIMBOT B1");
    fake.serial_ports->ports = {port};
    const auto front = fake.desktop->add(tw::fakes::FakeWindow{BP_TITLE, true, 42, 0, {}, false});

    tw::MainWindow root;
    tw::App app(&root, fake.platform());
    root.show();
    QElapsedTimer clock;
    clock.start();
    while (!root.windowHandle()->isExposed() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Every turn of the event loop runs this timer once.
    qint64 last_turn = 0;
    qint64 longest_stall = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last_turn > 0) {
            longest_stall = std::max(longest_stall, now - last_turn);
        }
        last_turn = now;
    });

    app.print_label(QStringLiteral("Jane Citizen-Smith"), QStringLiteral("01/02/1990"),
                    QStringLiteral("manual"), QString(), 10);
    last_turn = 0;
    turns.start();
    const qint64 print_started = clock.elapsed();
    std::vector<double> press_ms;
    qint64 next_press = print_started + 2000;
    while (app.printing()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() >= next_press) {
            // Building and painting the popup is the press's own time, measured below.
            turns.stop();
            PopupPainted painted;
            qApp->installEventFilter(&painted);
            QElapsedTimer press;
            press.start();
            fake.hotkeys->press(BP_TITLE, front);
            while (!painted.popup && press.elapsed() < 5000) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            press_ms.push_back(double(press.nsecsElapsed()) / 1e6);
            qApp->removeEventFilter(&painted);
            if (painted.popup) {
                painted.popup->close();
            }
            next_press = clock.elapsed() + 4000;
            last_turn = 0;
            turns.start();
        }
    }
    turns.stop();
    const double print_s = double(clock.elapsed() - print_started) / 1000.0;
    std::printf("10 copies in %.1f s (%s); labels printed %d\n", print_s,
                qPrintable(root.findChild<QLabel*>(QStringLiteral("status_text"))->text()),
                sim.labels_printed());
    std::printf("GUI thread's longest stall during the print: %.1f ms (aim: under 50)\n",
                double(longest_stall) / 1e6);
    if (!press_ms.empty()) {
        std::sort(press_ms.begin(), press_ms.end());
        std::printf("hotkey press to popup painted during the print: %zu presses, median %.1f "
                    "ms, worst %.1f ms (aim: under 150)\n",
                    press_ms.size(), press_ms[press_ms.size() / 2], press_ms.back());
    }
    app.close_requested();
    return 0;
}
