/*
 * Converts between one-byte-per-dot label bitmaps and Qt greyscale images, row by row.
 */
#include "common/label_bitmap.h"

namespace tw {

QImage to_grayscale_image(const LabelBitmap& bitmap) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_Grayscale8);
    for (int y = 0; y < bitmap.height; ++y) {
        // Asked for on each row, since QImage pads rows to four bytes.
        uchar* row = image.scanLine(y);
        for (int x = 0; x < bitmap.width; ++x) {
            row[x] = bitmap.is_paper(x, y) ? 255 : 0;
        }
    }
    return image;
}

LabelBitmap from_image(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    LabelBitmap bitmap(grey.width(), grey.height());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            // 127 becomes ink and 128 paper, so the 0 and 255 written above come back unchanged.
            bitmap.set_ink(x, y, row[x] < 128);
        }
    }
    return bitmap;
}

} // namespace tw
