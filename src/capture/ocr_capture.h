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

// Words that never occur in a patient's name on a screen (lower case): the screen's own words,
// and the states of an address line ("Sydney, NSW").
inline constexpr std::array<std::string_view, 38> OCR_NAME_BLACKLIST_WORDS = {
    "act",        "address",   "allergies", "branch",     "camera",      "catalog", "chrome",
    "clinical",   "clipboard", "edge",      "encounter",  "files",       "google",  "medicare",
    "microphone", "nsw",       "nt",        "occupation", "preferences", "profile", "qld",
    "recalls",    "reference", "referrer",  "results",    "sa",          "search",  "server",
    "status",     "summary",   "tas",       "user",       "vic",         "waiting", "wa",
    "warnings",   "windows",   "zedmed",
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

// The patient a screen's text shows, read by blocks: a block is a birth-date line (a label and
// the date right after it) with the name on it before the label or on the nearest line above
// (only blank lines between). A name is "SURNAME, Given Names" read whole: name letters of any
// Latin script with their accents, apostrophes (straight or curly) and hyphens, particles
// before the surname ("DE LA CRUZ"), one to three given names.
// - The date: the block's, normalised (or as written when its two-digit year is in doubt, as
//   the window fields hand it on); none when the screen has two birth-date lines with
//   different dates, another person's birth-date line ("Mother's DOB", a date followed by
//   "(Mother)" or "NOK"), or a date that cannot be a birth date.
// - The name: the block's; none when the screen names another person anywhere (another
//   "SURNAME, Given" line, a name in another person's block or after another person's word).
//   Without a birth-date line, the name of the name lines when they all name one patient.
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
