// tagwright-label-compare: renders a label natively and compares a printed picture of the same
// details with it: the same size, and the ink of the name band and of the date-of-birth line
// in the same place, each edge within a tolerance. Used by scripts/test-windows.sh to check
// that the Windows program under Wine prints the label a clinic gets.
//
//   tagwright-label-compare <printed.png> <name> <dob> [tape_width tape_height [tolerance]]
//
// Prints one line per comparison; exits 0 when all match, 1 when one does not, 2 on bad usage.

#include "common/label_bitmap.h"
#include "common/startup.h"
#include "label/label_layout.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct Box {
    int top, bottom, left, right; // inclusive dot rows and columns
};

// The ink's bounding box within rows [from, to); nothing when that band has no ink.
std::optional<Box> ink_box(const tw::LabelBitmap& label, int from, int to) {
    std::optional<Box> box;
    for (int y = std::max(from, 0); y < std::min(to, label.height); ++y) {
        for (int x = 0; x < label.width; ++x) {
            if (!label.is_ink(x, y)) {
                continue;
            }
            if (!box) {
                box = Box{y, y, x, x};
            }
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y);
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x);
        }
    }
    return box;
}

QString describe(const std::optional<Box>& box) {
    return box ? QStringLiteral("rows %1-%2, columns %3-%4")
                     .arg(box->top)
                     .arg(box->bottom)
                     .arg(box->left)
                     .arg(box->right)
               : QStringLiteral("no ink");
}

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 && args.size() != 6 && args.size() != 7) {
        std::fprintf(stderr, "usage: tagwright-label-compare <printed.png> <name> <dob> "
                             "[tape_width tape_height [tolerance]]\n");
        return 2;
    }
    const int tape_w = args.size() > 4 ? args[4].toInt() : 50;
    const int tape_h = args.size() > 4 ? args[5].toInt() : 30;
    const int tolerance = args.size() > 6 ? args[6].toInt() : 2;
    const QImage picture(args[1]);
    if (picture.isNull()) {
        say(QStringLiteral("FAIL cannot read %1").arg(args[1]));
        return 1;
    }
    const tw::LabelBitmap printed = tw::from_image(picture);

    // The label needs the imaging component, as in the program. last_label.png goes to a
    // folder of its own, not beside this program.
    tw::settle_capabilities();
    QTemporaryDir scratch;
    tw::set_app_dir(scratch.path());
    tw::label::LabelLayout layout;
    const tw::LabelBitmap native =
        tw::label::generate_label_image(args[2], args[3], tape_w, tape_h, QString(), QString(),
                                        QDateTime::currentDateTime(), &layout);

    int failures = 0;
    const auto check = [&](bool ok, const QString& what) {
        say((ok ? QStringLiteral("ok   ") : QStringLiteral("FAIL ")) + what);
        failures += ok ? 0 : 1;
    };
    check(printed.width == native.width && printed.height == native.height,
          QStringLiteral("size: printed %1 x %2, native %3 x %4")
              .arg(printed.width)
              .arg(printed.height)
              .arg(native.width)
              .arg(native.height));
    if (printed.width != native.width || printed.height != native.height ||
        layout.name_lines.isEmpty()) {
        return 1;
    }
    // The name band runs from its first line to the date line; the date line to the next text
    // below it (or the label's end).
    const int name_top = layout.name_lines.first().y;
    const int dob_top = layout.dob.y;
    int dob_end = native.height;
    for (const tw::label::DrawnText& t : layout.notes_lines) {
        dob_end = std::min(dob_end, t.y > dob_top ? t.y : dob_end);
    }
    if (layout.clinic && layout.clinic->y > dob_top) {
        dob_end = std::min(dob_end, layout.clinic->y);
    }
    if (layout.stamp.y > dob_top) {
        dob_end = std::min(dob_end, layout.stamp.y);
    }
    const struct {
        const char* what;
        int from, to;
    } bands[] = {{"name band", name_top, dob_top}, {"date line", dob_top, dob_end}};
    for (const auto& band : bands) {
        const auto want = ink_box(native, band.from, band.to);
        const auto got = ink_box(printed, band.from - tolerance, band.to + tolerance);
        const bool same = want && got && std::abs(want->top - got->top) <= tolerance &&
                          std::abs(want->bottom - got->bottom) <= tolerance &&
                          std::abs(want->left - got->left) <= tolerance &&
                          std::abs(want->right - got->right) <= tolerance;
        check(same, QStringLiteral("%1: printed %2, native %3")
                        .arg(QLatin1String(band.what), describe(got), describe(want)));
    }
    return failures == 0 ? 0 : 1;
}
