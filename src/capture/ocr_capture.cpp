#include "capture/ocr_capture.h"

#include "capture/birth_date.h"
#include "capture/dob_finder.h"
#include "capture/patterns.h"
#include "capture/title_parser.h"
#include "common/diagnostics.h"
#include "common/startup.h"

#include <QLatin1String>
#include <QSysInfo>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <vector>

namespace tw::capture {

namespace {

// The engines' names when the program was built without them.
constexpr const char* WINDOWS_OCR_NAME = "Windows.Media.Ocr";
constexpr const char* TESSERACT_NAME = "Tesseract";

// Enlarged screenshots taller than this are not made: no screen is that tall, and the
// sizes stay well inside what an image and the engines can hold.
constexpr double MAX_ENLARGED_HEIGHT = 32767.0;

bool is_line_break(char16_t c) {
    switch (c) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case u'\x1c':
    case u'\x1d':
    case u'\x1e':
    case u'\x85':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

bool in_words(std::span<const std::string_view> words, const QString& lower) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
        return lower == QLatin1String(w.data(), qsizetype(w.size()));
    });
}

// A word no patient's name has: the screen's own words, and the words titles use for screens,
// alerts and programs ("Interpreter", "Needed").
bool is_blacklisted(const QString& word) {
    const QString lower = word.toLower();
    return in_words(OCR_NAME_BLACKLIST_WORDS, lower) || in_words(NON_NAME_WORDS, lower);
}

// Words that mark a line as a clinician's or a user's ("Provider: Dr EXAMPLE, Alan",
// "Requested by: ..."), lower case.
constexpr std::string_view STAFF_LINE_WORDS[] = {
    "dr",        "prof",      "provider", "clinician", "practitioner", "nurse",  "rn",
    "requested", "requester", "ordered",  "author",    "user",         "doctor", "referrer",
};

constinit const Pattern NON_LETTERS{R"([^\p{L}]+)"};

// Whether the line names a clinician or a user: one of their words, and letters after it.
bool names_staff(const QString& line) {
    const QStringList words = line.toLower().split(NON_LETTERS.regex(), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (in_words(STAFF_LINE_WORDS, words[i])) {
            return true;
        }
    }
    return false;
}

void engine_failed(const std::string& component, const char* message) {
    diag::line("[OCR] " + component + " unavailable/failed: " + message);
}

template <typename Engine> std::string name_of(Engine& engine, const char* fallback) {
    try {
        return engine.component_name();
    } catch (...) {
        return fallback;
    }
}

} // namespace

namespace {
constinit const Pattern _WHITE_SPACE_RX{R"(\s+)"};
} // namespace

std::optional<QImage> _grab_window_image(const platform::Platform& platform,
                                         platform::WindowHandle window) {
    if (!platform.screen || !platform.screen->available()) {
        return std::nullopt;
    }
    std::optional<platform::WindowRect> box;
    if (F12_AVAILABLE && window != 0 && platform.desktop) {
        try {
            const std::optional<platform::WindowRect> rect = platform.desktop->window_rect(window);
            if (rect && rect->right > rect->left && rect->bottom > rect->top) {
                box = rect;
            }
        } catch (const std::exception&) {
            // No usable rectangle: the whole screen is captured.
        }
    }
    try {
        QImage shot = platform.screen->grab(box);
        if (shot.isNull()) {
            diag::line("[OCR] screen grab failed: the capture gave no picture");
            return std::nullopt;
        }
        return shot;
    } catch (const std::exception& e) {
        diag::line(std::string("[OCR] screen grab failed: ") + e.what());
        return std::nullopt;
    }
}

