#include "label/label_layout.h"

#include "common/errors.h"
#include "common/startup.h"
#include "label/label_text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace tw::label {

using detail::_fits;
using detail::_fitting_start;
using detail::_rstrip;
using detail::_split_two;
using detail::_split_words;
using detail::_text_width;
using detail::get_font;
using detail::LabelFont;

namespace {

constexpr int MARGIN = 16;
constexpr int TOP_LINE_Y = 4;
constexpr int TOP_LINE_SIZE = 13;
constexpr int STAMP_GAP = 12;
constexpr int NAME_Y = TOP_LINE_Y + 15;
constexpr int ONE_LINE_SIZES[] = {34, 32, MIN_ONELINE_FONT};
constexpr int TWO_LINE_SIZES[] = {MIN_ONELINE_FONT, 28, 26, 24, 22, 20, MIN_FONT};
constexpr int DOB_SIZE = 22;
constexpr int NOTES_SIZE = 16;
constexpr int NOTES_MAX_LINES = 2;

const QString ELLIPSIS = QStringLiteral("...");

// A text to draw and the font it was laid out in.
struct Placed {
    DrawnText text;
    LabelFont font;
};

// `cut`: the text was shortened and ended in "..." to fit.
Placed place(const QString& text, double x, int y, const LabelFont& font, bool cut = false) {
    const auto [top, bottom] = detail::_ink_rows(text, font);
    return Placed{DrawnText{text, x, y, font.size, font.file, y + top, y + bottom, cut,
                            detail::_missing_character(text, font)},
                  font};
}

// Greyscale PNG of the label in APP_DIR, replacing the earlier one. The file is opened only
// once the picture is encoded.
void write_last_label(const LabelBitmap& bitmap) {
    try {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // Quick compression (zlib level 1): Qt's default level made the encoding a third
        // of a label's time; the mostly white picture stays a few kilobytes.
        writer.setQuality(80);
        if (!writer.write(to_grayscale_image(bitmap))) {
            return;
        }
        // Written beside it and renamed over it once complete: a failed write leaves the
        // earlier picture whole.
        QSaveFile file(QDir(APP_DIR).filePath(QStringLiteral("last_label.png")));
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
            return; // the temporary file is removed with the unfinished QSaveFile
        }
        file.commit();
    } catch (...) {
        // The picture is only a record of the last label; printing goes on without it.
    }
}

// The text as it is when it fits in `limit`; otherwise cut by characters and ended in "...",
// so a shortened name or date of birth never passes for whole.
QString cut_to_fit(const QString& text, const LabelFont& font, double limit) {
    // An empty line has nothing to shorten, even where no width is left at all.
    if (text.isEmpty() || _fits(text, font, limit)) {
        return text;
    }
    return _rstrip(_fitting_start(text, ELLIPSIS, font, limit)) + ELLIPSIS;
}

LabelBitmap paint(int width, int height, const std::vector<Placed>& texts) {
    LabelBitmap bitmap(width, height);
    // Index 0 is ink and 1 is paper, as in the bitmap.
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        for (const Placed& p : texts) {
            detail::_draw_text(painter, p.font, p.text.x, p.text.y, p.text.text);
        }
    }
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        std::uint8_t* dots = bitmap.dots.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            dots[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    return bitmap;
}

} // namespace

LabelBitmap generate_label_image(const QString& name, const QString& dob, int tape_width,
                                 int tape_height, const QString& clinic_name,
                                 const QString& notes) {
    return generate_label_image(name, dob, tape_width, tape_height, clinic_name, notes,
                                QDateTime::currentDateTime());
}

LabelBitmap generate_label_image(const QString& name, const QString& dob, int tape_width,
                                 int tape_height, const QString& clinic_name, const QString& notes,
                                 const QDateTime& now, LabelLayout* layout) {
    LabelBitmap bitmap =
        render_label_image(name, dob, tape_width, tape_height, clinic_name, notes, now, layout);
    write_last_label(bitmap);
    return bitmap;
}

