#pragma once

#include <QString>

#include <ostream>

// How GoogleTest prints a QString in a failure message: its text in double quotes. Found by
// argument-dependent lookup, so it stays in QString's (global) namespace.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
