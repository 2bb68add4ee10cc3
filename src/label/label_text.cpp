#include "label/label_text.h"

#include "common/errors.h"
#include "common/text.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>

#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

namespace tw::label::detail {

namespace {

const QString BOLD_FILE = QStringLiteral("arialbd.ttf");
const QString REGULAR_FILE = QStringLiteral("arial.ttf");
constexpr int MAX_FOLDER_DEPTH = 8;

std::optional<LabelFont> load_truetype(const FontFile& file, int size) {
    if (size <= 0) {
        return std::nullopt;
    }
    QRawFont raw = file.at_size(size);
    if (!raw.isValid()) {
        return std::nullopt;
    }
    return LabelFont{raw, size, file.path()};
}

// The last of `first` .. `last` at which `fits` holds, by bisection: `fits` holds up to some
// point and not after it, and `first` is taken as fitting without being measured.
template <typename Fits> qsizetype last_fitting(qsizetype first, qsizetype last, Fits fits) {
    while (first < last) {
        const qsizetype mid = first + (last - first + 1) / 2;
        if (fits(mid)) {
            first = mid;
        } else {
            last = mid - 1;
        }
    }
    return first;
}

} // namespace

QStringList _font_folders() {
    return QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
}

const QByteArray& FontFile::data() const {
    if (!data_) {
        data_.emplace();
        QFile in(path_);
        if (!path_.isEmpty() && in.open(QIODevice::ReadOnly)) {
            *data_ = in.readAll();
        }
    }
    return *data_;
}

QRawFont FontFile::at_size(int size) const {
    if (!face_) {
        // Full hinting: glyph shapes and advances snap to whole dots, as on the printer.
        face_ = data().isEmpty() ? QRawFont() : QRawFont(data(), size, QFont::PreferFullHinting);
    }
    if (!face_->isValid()) {
        return QRawFont();
    }
    // A copy detaches on resizing: a new font engine with its own glyphs at this size.
    QRawFont font = *face_;
    font.setPixelSize(size);
    return font;
}

FontFiles _find_font_files(const QStringList& folders) {
    // The system's stand-ins, by the lower-case name of the file they stand in for.
    QHash<QString, QString> stand_ins;
    for (const platform::FontStandIn& s : platform::font_stand_ins()) {
        stand_ins.insert(s.file.toLower(), s.stand_in);
    }
    QStringList names{BOLD_FILE, REGULAR_FILE};
    for (const QString& name : {BOLD_FILE, REGULAR_FILE}) {
        if (stand_ins.contains(name.toLower())) {
            names << stand_ins.value(name.toLower());
        }
    }
    QStringList wanted;
    for (const QString& name : names) {
        wanted.append(name.toLower());
    }
    // The first match of each name: (depth, path) decides within a folder.
    QHash<QString, QString> found;
    for (const QString& folder : folders) {
        namespace fs = std::filesystem;
        QHash<QString, std::pair<int, QString>> in_folder;
        std::error_code error;
        const fs::path top(folder.toStdU16String());
        fs::recursive_directory_iterator it(top,
                                            fs::directory_options::follow_directory_symlink |
                                                fs::directory_options::skip_permission_denied,
                                            error);
        // Every folder is entered once, by its real path: a link back to a folder already
        // entered (a loop) or to one seen before is not followed again.
        std::set<fs::path> entered;
        std::error_code no_path;
        entered.insert(fs::canonical(top, no_path));
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code not_a_folder;
            if (it->is_directory(not_a_folder)) {
                std::error_code unresolved;
                const fs::path real = fs::canonical(it->path(), unresolved);
                if (it.depth() >= MAX_FOLDER_DEPTH || unresolved || !entered.insert(real).second) {
                    it.disable_recursion_pending();
                }
                continue;
            }
            const QString name =
                QString::fromStdU16String(it->path().filename().u16string()).toLower();
            std::error_code not_a_file; // a dangling link is skipped, the walk goes on
            if (!wanted.contains(name) || !it->is_regular_file(not_a_file)) {
                continue;
            }
            const std::pair<int, QString> match{
                it.depth(), QString::fromStdU16String(it->path().generic_u16string())};
            const auto known = in_folder.constFind(name);
            if (known == in_folder.cend() || match < *known) {
                in_folder.insert(name, match);
            }
        }
        for (auto i = in_folder.cbegin(); i != in_folder.cend(); ++i) {
            if (!found.contains(i.key())) {
                found.insert(i.key(), i.value().second);
            }
        }
    }
    const auto pick = [&found, &stand_ins](const QString& name) {
        QString path = found.value(name.toLower());
        const QString stand_in = stand_ins.value(name.toLower());
        if (path.isEmpty() && !stand_in.isEmpty()) {
            path = found.value(stand_in.toLower());
        }
        return FontFile(path);
    };
    return FontFiles{pick(BOLD_FILE), pick(REGULAR_FILE)};
}