LabelBitmap render_label_image(const QString& name, const QString& dob, int tape_width,
                               int tape_height, const QString& clinic_name, const QString& notes,
                               const QDateTime& now, LabelLayout* layout) {
    if (!IMAGING_AVAILABLE) {
        throw ComponentMissingError(
            QStringLiteral("The imaging component is not installed: Qt GUI with its PNG image "
                           "support could not be loaded. Install it with 'apt-get install "
                           "libqt6gui6' (Debian), or reinstall Tagwright (Windows)."));
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw Error("RuntimeError", QStringLiteral("Labels can only be drawn once the "
                                                   "program's GUI application exists."));
    }
    // The font folders are searched once per process; each label opens the files afresh.
    static const detail::FontFiles found = detail::_find_font_files(detail::_font_folders());
    return detail::_render_label(name, dob, tape_width, tape_height, clinic_name, notes, now,
                                 detail::FontFiles{detail::FontFile(found.bold.path()),
                                                   detail::FontFile(found.regular.path())},
                                 layout);
}

void check_label_holds_patient(const LabelLayout& layout, int label_height, int tape_width,
                               int tape_height) {
    // The clinic name is the clinic's setting, not the patient's: a box there is left alone.
    std::vector<const DrawnText*> texts;
    for (const DrawnText& line : layout.name_lines) {
        texts.push_back(&line);
    }
    texts.push_back(&layout.dob);
    for (const DrawnText& line : layout.notes_lines) {
        texts.push_back(&line);
    }
    for (const DrawnText* text : texts) {
        if (text->missing) {
            const QString code =
                QStringLiteral("%1").arg(uint(*text->missing), 4, 16, QLatin1Char('0')).toUpper();
            throw LabelError(QStringLiteral("The label cannot show the character U+%1.").arg(code));
        }
    }
    // Ink of the patient's lines cut off at an edge, or a date of birth cut for width.
    const auto off_label = [label_height](const DrawnText& line) {
        return line.ink_top < line.ink_bottom &&
               (line.ink_top < 0 || line.ink_bottom > label_height);
    };
    bool too_small = layout.dob.cut || off_label(layout.dob);
    for (const DrawnText& line : layout.name_lines) {
        too_small = too_small || off_label(line);
    }
    if (too_small) {
        throw LabelError(QStringLiteral("The label is too small for the name and date of birth "
                                        "(%1 x %2 mm): choose a larger tape in Settings.")
                             .arg(tape_width)
                             .arg(tape_height));
    }
}

