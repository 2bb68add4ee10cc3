#pragma once

// The command line of tagwright-printer-sim: its options, read into the simulator's settings.

#include "printer-sim/printer_simulator.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace tw::printersim {

// One line on standard output, written out at once.
void say(const QString& line);

// Reads the program's command line; --help is answered there and ends the program. The
// simulator's settings: where the label pictures go (as an absolute path), how it
// misbehaves, and a log that says every event (or, with --quiet, only the labels printed and a
// hang-up). Nothing, with `problem` saying why, when an option's value is not usable.
std::optional<SimulatorConfig> read_command_line(const QCoreApplication& app, QString& problem);

} // namespace tw::printersim
