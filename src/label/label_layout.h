#pragma once

#include "common/errors.h"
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
    // The dot rows its glyphs cover, from ink_top up to ink_bottom (exclusive), counted from
    // the label's top edge; rows outside the label are cut off. Equal when it draws nothing.
    int ink_top = 0;
    int ink_bottom = 0;
    bool cut = false; // shortened and ended in "..." because it was too wide
    // The first character its font has no glyph for (drawn as an empty box), if any.
    std::optional<char32_t> missing;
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

// A label that cannot show its patient whole.
class LabelError : public Error {
public:
    explicit LabelError(const QString& message) : Error("LabelError", message) {}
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

// The same label without touching last_label.png: for showing it before it is printed.
LabelBitmap render_label_image(const QString& name, const QString& dob, int tape_width,
                               int tape_height, const QString& clinic_name, const QString& notes,
                               const QDateTime& now, LabelLayout* layout = nullptr);

// Throws LabelError when the rendered label cannot stand for its patient: a character of the
// name, date of birth or notes that its font cannot draw, a name line or the
// date of birth reaching past the top or bottom edge of the label, or a date of birth cut
// for width (a name cut for width is shown as cut and may print). `tape_width` and
// `tape_height` are the tape's size in millimetres, for the message.
void check_label_holds_patient(const LabelLayout& layout, int label_height, int tape_width,
                               int tape_height);

} // namespace tw::label