namespace detail {

LabelBitmap _render_label(const QString& name, const QString& dob, int tape_width, int tape_height,
                          const QString& clinic_name, const QString& notes, const QDateTime& now,
                          const FontFiles& files, LabelLayout* layout) {
    // A label of no width or height would print nothing while the job reported success.
    if (tape_width < 1 || tape_height < 1) {
        throw ValueError(QStringLiteral("Tape width and height must be at least 1 mm (got %1 x %2)")
                             .arg(tape_width)
                             .arg(tape_height));
    }
    const qint64 width64 = qint64(std::min(tape_width, PRINTABLE_MM)) * DPM;
    const qint64 height64 = qint64(tape_height) * DPM;
    if (height64 > std::numeric_limits<int>::max() / std::max<qint64>(width64, 1)) {
        throw std::bad_alloc();
    }
    const int width = int(width64);
    const int height = int(height64);
    const double text_limit = width - 2 * MARGIN;

    std::vector<Placed> texts;
    LabelLayout record;

    // Top line: the time stamp ends at the right margin; the clinic name gets what is left.
    const LabelFont top_font = get_font(TOP_LINE_SIZE, files);
    const QString stamp =
        QLocale::c().toString(now.toLocalTime(), QStringLiteral("dd/MM/yy HH:mm")) +
        QLatin1Char(' ') + APP_VERSION;
    const double stamp_width = _text_width(stamp, top_font);
    texts.push_back(place(stamp, width - MARGIN - stamp_width, TOP_LINE_Y, top_font));
    record.stamp = texts.back().text;
    if (!clinic_name.isEmpty()) {
        const double available = width - 2 * MARGIN - stamp_width - STAMP_GAP;
        QString clinic = _fitting_start(clinic_name, QString(), top_font, available);
        const bool cut = clinic.size() < clinic_name.size();
        if (cut) {
            clinic = _rstrip(clinic) + ELLIPSIS;
        }
        texts.push_back(place(clinic, MARGIN, TOP_LINE_Y, top_font, cut));
        record.clinic = texts.back().text;
    }

    int y = NAME_Y;
    const QString name_text = name.toUpper().trimmed();
    bool placed_name = false;
    for (const int size : ONE_LINE_SIZES) {
        const LabelFont font = get_font(size, files);
        if (_fits(name_text, font, text_limit)) {
            texts.push_back(place(name_text, MARGIN, y, font));
            record.name_path = NamePath::OneLine;
            record.name_lines = {texts.back().text};
            y += font.size + 4;
            placed_name = true;
            break;
        }
    }
    if (!placed_name) {
        const QStringList words = _split_words(name_text);
        std::optional<std::pair<QString, QString>> lines;
        std::optional<LabelFont> font;
        for (const int size : TWO_LINE_SIZES) {
            font = get_font(size, files);
            lines = _split_two(words, *font, text_limit);
            if (lines) {
                break;
            }
        }
        record.name_path = NamePath::TwoLines;
        if (!lines) {
            record.name_path = NamePath::Forced;
            font = get_font(MIN_FONT, files);
            const qsizetype half = std::max<qsizetype>(words.size() / 2, 1);
            lines = std::pair{words.mid(0, half).join(QLatin1Char(' ')),
                              words.mid(half).join(QLatin1Char(' '))};
        }
        for (const QString& whole : {lines->first, lines->second}) {
            // Only the forced split has lines that may not fit.
            const QString line = cut_to_fit(whole, *font, text_limit);
            texts.push_back(place(line, MARGIN, y, *font, line != whole));
            record.name_lines.append(texts.back().text);
            y += font->size + 1;
        }
        y += 3;
    }

    // The date of birth may use the right margin; only one that would run off the label's
    // edge is cut, and then visibly.
    const LabelFont dob_font = get_font(DOB_SIZE, files);
    const QString dob_line = QStringLiteral("DOB: ") + dob;
    const QString dob_shown = cut_to_fit(dob_line, dob_font, width - MARGIN);
    texts.push_back(place(dob_shown, MARGIN, y, dob_font, dob_shown != dob_line));
    record.dob = texts.back().text;
    y += dob_font.size + 2;

    const QString notes_text = notes.trimmed();
    if (!notes_text.isEmpty()) {
        const LabelFont font = get_font(NOTES_SIZE, files);
        QStringList wrapped;
        QString current;
        for (const QString& word : _split_words(notes_text)) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (_fits(candidate, font, text_limit)) {
                current = candidate;
            } else {
                if (!current.isEmpty()) {
                    wrapped.append(current);
                }
                current = word;
            }
        }
        if (!current.isEmpty()) {
            wrapped.append(current);
        }
        // The notes stop at a fixed row, whatever the label's height.
        qsizetype kept = 0;
        int yy = y;
        while (kept < std::min<qsizetype>(NOTES_MAX_LINES, wrapped.size()) &&
               yy + font.size <= SAFE_BOTTOM) {
            ++kept;
            yy += font.size + 1;
        }
        kept = std::max<qsizetype>(kept, 1);
        if (kept < wrapped.size()) {
            wrapped.resize(kept);
            wrapped.last() = _rstrip(wrapped.last()) + ELLIPSIS;
        }
        for (const QString& line : wrapped) {
            texts.push_back(place(line, MARGIN, y, font));
            record.notes_lines.append(texts.back().text);
            y += font.size + 1;
        }
    }

    LabelBitmap bitmap = paint(width, height, texts);
    if (layout != nullptr) {
        *layout = std::move(record);
    }
    return bitmap;
}

} // namespace detail

} // namespace tw::label
