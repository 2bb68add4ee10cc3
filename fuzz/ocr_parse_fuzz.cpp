// Feeds arbitrary OCR text to the Zedmed screen parser. The first byte chooses how the rest is
// read: as UTF-8 or as raw UTF-16 code units. Besides crashes and hangs, it checks what every
// result must satisfy.
#include "capture/birth_date.h"
#include "capture/ocr_capture.h"
#include "fuzz_input.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using tw::fuzz::check;

// Letters of any script with their accents, hyphens, apostrophes (straight or curly) and
// the blanks between words.
bool is_name_character(QChar c) {
    const char16_t u = c.unicode();
    return c.isLetter() || c.isMark() || u == '-' || u == '\'' || u == 0x2019 || u == ' ';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QString text = tw::fuzz::text_of(data, size);

    const QDate today(2026, 12, 15);
    const tw::capture::OcrPatient p = tw::capture::parse_zedmed_ocr_text(text, today);
    if (p.name) {
        // Given names and surname from one line, each word a capital and then letters,
        // hyphens or apostrophes.
        check(!p.name->isEmpty());
        check(p.name->at(0).isUpper());
        check(!p.name->back().isSpace());
        for (QChar c : *p.name) {
            check(is_name_character(c));
        }
    }
    if (p.dob && !tw::capture::two_digit_year_in_doubt(*p.dob, today)) {
        // A date of birth today, written "dd/mm/yyyy" (or as written when its year is in
        // doubt).
        const std::optional<QDate> read = tw::capture::read_birth_date(*p.dob, today);
        check(read && tw::capture::normalised_birth_date(*read) == *p.dob);
    }

    // Every line counted is a piece of the text, and no line holds a break.
    const QStringList lines = tw::capture::_split_lines(text);
    qsizetype total = 0;
    for (const QString& l : lines) {
        check(!l.contains(QLatin1Char('\n')) && !l.contains(QLatin1Char('\r')));
        total += l.size();
    }
    check(total <= text.size());
    return 0;
}
