/*
 * Builds a label bitmap from image row packets and saves bitmaps as numbered PNG files. A page
 * gets its size when it is made, then takes rows one at a time, marking each row number it has
 * drawn so that the gaps can be counted afterwards. Faults in a row come back as text and do not
 * stop the page, so later rows are still taken.
 */
#include "printer-sim/sim_pages.h"

#include "printer-sim/sim_protocol.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdint>

namespace tw::printersim {

namespace {

// The highest N among the folder's label-N.png files; 0 when there are none.
int highest_png_number(const QString& dir) {
    int highest = 0;
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("label-*.png")}, QDir::Files | QDir::Readable);
    for (const QString& name : names) {
        bool ok = false;
        // Cuts off the 6 characters of "label-" and the 4 of ".png": label-0012.png has 14, so 8
        // to 11 digits aside, mid(6, 4) gives "0012", read as 12. A name with something other than
        // a number there is ignored.
        const int n = name.mid(6, name.size() - 10).toInt(&ok, 10);
        if (ok && n > highest) {
            highest = n;
        }
    }
    return highest;
}

} // namespace

Page::Page(int dots, int rows) : bitmap_(dots, rows), rows_seen_(std::size_t(rows), false) {}

std::vector<QString> Page::take_row(const QByteArray& data, int arrived) {
    std::vector<QString> wrong;
    const int width = bitmap_.width;
    const int row_bytes = (width + 7) / 8;
    // Unused bits at the front of the row: 100 dots take 13 bytes, or 104 bits, so the first 4 are
    // skipped.
    const int pad = row_bytes * 8 - width;
    const int y = data.size() >= 2 ? (std::uint8_t(data[0]) << 8) | std::uint8_t(data[1]) : -1;
    // Row number, three zero counts and a 1, then the dots; rows come top to bottom.
    const QByteArray header = data.left(6);
    if (header.size() < 6 || header[2] != 0 || header[3] != 0 || header[4] != 0 || header[5] != 1 ||
        y != arrived) {
        wrong.push_back(QStringLiteral("row %1 of the page came with the header '%2'")
                            .arg(arrived)
                            .arg(hex(header)));
    }
    // Only a wrong size or row number keeps a row out; one that fails just the header check above
    // is still drawn, at the number it carries.
    if (data.size() != 6 + row_bytes || y < 0 || y >= bitmap_.height) {
        wrong.push_back(QStringLiteral("a row of %1 bytes numbered %2 does not fit a page of "
                                       "%3 x %4 dots")
                            .arg(data.size())
                            .arg(y)
                            .arg(width)
                            .arg(bitmap_.height));
    } else {
        const char* bits = data.constData() + 6;
        for (int x = 0; x < width; ++x) {
            const int pos = pad + x;
            bitmap_.set_ink(x, y, (std::uint8_t(bits[pos >> 3]) >> (7 - (pos & 7))) & 1);
        }
        rows_seen_[std::size_t(y)] = true;
    }
    return wrong;
}

int Page::missing_rows() const {
    return int(std::count(rows_seen_.begin(), rows_seen_.end(), false));
}

LabelPictures::LabelPictures(const QString& dir) : dir_(dir) {
    if (!dir_.isEmpty()) {
        QDir().mkpath(dir_);
        numbers_before_ = highest_png_number(dir_);
    }
}

QString LabelPictures::write(const LabelBitmap& label, int number, QString& failed) const {
    if (dir_.isEmpty()) {
        return QString();
    }
    // Numbering goes on after the highest file found at construction: with label-0012.png there,
    // label 1 becomes label-0013.png.
    const QString path = QDir(dir_).filePath(
        QStringLiteral("label-%1.png").arg(numbers_before_ + number, 4, 10, QLatin1Char('0')));
    if (!to_grayscale_image(label).save(path, "PNG")) {
        failed = path;
        return QString();
    }
    return path;
}

} // namespace tw::printersim