QImage _enlarged_for_ocr(const QImage& image) {
    const int width = image.width();
    if (width <= 0 || width >= OCR_TARGET_WIDTH) {
        return image;
    }
    const double factor = double(OCR_TARGET_WIDTH) / double(width);
    const double new_width = double(width) * factor;
    const double new_height = double(image.height()) * factor;
    if (new_height >= MAX_ENLARGED_HEIGHT + 1.0 || new_height < 1.0 || new_width < 1.0) {
        return image;
    }
    const QImage scaled = image.scaled(int(new_width), int(new_height), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}

platform::PixelImage _pixels_of(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    platform::PixelImage out;
    out.width = argb.width();
    out.height = argb.height();
    const std::size_t row_bytes = std::size_t(out.width) * 4;
    out.bgra.resize(row_bytes * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* dst = out.bgra.data() + row_bytes * std::size_t(y);
        if constexpr (std::endian::native == std::endian::little) {
            // A QRgb in memory is already blue, green, red, alpha.
            std::memcpy(dst, row, row_bytes);
        } else {
            for (int x = 0; x < out.width; ++x) {
                dst[4 * x] = std::uint8_t(qBlue(row[x]));
                dst[4 * x + 1] = std::uint8_t(qGreen(row[x]));
                dst[4 * x + 2] = std::uint8_t(qRed(row[x]));
                dst[4 * x + 3] = std::uint8_t(qAlpha(row[x]));
            }
        }
    }
    return out;
}

QStringList _split_lines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!is_line_break(c)) {
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
    if (start < n) {
        lines.append(text.mid(start));
    }
    return lines;
}

QString _ocr_image_to_text(const platform::Platform& platform, const std::optional<QImage>& image) {
    if (!image || image->isNull()) {
        return {};
    }
    const platform::PixelImage pixels = _pixels_of(_enlarged_for_ocr(*image));

    if (platform.windows_ocr) {
        try {
            const std::vector<std::string> lines = platform.windows_ocr->recognise_lines(pixels);
            if (!lines.empty()) {
                diag::line(QStringLiteral("[OCR] Windows OCR: %1 lines").arg(lines.size()));
                QStringList texts;
                texts.reserve(qsizetype(lines.size()));
                for (const std::string& l : lines) {
                    texts.append(QString::fromStdString(l));
                }
                return texts.join(QLatin1Char('\n'));
            }
        } catch (const std::exception& e) {
            engine_failed(name_of(*platform.windows_ocr, WINDOWS_OCR_NAME), e.what());
        } catch (...) {
            engine_failed(name_of(*platform.windows_ocr, WINDOWS_OCR_NAME), "unknown error");
        }
    }
    // Without Windows OCR in the program (other systems) there is nothing to say of it.

    if (platform.tesseract) {
        try {
            const QString text = QString::fromStdString(platform.tesseract->recognise_text(pixels));
            if (!text.trimmed().isEmpty()) {
                diag::line(
                    QStringLiteral("[OCR] Tesseract: %1 lines").arg(_split_lines(text).size()));
                return text;
            }
        } catch (const std::exception& e) {
            engine_failed(name_of(*platform.tesseract, TESSERACT_NAME), e.what());
        } catch (...) {
            engine_failed(name_of(*platform.tesseract, TESSERACT_NAME), "unknown error");
        }
    } else {
        engine_failed(TESSERACT_NAME, "not built into this program");
    }
    return {};
}

