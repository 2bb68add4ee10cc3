// Feeds arbitrary control texts to the date-of-birth search. The first byte chooses how the
// rest is read (UTF-8, or raw UTF-16 code units that may hold lone surrogates as Win32 texts
// can); the texts are split at line feeds. Besides crashes and hangs, it checks that every
// date found is a date of birth in the normalised form.
#include "capture/birth_date.h"
#include "capture/dob_finder.h"
#include "common/text.h"
#include "fuzz_input.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using tw::fuzz::check;

const QDate TODAY(2026, 12, 15);

// Every date given out is a date of birth on TODAY, written "dd/mm/yyyy", or written as the
// window wrote it when its two-digit year is in doubt.
void check_birth_date(const QString& date) {
    if (tw::capture::two_digit_year_in_doubt(date, TODAY)) {
        return;
    }
    const std::optional<QDate> read = tw::capture::read_birth_date(date, TODAY);
    check(read.has_value());
    check(read && tw::capture::normalised_birth_date(*read) == date);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QString all = tw::fuzz::text_of(data, size);
    const QStringList texts = all.split(QLatin1Char('\n'));

    if (const auto dob = tw::capture::find_dob_in_text_list(texts, TODAY)) {
        check_birth_date(*dob);
    }
    // The same texts laid out on a grid, four to a row, so that the rectangles are used.
    std::vector<tw::capture::ControlText> controls;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const long left = long(i % 4) * 100;
        const long top = long(i / 4) * 30;
        controls.push_back({texts[i], tw::platform::WindowRect{left, top, left + 90, top + 20}});
    }
    if (const auto dob = tw::capture::find_dob_in_controls(controls, TODAY)) {
        check_birth_date(*dob);
    }
    for (const QString& t : texts) {
        check(tw::text::char_count(tw::text::first_chars(t, 80)) <= 80);
    }
    return 0;
}
