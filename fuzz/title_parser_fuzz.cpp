// Feeds arbitrary window titles to the title parser. The first byte chooses how the rest is
// read: as UTF-8 or as raw UTF-16 code units (which may hold lone surrogates, as Win32 titles
// can). Besides crashes and hangs, it checks what every result must satisfy.
#include "capture/birth_date.h"
#include "capture/title_parser.h"
#include "fuzz_input.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using tw::fuzz::check;

// Letters of any script, combining marks, hyphens, apostrophes and blanks; a lone surrogate
// (read as U+FFFD) is none of these.
bool is_name_character(char32_t c) {
    return QChar::isLetter(c) || QChar::isMark(c) || c == U'-' || c == U'\'' || c == U'\u2019' ||
           c == U' ';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QString title = tw::fuzz::text_of(data, size);

    const QDate today(2026, 12, 15);
    const tw::capture::PatientPair pair = tw::capture::parse_window_title(title, today);
    if (pair.name) {
        // A name is made of letters, hyphens, apostrophes and single inner blanks.
        check(!pair.name->isEmpty());
        check(!pair.name->startsWith(QLatin1Char(' ')) && !pair.name->endsWith(QLatin1Char(' ')));
        check(!pair.name->contains(QLatin1String("  ")));
        for (char32_t c : pair.name->toUcs4()) {
            check(is_name_character(c));
        }
    }
    if (pair.dob) {
        // The date is copied from the title as written, and is a date of birth today.
        check(!pair.dob->isEmpty());
        check(title.contains(*pair.dob));
        check(tw::capture::read_birth_date(*pair.dob, today).has_value());
    }

    const QString stripped = tw::capture::_strip_app_chrome(title);
    check(stripped.size() <= title.size());
    check(tw::capture::title_case(title).size() == title.size());
    (void)tw::capture::_title_case_name(title.split(QLatin1Char(' ')));
    return 0;
}