namespace {

// A name of two people joined: "Joan CITIZEN & Ava CITIZEN", "Joan and Max CITIZEN",
// "CITIZEN, Joan / Ava", "CITIZEN, Ava with CITIZEN, Joan".
constinit const Pattern JOINED_NAMES_RX{R"(&|\+|/|;|\band\b|\bwith\b)", true};
// Where a name line's name ends: at the next label ("   Sex: F", " Mob: ...").
constinit const Pattern NAME_END_RX{R"(\s+\p{L}[\p{L}.]*\s*:)"};
// White space and the bars of a table's borders at either end of a line.
constinit const Pattern BORDER_BARS_RX{R"(^[\s|]+|[\s|]+$)"};
// A patient's form of address in brackets after the name: "CITIZEN, Joan (Mrs)".
constinit const Pattern BRACKETED_ADDRESS_RX{R"(\s*\(\s*(?:mr|mrs|ms|miss|mx)\.?\s*\)\s*$)", true};
// A label that marks the patient's name at the start of a line ("Patient:", "Pt:", "Name:").
constinit const Pattern PATIENT_LABEL_RX{R"(^\s*(?:patient(?:\s+name)?|pt|name)\s*:\s*)", true};

bool is_apostrophe(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// A word of a name: a capital letter, then letters and their accents, with apostrophes and
// hyphens between them ("O'BRIEN", "O’Brien", "Mary-Ann", "NGUYỄN"); two letters at least.
bool is_name_word(const QString& word) {
    if (word.size() < 2 || !word.front().isUpper()) {
        return false;
    }
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word[i];
        const bool joiner = is_apostrophe(c) || c == QLatin1Char('-');
        if (joiner && (i + 1 == word.size() || !word[i + 1].isLetter())) {
            return false;
        }
        if (!joiner && !c.isLetter() && !c.isMark()) {
            return false;
        }
    }
    return true;
}

bool is_particle(const QString& word) {
    const QString lower = word.toLower();
    return std::any_of(NAME_PARTICLES.begin(), NAME_PARTICLES.end(), [&](std::string_view p) {
        return lower == QLatin1String(p.data(), qsizetype(p.size()));
    });
}

// The surname's words: particles, then one name word; empty when the text is not a surname.
QStringList surname_words(const QString& text) {
    const QStringList words = text.split(_WHITE_SPACE_RX, Qt::SkipEmptyParts);
    if (words.isEmpty() || !is_name_word(words.back()) || is_blacklisted(words.back())) {
        return {};
    }
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (!is_particle(words[i])) {
            return {};
        }
    }
    return words;
}

// The name a text holds as a whole ("SURNAME, Given Names"), given names first; absent when
// the text holds no such name, or a word of it is one that no patient's name has. The given
// names end at a word that follows a name without being part of it ("Male").
std::optional<QString> ocr_name(const QString& line) {
    const QString text = QString(line).remove(PATIENT_LABEL_RX).remove(BRACKETED_ADDRESS_RX);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0 || text.indexOf(QLatin1Char(','), comma + 1) >= 0 || comma + 1 >= text.size() ||
        !text[comma + 1].isSpace()) {
        return std::nullopt;
    }
    const QStringList surname = surname_words(text.first(comma));
    const QStringList all_given = text.sliced(comma + 1).split(_WHITE_SPACE_RX, Qt::SkipEmptyParts);
    if (surname.isEmpty() || all_given.isEmpty() || all_given.size() > 3 ||
        !std::all_of(all_given.begin(), all_given.end(), is_name_word)) {
        return std::nullopt;
    }
    const QStringList given = words_before_stop_word(all_given);
    if (given.isEmpty() || std::any_of(given.begin(), given.end(), is_blacklisted)) {
        return std::nullopt;
    }
    return title_case(given.join(QLatin1Char(' '))) + QLatin1Char(' ') +
           title_case(surname.join(QLatin1Char(' ')));
}

// Who a line names, looser than a whole name: a "SURNAME, Given" at its start (after a label
// such as "Mother:"), whatever follows; the surname and first given name in lower case, or the
// empty text when the line names nobody that way.
QString person_named(const QString& line) {
    QString text = line;
    if (const qsizetype colon = text.indexOf(QLatin1Char(':'));
        colon > 0 && colon < text.indexOf(QLatin1Char(','))) {
        text = text.sliced(colon + 1);
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma <= 0) {
        return {};
    }
    const QStringList surname = surname_words(text.first(comma));
    QStringList given = text.sliced(comma + 1).split(_WHITE_SPACE_RX, Qt::SkipEmptyParts);
    if (surname.isEmpty() || given.isEmpty()) {
        return {};
    }
    QString first = given.front();
    while (!first.isEmpty() && !first.back().isLetter() && !first.back().isMark()) {
        first.chop(1);
    }
    if (!is_name_word(first) || is_blacklisted(first)) {
        return {};
    }
    return (surname.back() + QLatin1Char(' ') + first).toLower();
}

// A line that names another person by name: another person's word and a name after a colon
// ("Mother: Jane CITIZEN") or a "SURNAME, Given" form.
bool names_another_person_by_name(const QString& line) {
    if (!names_other_person(line)) {
        return false;
    }
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return !person_named(line).isEmpty() ||
           (colon >= 0 && std::any_of(line.begin() + colon + 1, line.end(),
                                      [](QChar c) { return c.isLetter(); }));
}

