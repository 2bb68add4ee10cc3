#include "capture/ocr_capture.h"

#include "capture/birth_date.h"
#include "capture/dob_finder.h"
#include "capture/patterns.h"
#include "common/diagnostics.h"
#include "common/startup.h"

#include <QLatin1String>
#include <QSysInfo>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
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

bool is_blacklisted(const QString& word) {
    const QString lower = word.toLower();
    return std::any_of(
        _OCR_NAME_BLACKLIST_WORDS.begin(), _OCR_NAME_BLACKLIST_WORDS.end(),
        [&](std::string_view w) { return lower == QLatin1String(w.data(), qsizetype(w.size())); });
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

constinit const Pattern _OCR_NAME_RX{_OCR_NAME_RX_TEXT};
constinit const Pattern _OCR_DOB_RX{_OCR_DOB_RX_TEXT, true};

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
    } else {
        engine_failed(WINDOWS_OCR_NAME, "not built into this program");
    }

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

// The name a line holds as a whole ("SURNAME, Given Names"), given names first; absent when the
// line holds no such name, or a word of it is one that no patient's name has. The given names
// end at a word that follows a name without being part of it ("Male").
std::optional<QString> ocr_name(const QString& line) {
    const QRegularExpressionMatch m = _OCR_NAME_RX.match(line);
    if (!m.hasMatch() || m.capturedLength(0) != line.size()) {
        return std::nullopt;
    }
    const QString surname = m.captured(1);
    if (is_blacklisted(surname)) {
        return std::nullopt;
    }
    const QStringList words =
        words_before_stop_word(m.captured(2).split(_WHITE_SPACE_RX, Qt::SkipEmptyParts));
    if (words.isEmpty() || std::any_of(words.begin(), words.end(), is_blacklisted)) {
        return std::nullopt;
    }
    return title_case(words.join(QLatin1Char(' '))) + QLatin1Char(' ') + title_case(surname);
}

// The patient's date-of-birth label on a line: where it starts and where its date starts;
// absent when the line has none, or its label is another person's ("Mother's DOB").
struct DobLabel {
    qsizetype label_start = 0;
    QString date;
    qsizetype date_start = 0;
    qsizetype date_end = 0;
};

std::optional<DobLabel> dob_label(const QString& line) {
    const QRegularExpressionMatch m = _OCR_DOB_RX.match(line);
    if (!m.hasMatch() || names_other_person(QStringView(line).first(m.capturedStart(0)))) {
        return std::nullopt;
    }
    return DobLabel{m.capturedStart(0), m.captured(1), m.capturedStart(1), m.capturedEnd(1)};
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
        lines.append(l.trimmed());
    }

    OcrPatient result;
    qsizetype dob_line = -1;
    std::optional<DobLabel> label;
    for (qsizetype i = 0; i < lines.size() && !label; ++i) {
        label = dob_label(lines[i]);
        if (label) {
            dob_line = i;
        }
    }

    if (label) {
        // The date travels with the name on its own line or on the nearest line above it with
        // only blank lines between; no other line of the screen names this patient for sure.
        if (!is_cut_from_longer_run(lines[dob_line], label->date_start, label->date_end)) {
            result.dob = _normalise_date(label->date, today);
        }
        const QString before = lines[dob_line].first(label->label_start).trimmed();
        if (!before.isEmpty()) {
            result.name = ocr_name(before);
            return result;
        }
        for (qsizetype i = dob_line - 1; i >= 0; --i) {
            if (!lines[i].isEmpty()) {
                result.name = ocr_name(lines[i]);
                break;
            }
        }
        return result;
    }

    // Without a date-of-birth line, a name only when every name line names the same patient.
    for (const QString& line : lines) {
        const std::optional<QString> name = ocr_name(line);
        if (!name) {
            continue;
        }
        if (result.name && result.name->compare(*name, Qt::CaseInsensitive) != 0) {
            return {};
        }
        if (!result.name) {
            result.name = name;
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
        diag::line(QStringLiteral("      ") + _windows_ocr_install_command() +
                   QStringLiteral(" (Windows 10/11 built-in OCR)"));
        diag::line(QStringLiteral("   or ") + _tesseract_install_command(windows) +
                   QStringLiteral(" (+ Tesseract-OCR installer)"));
        return {};
    }
    const OcrPatient patient = parse_zedmed_ocr_text(text, today);
    diag::line(QStringLiteral("[OCR] parsed -> name=") + diag::quoted(patient.name) +
               QStringLiteral(" dob=") + diag::quoted(patient.dob));
    return patient;
}

} // namespace tw::capture
