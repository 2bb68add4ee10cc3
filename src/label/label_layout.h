#pragma once

#include "common/label_bitmap.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tw::label {

inline constexpr int DPM = 8;           // dots per millimetre
inline constexpr int PRINTABLE_MM = 48; // widest printable width in millimetres
inline constexpr int MIN_ONELINE_FONT = 30;
inline constexpr int MIN_FONT = 18;
inline constexpr int SAFE_BOTTOM = 125; // lowest dot row a notes line may reach

// One text as it was laid out on the label.
struct DrawnText {
    QString text;
    double x = 0;      // left end of the text
    int y = 0;         // top of its line (the text's ascent starts here)
    int size = 0;      // the font's size: the size asked for, or the built-in font's own size
    QString font_file; // the TrueType file it was drawn in; empty for the built-in font
};

enum class NamePath { OneLine, TwoLines, Forced };

// Where a rendering put each text, top to bottom.
struct LabelLayout {
    DrawnText stamp;
    std::optional<DrawnText> clinic; // absent when there is no clinic name
    NamePath name_path = NamePath::OneLine;
    QList<DrawnText> name_lines; // one line, or two (the second may be empty when forced)
    DrawnText dob;
    QList<DrawnText> notes_lines; // none, one or two
};

// Lays out one patient label as a bitmap of min(tape_width, 48) x 8 by tape_height x 8 dots
// and replaces last_label.png in APP_DIR with a greyscale picture of it (failures of that
// write are ignored). The time stamp shows the current local time. Throws
// ComponentMissingError when the imaging component is missing; needs a QGuiApplication.
LabelBitmap generate_label_image(const QString& name, const QString& dob, int tape_width = 50,
                                 int tape_height = 30, const QString& clinic_name = QString(),
                                 const QString& notes = QString());

// The same, with the time stamp taken from `now`; `layout`, when given, receives where each
// text was put.
LabelBitmap generate_label_image(const QString& name, const QString& dob, int tape_width,
                                 int tape_height, const QString& clinic_name, const QString& notes,
                                 const QDateTime& now, LabelLayout* layout = nullptr);

} // namespace tw::label