// A birth-date line: where its label starts, the date after it, and whether it is another
// person's (a word of another person before the label or after the date).
struct DobLine {
    qsizetype line = 0;
    qsizetype label_start = 0;
    WrittenBirthDate date;
    bool other_person = false;
};

std::vector<DobLine> dob_lines(const QStringList& lines, const QDate& today) {
    std::vector<DobLine> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        qsizetype from = 0;
        while (const std::optional<LabelSpan> label = birth_date_label_in(line, from)) {
            from = label->end;
            const std::optional<WrittenBirthDate> date =
                birth_date_written_at(line, label->end, today);
            if (!date) {
                continue;
            }
            const bool other = names_other_person(QStringView(line).first(label->end)) ||
                               names_other_person(QStringView(line).sliced(date->end));
            out.push_back({i, label->begin, *date, other});
            from = date->end;
        }
    }
    return out;
}

// The line of a block's name: the birth-date line itself when a text stands before its label,
// else the nearest line above with only blank lines between; -1 when there is none.
qsizetype block_name_line(const QStringList& lines, const DobLine& dob) {
    if (!lines[dob.line].first(dob.label_start).trimmed().isEmpty()) {
        return dob.line;
    }
    for (qsizetype i = dob.line - 1; i >= 0; --i) {
        if (!lines[i].isEmpty()) {
            return i;
        }
    }
    return -1;
}

// The name text of a block's name line: before the label on a birth-date line.
QString name_text(const QStringList& lines, qsizetype line, const std::vector<DobLine>& dobs) {
    for (const DobLine& d : dobs) {
        if (d.line == line) {
            return lines[line].first(d.label_start).trimmed();
        }
    }
    return lines[line];
}

// The name at the start of a name line, without the labelled fields after it ("CITIZEN, Joan
// Sex: F"); anything else after the name stays, and keeps the line from being read as one.
QString name_part(const QString& text) {
    const QRegularExpressionMatch end = NAME_END_RX.match(text);
    return end.hasMatch() ? text.first(end.capturedStart(0)) : text;
}

} // namespace