LabelFont get_font(int size, const FontFiles& files) {
    if (auto font = load_truetype(files.bold, size)) {
        return *font;
    }
    if (auto font = load_truetype(files.regular, size)) {
        return *font;
    }
    // The built-in font: the application's default font, at its own size.
    QRawFont raw = QRawFont::fromFont(QGuiApplication::font());
    if (!raw.isValid()) {
        throw ComponentMissingError(
            QStringLiteral("No font is installed to draw the label's text."));
    }
    return LabelFont{raw, std::max(1, int(std::lround(raw.pixelSize()))), QString()};
}

double _text_width(const QString& text, const LabelFont& font) {
    const QList<quint32> glyphs = font.raw.glyphIndexesForString(text);
    double width = 0;
    for (const QPointF& advance :
         font.raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances)) {
        width += advance.x();
    }
    return width;
}

bool _fits(const QString& text, const LabelFont& font, double limit) {
    return _text_width(text, font) <= limit;
}

QStringList _split_words(const QString& text) {
    return text::split_white(text);
}

std::optional<std::pair<QString, QString>> _split_two(const QStringList& words,
                                                      const LabelFont& font, double limit) {
    const qsizetype n = words.size();
    const auto line = [&](qsizetype from, qsizetype to) {
        return words.mid(from, to - from).join(QLatin1Char(' '));
    };
    // Line 1 only grows as the cut moves right and line 2 only shrinks, so the first cut from
    // the right at which both fit is the rightmost at which line 1 fits, when line 2 fits
    // there too; left of it line 2 is wider still. Bisection finds it in a few measurements
    // where a name of thousands of words would take thousands. A cut of 0 is no cut.
    const qsizetype cut =
        last_fitting(0, n - 1, [&](qsizetype k) { return _fits(line(0, k), font, limit); });
    if (cut < 1) {
        return std::nullopt;
    }
    QString line2 = line(cut, n);
    if (!_fits(line2, font, limit)) {
        return std::nullopt;
    }
    return std::pair{line(0, cut), std::move(line2)};
}

QString _fitting_start(const QString& text, const QString& suffix, const LabelFont& font,
                       double limit) {
    // Where the text may be cut: between characters, never inside a surrogate pair.
    std::vector<qsizetype> cuts;
    cuts.reserve(std::size_t(text.size()) + 1);
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i > 0 && i < text.size() && text.at(i).isLowSurrogate() &&
            text.at(i - 1).isHighSurrogate()) {
            continue;
        }
        cuts.push_back(i);
    }
    // Widths grow with the text: bisect for the longest start that fits, as dropping one
    // character at a time would find it, in a few measurements instead of one per character.
    const qsizetype longest = last_fitting(0, qsizetype(cuts.size()) - 1, [&](qsizetype k) {
        return _fits(text.left(cuts[std::size_t(k)]) + suffix, font, limit);
    });
    return text.left(cuts[std::size_t(longest)]);
}

QString _rstrip(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) {
        --n;
    }
    return text.left(n);
}

namespace {

// Where _draw_text puts the baseline, below the top of the line.
double baseline(const LabelFont& font) {
    return std::ceil(font.raw.ascent());
}

} // namespace

std::pair<int, int> _ink_rows(const QString& text, const LabelFont& font) {
    std::optional<std::pair<double, double>> rows;
    for (const quint32 glyph : font.raw.glyphIndexesForString(text)) {
        const QRectF box = font.raw.boundingRect(glyph);
        if (box.isEmpty()) {
            continue; // a blank
        }
        rows =
            rows ? std::pair{std::min(rows->first, box.top()), std::max(rows->second, box.bottom())}
                 : std::pair{box.top(), box.bottom()};
    }
    if (!rows) {
        return {0, 0};
    }
    return {int(std::floor(baseline(font) + rows->first)),
            int(std::ceil(baseline(font) + rows->second))};
}

std::optional<char32_t> _missing_character(const QString& text, const LabelFont& font) {
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Control ||
            category == QChar::Other_Format) {
            continue;
        }
        if (!font.raw.supportsCharacter(c)) {
            return c;
        }
    }
    return std::nullopt;
}

void _draw_text(QPainter& painter, const LabelFont& font, double x, int y, const QString& text) {
    const QList<quint32> glyphs = font.raw.glyphIndexesForString(text);
    if (glyphs.isEmpty()) {
        return;
    }
    const QList<QPointF> advances =
        font.raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double pen = 0;
    for (const QPointF& advance : advances) {
        positions.append(QPointF(pen, 0));
        pen += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(font.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // The baseline sits on a whole row below the top, at the ascent rounded up.
    painter.drawGlyphRun(QPointF(x, y + baseline(font)), run);
}

} // namespace tw::label::detail
