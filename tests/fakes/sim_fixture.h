#pragma once

#include "common/label_bitmap.h"
#include "fakes/pty.h"
#include "printer-sim/printer_simulator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw::fakes {

// A label with no symmetry to hide a flipped, shifted or mirrored row: a frame, a diagonal
// and a scatter of dots.
inline LabelBitmap sample_label(int width = 384, int height = 240, unsigned seed = 1) {
    LabelBitmap bitmap(width, height);
    unsigned state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const bool diagonal = x == y || x == y + 1;
            const bool scatter = x > width / 2 && ((state >> 16) & 7) == 0;
            bitmap.set_ink(x, y, frame || diagonal || scatter);
        }
    }
    return bitmap;
}

// The requests the simulator received, image rows left out, as "type data" in hexadecimal.
inline std::vector<std::string> requests(const printersim::PrinterSimulator& sim) {
    std::vector<std::string> out;
    for (const printersim::ReceivedFrame& f : sim.received()) {
        if (f.type != 0x85) {
            out.push_back(QByteArray(1, char(f.type)).toHex().toStdString() + " " +
                          f.data.toHex(' ').toStdString());
        }
    }
    return out;
}

inline int rows_received(const printersim::PrinterSimulator& sim) {
    int rows = 0;
    for (const printersim::ReceivedFrame& f : sim.received()) {
        rows += f.type == 0x85;
    }
    return rows;
}

// The simulator's protocol errors, one a line; empty when the client spoke correctly.
inline std::string protocol_errors(const printersim::PrinterSimulator& sim) {
    std::string out;
    for (const QString& line : sim.protocol_errors()) {
        out += line.toStdString() + "\n";
    }
    return out;
}

// A simulator per test, writing its PNG files to a temporary folder. Unless a test says
// otherwise, whatever the client sent must have been correct protocol.
class SimulatorTest : public ::testing::Test {
protected:
    void start(const printersim::Behaviour& behaviour = {}) {
        printersim::SimulatorConfig config;
        config.behaviour = behaviour;
        config.png_dir = png_dir.path();
        sim = std::make_unique<printersim::PrinterSimulator>(std::move(config));
    }

    void TearDown() override {
        if (sim && expect_clean_protocol) {
            EXPECT_EQ(protocol_errors(*sim), "");
        }
    }

    QTemporaryDir png_dir;
    std::unique_ptr<printersim::PrinterSimulator> sim;
    bool expect_clean_protocol = true;
};

} // namespace tw::fakes