OcrPatient parse_zedmed_ocr_text(const QString& text, const QDate& today) {
    if (text.isEmpty()) {
        return {};
    }
    // Blank lines are kept (trimmed to nothing) so that the line above a date-of-birth line is
    // known to be the one directly above it.
    QStringList lines;
    for (const QString& l : _split_lines(text)) {
        // The bars of a table's borders ("| CITIZEN, Joan |") are no text.
        lines.append(QString(l).remove(BORDER_BARS_RX));
    }
    std::vector<DobLine> dobs = dob_lines(lines, today);
    // Two records side by side on one line: a name between one birth date and the next
    // label is a second person's.
    for (std::size_t k = 1; k < dobs.size(); ++k) {
        const DobLine& before = dobs[k - 1];
        const DobLine& next = dobs[k];
        if (before.line == next.line && next.label_start > before.date.end &&
            !person_named(lines[next.line]
                              .sliced(before.date.end, next.label_start - before.date.end)
                              .trimmed())
                 .isEmpty()) {
            return {};
        }
    }
    // A block is another person's too when its name line names one ("NOK: BROWN, Amelia") or
    // stands under another person's heading ("Mother").
    for (DobLine& d : dobs) {
        const qsizetype name_line = block_name_line(lines, d);
        if (name_line < 0 || d.other_person) {
            continue;
        }
        // A name line of two people ("Joan CITIZEN & Ava CITIZEN"): whose date it is is unknown.
        if (JOINED_NAMES_RX.match(name_part(name_text(lines, name_line, dobs))).hasMatch()) {
            return {};
        }
        if (names_other_person(lines[name_line])) {
            d.other_person = true;
            continue;
        }
        for (qsizetype i = name_line - 1; i >= 0; --i) {
            if (!lines[i].isEmpty()) {
                d.other_person = names_other_person(lines[i]) &&
                                 !std::any_of(lines[i].begin(), lines[i].end(),
                                              [](QChar c) { return c.isDigit(); });
                break;
            }
        }
    }

    // The blocks of other people: their name lines name someone else.
    std::vector<qsizetype> other_name_lines;
    for (const DobLine& d : dobs) {
        if (d.other_person) {
            other_name_lines.push_back(block_name_line(lines, d));
        }
    }

    OcrPatient result;
    // The date: one date on every birth-date line of the screen, none of them another person's.
    const bool one_date =
        !dobs.empty() && std::all_of(dobs.begin(), dobs.end(), [&](const DobLine& d) {
            return !d.other_person && d.date.date && d.date.date == dobs.front().date.date;
        });
    if (one_date) {
        result.dob = handed_on(dobs.front().date, today);
    }

    // Everyone the screen names; a name of another person's, or two people, leave no name.
    QString named;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString who = person_named(name_text(lines, i, dobs));
        const bool other =
            names_another_person_by_name(lines[i]) || names_staff(lines[i]) ||
            (!who.isEmpty() && std::find(other_name_lines.begin(), other_name_lines.end(), i) !=
                                   other_name_lines.end());
        if (other || (!who.isEmpty() && !named.isEmpty() && who != named)) {
            // A screen that names two people gives neither a name nor a date: a date without
            // its person's name may go on the other person's tube.
            return {};
        }
        if (!who.isEmpty()) {
            named = who;
        }
    }

    const auto patient_block =
        std::find_if(dobs.begin(), dobs.end(), [](const DobLine& d) { return !d.other_person; });
    if (patient_block != dobs.end()) {
        // The name travels with the date: only the block's own name line gives it.
        const qsizetype line = block_name_line(lines, *patient_block);
        if (line >= 0) {
            result.name = ocr_name(name_part(name_text(lines, line, dobs)));
        }
        return result;
    }
    if (!dobs.empty()) {
        return result; // only another person's block shows a date
    }
    // Without a date-of-birth line, the name of the name lines (all one patient, as above).
    for (const QString& line : lines) {
        if (std::optional<QString> name = ocr_name(line)) {
            result.name = std::move(name);
            break;
        }
    }
    return result;
}

QString _windows_ocr_install_command() {
    return QStringLiteral("powershell -Command \"Add-WindowsCapability -Online -Name "
                          "'Language.OCR~~~en-US~0.0.1.0'\"");
}

QString _tesseract_install_command(bool windows) {
    if (windows) {
        // Read with the line's " (+ Tesseract-OCR installer)": where the files come from.
        return QStringLiteral("copy Tesseract's DLLs beside tagwright.exe and eng.traineddata "
                              "into its tessdata folder");
    }
    return QStringLiteral("sudo apt-get install libtesseract5 tesseract-ocr-eng");
}

OcrPatient capture_zedmed_via_ocr(const platform::Platform& platform, platform::WindowHandle window,
                                  const QDate& today) {
    const std::optional<QImage> image = _grab_window_image(platform, window);
    if (!image) {
        diag::line("[OCR] Could not capture screen (is Qt's screen capture, "
                   "QScreen::grabWindow, missing?)");
        return {};
    }
    const QString text = _ocr_image_to_text(platform, image);
    if (text.isEmpty()) {
        const bool windows = QSysInfo::kernelType() == QLatin1String("winnt");
        diag::line("[OCR] No OCR engine available. Install one with:");
        if (windows) {
            diag::line(QStringLiteral("      ") + _windows_ocr_install_command() +
                       QStringLiteral(" (Windows 10/11 built-in OCR)"));
            diag::line(QStringLiteral("   or ") + _tesseract_install_command(windows) +
                       QStringLiteral(" (+ Tesseract-OCR installer)"));
        } else {
            diag::line(QStringLiteral("      ") + _tesseract_install_command(windows));
        }
        return {};
    }
    const OcrPatient patient = parse_zedmed_ocr_text(text, today);
    diag::line(QStringLiteral("[OCR] parsed -> name=") + diag::quoted(patient.name) +
               QStringLiteral(" dob=") + diag::quoted(patient.dob));
    return patient;
}

} // namespace tw::capture
