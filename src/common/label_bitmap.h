#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace tw {

// A label as the printer sees it: one dot per 1/8 mm, row 0 at the top. Each dot is stored
// in a byte of its own: 1 = white paper, 0 = black ink.
struct LabelBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots; // width * height, row by row

    LabelBitmap() = default;
    LabelBitmap(int w, int h) : width(w), height(h), dots(size_t(w) * size_t(h), 1) {}

    bool is_paper(int x, int y) const { return dots[size_t(y) * size_t(width) + size_t(x)] != 0; }
    bool is_ink(int x, int y) const { return !is_paper(x, y); }
    void set_ink(int x, int y, bool ink) {
        dots[size_t(y) * size_t(width) + size_t(x)] = ink ? 0 : 1;
    }

    friend bool operator==(const LabelBitmap&, const LabelBitmap&) = default;
};

// 8-bit greyscale picture of a bitmap: ink 0, paper 255.
QImage to_grayscale_image(const LabelBitmap& bitmap);

// The bitmap of a picture: a dot is ink where the picture is darker than mid-grey.
LabelBitmap from_image(const QImage& image);

} // namespace tw
