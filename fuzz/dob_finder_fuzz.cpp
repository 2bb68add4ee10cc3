// Feeds arbitrary control texts to the date-of-birth search. The first byte chooses how the
// rest is read (UTF-8, or raw UTF-16 code units that may hold lone surrogates as Win32 texts
// can); the texts are split at line feeds. Besides crashes and hangs, it checks that every
// date found has the normalised shape.
#include "capture/dob_finder.h"
#include "common/text.h"
#include "fuzz_input.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using tw::fuzz::check;

// "dd/mm/yyyy" or "dd/mm/yyy", digits of any script.
void check_normalised(const QString& date) {
    const QList<uint> cps = date.toUcs4();
    check(cps.size() == 9 || cps.size() == 10);
    for (qsizetype i = 0; i < cps.size(); ++i) {
        if (i == 2 || i == 5) {
            check(cps[i] == '/');
        } else {
            check(QChar::isDigit(char32_t(cps[i])));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QString all = tw::fuzz::text_of(data, size);
    const QStringList texts = all.split(QLatin1Char('\n'));

    if (const auto dob = tw::capture::find_dob_in_text_list(texts)) {
        check_normalised(*dob);
    }
    for (const QString& t : texts) {
        if (const auto n = tw::capture::_normalise_date(t)) {
            check(!n->isEmpty());
        }
        check(tw::text::char_count(tw::text::first_chars(t, 80)) <= 80);
    }
    return 0;
}
