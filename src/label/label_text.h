#pragma once

// The text steps of the label layout: finding and loading its fonts, measuring, splitting
// and drawing text. Used by the layout and its tests only.

#include "common/label_bitmap.h"
#include "label/label_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QPainter;

namespace tw::label::detail {

// A font loaded for one size.
struct LabelFont {
    QRawFont raw;
    int size = 0; // the size asked for, or the built-in font's own size
    QString file; // the TrueType file; empty for the built-in font

    bool is_builtin() const { return file.isEmpty(); }
};

// A TrueType file. It is read and opened when first needed, at most once per label; each
// size is then made afresh from the opened face.
class FontFile {
public:
    FontFile() = default;
    explicit FontFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; } // empty when not found
    // The file's contents; empty when it cannot be read.
    const QByteArray& data() const;
    // A new font of this file at `size`; invalid when the file cannot be loaded.
    QRawFont at_size(int size) const;

private:
    QString path_;
    mutable std::optional<QByteArray> data_;
    mutable std::optional<QRawFont> face_;
};

// The label's two TrueType files as found on this system.
struct FontFiles {
    FontFile bold;    // "arialbd.ttf"
    FontFile regular; // "arial.ttf"
};

// The folders searched for font files: the system's font folders.
QStringList _font_folders();

// Finds "arialbd.ttf" and "arial.ttf" in `folders` and their subfolders (each
// folder before the next; in a folder the shallowest file first, then by name). The
// platform's font stand-ins (Liberation Sans Bold and Regular outside Windows) are taken
// when a file is missing.
FontFiles _find_font_files(const QStringList& folders);

// The bold file at `size`; if it cannot be loaded, the regular file; if that fails too, the
// built-in font (the application's default font at its own size). Each call loads afresh.
// Throws ComponentMissingError only when the system has no font at all.
LabelFont get_font(int size, const FontFiles& files);

// The advance width of `text` in dots, kerning included. The layout measures every text this
// way, and draws glyphs at exactly these advances.
double _text_width(const QString& text, const LabelFont& font);

// True when `text` is at most `limit` dots wide.
bool _fits(const QString& text, const LabelFont& font, double limit);

// The words of `text`, cut at runs of white space (as text::split_white).
QStringList _split_words(const QString& text);

// The split of `words` over two lines that both fit: the last word alone on line 2 first,
// then moving the cut left one word at a time (the first that fits is found by bisection).
// None for fewer than two words.
std::optional<std::pair<QString, QString>> _split_two(const QStringList& words,
                                                      const LabelFont& font, double limit);

// The longest start of `text` that fits in `limit` with `suffix` after it, cut between
// characters (never inside a surrogate pair); empty when no start does. The start that
// dropping one character at a time from the end would leave, found by bisection.
QString _fitting_start(const QString& text, const QString& suffix, const LabelFont& font,
                       double limit);

// `text` without trailing white space.
QString _rstrip(const QString& text);

// The rows that `text` drawn with its top line at row 0 covers with ink: from the first
// (inclusive) to the last (exclusive), rounded outwards; (0, 0) when it draws nothing.
std::pair<int, int> _ink_rows(const QString& text, const LabelFont& font);

// The first character of `text` that `font` has no glyph for; blanks and invisible
// formatting characters draw nothing and need none.
std::optional<char32_t> _missing_character(const QString& text, const LabelFont& font);

// Draws `text` in black with the left end of its top line at (x, y).
void _draw_text(QPainter& painter, const LabelFont& font, double x, int y, const QString& text);

// The whole layout of render_label_image, in the fonts `files` (after the checks that
// the imaging component and the application exist); last_label.png is left alone.
LabelBitmap _render_label(const QString& name, const QString& dob, int tape_width, int tape_height,
                          const QString& clinic_name, const QString& notes, const QDateTime& now,
                          const FontFiles& files, LabelLayout* layout);

} // namespace tw::label::detail
