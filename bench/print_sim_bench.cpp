// Prints labels on the printer simulator through a real serial port and compares the wall
// time with the protocol's own pacing floor: every answered exchange waits out one 0.5 s read
// time-out, plus the 0.3 s pause before END_PRINT and 0.1 s before each repeated END_PRINT.
// Usage: print_sim_bench [labels, default 3]

#include "common/startup.h"
#include "printer-sim/printer_simulator.h"
#include "printer/printer_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tw::settle_capabilities();
    const int labels = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dir;
    tw::printersim::SimulatorConfig config;
    config.png_dir = dir.path();
    tw::printersim::PrinterSimulator sim(std::move(config));

    tw::LabelBitmap bitmap(384, 240);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; x += 3) {
            bitmap.set_ink(x, y, (x + y) % 7 == 0);
        }
    }

    double worst = 0;
    double total_ratio = 0;
    for (int i = 0; i < labels; ++i) {
        sim.clear_received();
        QElapsedTimer timer;
        timer.start();
        tw::printer::print_to_niimbot(bitmap, sim.port_path());
        const double wall = double(timer.nsecsElapsed()) / 1e9;

        const auto types = sim.request_types();
        const auto end_prints = std::count(types.begin(), types.end(), std::uint8_t(0xF3));
        const double floor = double(types.size()) * 0.5 + 0.3 + double(end_prints - 1) * 0.1;
        const double ratio = wall / floor;
        worst = std::max(worst, ratio);
        total_ratio += ratio;
        std::printf("label %d: %.3f s for %zu answered exchanges; floor %.3f s; ratio %.4f\n",
                    i + 1, wall, types.size(), floor, ratio);
    }
    std::printf("mean ratio %.4f, worst %.4f (aim: at most 1.05)\n", total_ratio / labels, worst);
    return sim.labels_printed() == labels ? 0 : 1;
}
