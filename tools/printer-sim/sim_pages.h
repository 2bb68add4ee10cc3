#pragma once

// The labels the simulator prints: each page assembled from its image rows as they arrive,
// and written out as a picture.

#include "common/label_bitmap.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tw::printersim {

// One page, sized by its dimension request, filled in row by row.
class Page {
public:
    Page(int dots, int rows);

    // Takes the data of the page's `arrived`-th image row packet (counted from 0): row number,
    // three zero counts and a 1, then the dots, aligned to the right. What is wrong with it,
    // if anything: a row out of turn or with a bad header, or one that does not fit the page
    // (which is then left out).
    std::vector<QString> take_row(const QByteArray& data, int arrived);

    // Rows that never arrived.
    int missing_rows() const;

    const LabelBitmap& bitmap() const { return bitmap_; }

private:
    LabelBitmap bitmap_;
    std::vector<bool> rows_seen_;
};

// Where printed labels go as pictures: label-NNNN.png in one folder, numbered on from the
// files an earlier run left there instead of overwriting them.
class LabelPictures {
public:
    // No folder: no pictures.
    LabelPictures() = default;
    // Makes the folder when it is missing and notes the highest number already in it.
    explicit LabelPictures(const QString& dir);

    // Writes the run's `number`-th label; the file's path. Empty when there is no folder or
    // the file could not be written, which `failed` then names.
    QString write(const LabelBitmap& label, int number, QString& failed) const;

private:
    QString dir_;
    int numbers_before_ = 0;
};

} // namespace tw::printersim
