#pragma once

// The last source of a patient: a screenshot of the window in front (or of the whole primary
// screen), enlarged and read by an OCR engine, searched for a "SURNAME, Given" line and a
// date-of-birth line as a Zedmed Clinical screen shows them.

#include "capture/title_parser.h"
#include "platform/platform.h"

#include "capture/patterns.h"
#include <QDate>
#include <QImage>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace tw::capture {

// A name line: group 1 the surname, group 2 one to three given names. Matched as a whole line.
inline constexpr std::string_view _OCR_NAME_RX_TEXT =
    R"(^\s*([A-Z][A-Za-z'\-]+),\s+([A-Z][A-Za-z'\-]+(?:\s+[A-Z][A-Za-z'\-]+){0,2})\s*$)";
// A date-of-birth line, case-insensitive: group 1 the date.
inline constexpr std::string_view _OCR_DOB_RX_TEXT =
    R"(\bD\.?O\.?B\.?\s*[:\-]?\s*(\d{1,2}[/\-.]\d{1,2}[/\-.]\d{2,4}))";

extern const Pattern _OCR_NAME_RX;
extern const Pattern _OCR_DOB_RX;

// Words that never occur in a patient's name on a screen (lower case).
inline constexpr std::array<std::string_view, 30> _OCR_NAME_BLACKLIST_WORDS = {
    "address",   "allergies",  "branch",     "camera",      "catalog", "chrome",
    "clinical",  "clipboard",  "edge",       "encounter",   "files",   "google",
    "medicare",  "microphone", "occupation", "preferences", "profile", "recalls",
    "reference", "referrer",   "results",    "search",      "server",  "status",
    "summary",   "user",       "waiting",    "warnings",    "windows", "zedmed",
};

// Screenshots narrower than this are enlarged to it before recognition.
inline constexpr int OCR_TARGET_WIDTH = 2200;

// The Windows OCR engine's language.
inline constexpr std::string_view OCR_LANGUAGE = "en";

// A name (given names first) and a normalised date of birth, each absent when not found.
using OcrPatient = PatientPair;

// The screenshot of the window's rectangle, or of the whole primary screen when there is no
// usable rectangle; absent when the screen cannot be captured.
std::optional<QImage> _grab_window_image(const platform::Platform& platform,
                                         platform::WindowHandle window);

// The image enlarged to OCR_TARGET_WIDTH when it is narrower (sizes truncated); the image
// itself when it is as wide or wider, or when enlarging fails.
QImage _enlarged_for_ocr(const QImage& image);

// The pixels handed to the OCR engines (blue, green, red, alpha).
platform::PixelImage _pixels_of(const QImage& image);

// The recognised text of the image: Windows OCR first, then Tesseract. Empty when neither
// gives text. Writes "[OCR]" lines.
QString _ocr_image_to_text(const platform::Platform& platform, const std::optional<QImage>& image);

// The lines of the text, split at line breaks of any kind; a final line break starts no line.
QStringList _split_lines(const QString& text);

// The patient of the first date-of-birth line that is not another person's: its date,
// normalised when it can be a birth date on `today`, and the name on the same line before the
// label or on the nearest line above with only blank lines between (no name when that line
// holds no name the patterns read whole). Without a date-of-birth line, the name of the name
// lines when they all name the same patient.
OcrPatient parse_zedmed_ocr_text(const QString& text, const QDate& today);

// The commands in the no-engine message: the Windows OCR language capability, and the way to
// get Tesseract and its English data on this kind of system.
QString _windows_ocr_install_command();
QString _tesseract_install_command(bool windows);

// Grabs, reads and parses the screen. Writes "[OCR]" lines; gives nothing when there is no
// screenshot or no text.
OcrPatient capture_zedmed_via_ocr(const platform::Platform& platform, platform::WindowHandle window,
                                  const QDate& today);

} // namespace tw::capture
