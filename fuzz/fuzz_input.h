#pragma once

// What the text fuzz targets share: a property check, and the input bytes as a text.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace tw::fuzz {

// Stops the run (a finding) when a property does not hold.
inline void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The first byte chooses how the rest is read: odd, as UTF-8 (invalid sequences replaced);
// even, as little-endian UTF-16 units, so that lone surrogates reach the code too.
inline QString text_of(const uint8_t* data, size_t size) {
    if (size == 0) {
        return {};
    }
    if (data[0] & 1) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    }
    const size_t units = (size - 1) / 2;
    QString text(qsizetype(units), Qt::Uninitialized);
    for (size_t i = 0; i < units; ++i) {
        text[qsizetype(i)] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    }
    return text;
}

} // namespace tw::fuzz
