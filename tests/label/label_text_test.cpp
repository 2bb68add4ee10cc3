/*
 * Checks how label text gets its font and is measured, split, shortened and drawn. The tests start
 * from the font files found on the machine, turn them into a font of a given size, and pass that
 * font to the text helpers. Where a test needs a tight room it measures a chosen text with the
 * same font instead of naming a number, so the result doesn't depend on which of the accepted
 * fonts is installed. The lookup and fallback tests build temporary folders from copies of the
 * system's files, so they need those files to exist.
 */
#include "common/errors.h"
#include "fakes/print_qstring.h"
#include "label/label_text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tw::label::detail {
namespace {

// Every call searches the font folders again and shares nothing between tests. If no font is
// installed the paths come back empty, and the tests that copy or measure real fonts then fail as
// well.
FontFiles system_fonts() {
    return _find_font_files(_font_folders());
}

TEST(FontLookup, FindsTheLabelFontsInTheSystemFontFolders) {
    const FontFiles files = system_fonts();
    ASSERT_FALSE(files.bold.path().isEmpty()) << "Debian: install fonts-liberation";
    ASSERT_FALSE(files.regular.path().isEmpty());
    EXPECT_FALSE(files.bold.data().isEmpty());
    EXPECT_FALSE(files.regular.data().isEmpty());
#ifndef Q_OS_WIN
    EXPECT_TRUE(files.bold.path().endsWith("/LiberationSans-Bold.ttf") ||
                files.bold.path().endsWith("/arialbd.ttf"))
        << files.bold.path().toStdString();
    EXPECT_TRUE(files.regular.path().endsWith("/LiberationSans-Regular.ttf") ||
                files.regular.path().endsWith("/arial.ttf"))
        << files.regular.path().toStdString();
#endif
}

TEST(FontLookup, PrefersTheNamedFileAndSearchesSubfolders) {
    const FontFiles system = system_fonts();
    QTemporaryDir root;
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("a/deep/deeper") && dir.mkpath("b"));
    // The bold font under both names, the regular one only under its stand-in name.
    ASSERT_TRUE(QFile::copy(system.bold.path(), dir.filePath("a/LiberationSans-Bold.ttf")));
    // Both bold copies lie one level down, and "a" sorts before "b", so only a preference for the
    // name arialbd.ttf can make this one win.
    ASSERT_TRUE(QFile::copy(system.bold.path(), dir.filePath("b/arialbd.ttf")));
    // The regular file lies at two depths, two and three folders down, to show that the shallower
    // one is taken.
    ASSERT_TRUE(QFile::copy(system.regular.path(), dir.filePath("a/deep/arial.ttf")));
    ASSERT_TRUE(QFile::copy(system.regular.path(), dir.filePath("a/deep/deeper/arial.ttf")));
    // A dangling link, shallower than the real file, is not taken for it.
    ASSERT_TRUE(QFile::link(dir.filePath("gone.ttf"), dir.filePath("a/arial.ttf")));
    // This copy sits at the very top of its folder, shallower than a/deep/arial.ttf. It must still
    // lose, because the order of the folders counts before the depth.
    QTemporaryDir later;
    ASSERT_TRUE(QFile::copy(system.regular.path(), QDir(later.path()).filePath("arial.ttf")));

    // The first folder was never created; the search has to pass over it and go on to the next.
    const FontFiles found = _find_font_files({dir.filePath("missing"), root.path(), later.path()});
    EXPECT_EQ(found.bold.path(), dir.filePath("b/arialbd.ttf"));
    EXPECT_EQ(found.bold.data(), system.bold.data());
    // The earlier folder wins; in it, the shallower file.
    EXPECT_EQ(found.regular.path(), dir.filePath("a/deep/arial.ttf"));
    EXPECT_EQ(found.regular.data(), system.regular.data());

#ifndef Q_OS_WIN
    QTemporaryDir stand_in;
    ASSERT_TRUE(QDir(stand_in.path()).mkpath("truetype/liberation"));
    ASSERT_TRUE(QFile::copy(system.regular.path(),
                            stand_in.path() + "/truetype/liberation/LiberationSans-Regular.ttf"));
    // With no arial.ttf present the Liberation name is accepted, here two folders down. The bold
    // path stays empty: the lookup doesn't fill one face with the other, which is left to
    // get_font.
    const FontFiles liberation = _find_font_files({stand_in.path()});
    EXPECT_TRUE(liberation.bold.path().isEmpty());
    EXPECT_EQ(liberation.regular.path(),
              stand_in.path() + "/truetype/liberation/LiberationSans-Regular.ttf");
#endif

    QTemporaryDir empty;
    const FontFiles none = _find_font_files({empty.path()});
    EXPECT_TRUE(none.bold.path().isEmpty());
    EXPECT_TRUE(none.regular.path().isEmpty());
}

TEST(FontLookup, FollowsAFolderLinkOnceAndEndsLinkLoops) {
    const FontFiles system = system_fonts();
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("a/b"));
    // Two links back up at every level: followed, they would make the walk exponential.
    for (const char* at : {"a/up1", "a/up2", "a/b/up1", "a/b/up2"}) {
        // Each return to the root offers four more links back to it, so a walk that followed them
        // all would have 4, 16, 64 and so on paths to try.
        ASSERT_TRUE(QFile::link(root.path(), dir.filePath(at)));
    }
    // The only font lies outside the root and is reached through a link, so a walk that avoided
    // loops by ignoring every folder link would fail here.
    ASSERT_TRUE(QFile::copy(system.regular.path(), QDir(elsewhere.path()).filePath("arial.ttf")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath("a/b/linked")));

    const FontFiles found = _find_font_files({root.path()});
    // The path is reported as it was walked, through the link, and not as the link's target.
    EXPECT_EQ(found.regular.path(), dir.filePath("a/b/linked/arial.ttf"));
    EXPECT_EQ(found.regular.data(), system.regular.data());
}

TEST(GetFont, FallsBackFromBoldToRegularToTheBuiltInFont) {
    const FontFiles system = system_fonts();
    QTemporaryDir dir;
    const QString broken = QDir(dir.path()).filePath("arialbd.ttf");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font");
    // Closing flushes the buffered write; FontFile reads the contents below and would otherwise
    // risk finding the file empty.
    file.close();

    const FontFile broken_file(broken);
    // The broken file has bytes, so the fallback cannot rest on empty data alone: get_font must
    // also notice that the bytes don't make a font.
    ASSERT_FALSE(broken_file.data().isEmpty());

    const LabelFont bold = get_font(30, system);
    EXPECT_EQ(bold.file, system.bold.path());
    EXPECT_EQ(bold.size, 30);
    EXPECT_TRUE(bold.raw.isValid());

    // Three ways for the bold face to be unusable: no file at all, a file that is not a font, and
    // a path that doesn't exist. Each must lead to the regular face at the requested size.
    for (const FontFiles& files :
         {FontFiles{FontFile{}, system.regular}, FontFiles{broken_file, system.regular},
          FontFiles{FontFile("/no/such/arialbd.ttf"), system.regular}}) {
        const LabelFont regular = get_font(30, files);
        EXPECT_EQ(regular.file, system.regular.path());
        EXPECT_EQ(regular.size, 30);
        // The regular face is narrower than the bold one.
        EXPECT_LT(_text_width("MARGARET", regular), _text_width("MARGARET", bold));
    }

    const LabelFont builtin = get_font(30, FontFiles{broken_file, FontFile("/no/such/arial.ttf")});
    EXPECT_TRUE(builtin.is_builtin());
    EXPECT_TRUE(builtin.raw.isValid());
    EXPECT_GT(builtin.size, 0);
    // The built-in font keeps one size whatever is asked: 30 above and 13 here give the same. Code
    // that needs the real size must read it from the returned font.
    EXPECT_EQ(get_font(13, FontFiles{}).size, builtin.size);
}

TEST(TextWidth, GrowsWithTheTextAndTheSize) {
    const FontFiles system = system_fonts();
    const LabelFont small = get_font(18, system);
    const LabelFont large = get_font(34, system);
    EXPECT_EQ(_text_width("", large), 0);
    EXPECT_GT(_text_width("JOHN SMITH", large), _text_width("JOHN SMITH", small));
    EXPECT_GT(_text_width("JOHN SMITH", large), _text_width("JOHN", large));
    // Inner runs of blanks count.
    EXPECT_GT(_text_width("JOHN   SMITH", large), _text_width("JOHN SMITH", large));
    // The limit is inclusive: a text exactly as wide as the room fits, and one unit less refuses
    // it. Later tests rely on this when they use a measured width as the room.
    EXPECT_TRUE(_fits("JOHN SMITH", large, 352));
    EXPECT_FALSE(_fits("JOHN SMITH", large, _text_width("JOHN SMITH", large) - 1));
    EXPECT_TRUE(_fits("JOHN SMITH", large, _text_width("JOHN SMITH", large)));
}

TEST(SplitTwo, TriesTheLastWordAloneFirstAndNeedsTwoWords) {
    const LabelFont font = get_font(30, system_fonts());
    const QStringList words{"MAXIMILIANA", "WILHELMINA", "LEE"};
    const auto wide = _split_two(words, font, 1000);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->first, "MAXIMILIANA WILHELMINA");
    EXPECT_EQ(wide->second, "LEE");
    // Room for "WILHELMINA LEE" but not "MAXIMILIANA WILHELMINA": the cut moves left.
    const double room = _text_width("WILHELMINA LEE", font);
    ASSERT_LT(room, _text_width("MAXIMILIANA WILHELMINA", font));
    ASSERT_LE(_text_width("MAXIMILIANA", font), room);
    const auto narrow = _split_two(words, font, room);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->first, "MAXIMILIANA");
    EXPECT_EQ(narrow->second, "WILHELMINA LEE");
    // No cut fits when the room is narrower than the widest word.
    EXPECT_FALSE(_split_two(words, font, _text_width("MAXIMILIANA", font) - 1));
    // A single word has no place to cut, so there is no split even though the word itself would
    // fit.
    EXPECT_FALSE(_split_two({"LEE"}, font, 1000));
}

// Many words, so that a cut found one word at a time would take hundreds of measurements:
// the split found by bisection is the one the rule names.
TEST(SplitTwo, OfAManyWordNameIsTheFirstFromTheRightAtWhichBothLinesFit) {
    const LabelFont font = get_font(20, system_fonts());
    QStringList words;
    for (int i = 0; i < 400; ++i) {
        words.append(i % 7 == 0 ? QStringLiteral("MAXIMILIANA") : QStringLiteral("LEE"));
    }
    // Words 395 to 399 are four times LEE and one MAXIMILIANA. The room holds about these five
    // words, so two lines can never take all 400, wherever the cut falls.
    const QString line2 = words.mid(395).join(' ');
    const double room = _text_width(line2, font) + 1;
    // By the rule: from the last word alone on line 2, the cut moves left until both fit;
    // here line 1 never fits, so there is none.
    EXPECT_FALSE(_split_two(words, font, room));
    const QStringList few = words.mid(0, 9);
    const double wider = _text_width(few.mid(0, 6).join(' '), font);
    const auto split = _split_two(few, font, wider);
    ASSERT_TRUE(split);
    // The rule written out as a plain search from the right, against which the result of
    // _split_two is compared.
    qsizetype k = few.size() - 1;
    while (k > 0 && !(_fits(few.mid(0, k).join(' '), font, wider) &&
                      _fits(few.mid(k).join(' '), font, wider))) {
        --k;
    }
    EXPECT_EQ(split->first, few.mid(0, k).join(' '));
    EXPECT_EQ(split->second, few.mid(k).join(' '));
}

// One case for _fitting_start. The room is the width of fits plus suffix, minus less, so a tiny
// less makes the room just too small for that start.
struct StartCase {
    const char* text;
    const char* fits; // the start whose width (with the suffix) is the room
    double less;      // taken off the room
    const char* suffix;
    const char* kept;
};

class FittingStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(FittingStart, IsTheLongestStartThatFitsAndNeverHalfACharacter) {
    const LabelFont font = get_font(13, system_fonts());
    const StartCase& c = GetParam();
    const QString suffix = QString::fromUtf8(c.suffix);
    // The suffix takes up room but is not part of the result: with "North" and "..." the room is
    // the width of "North...", and "North" alone is returned.
    const double room = _text_width(QString::fromUtf8(c.fits) + suffix, font) - c.less;
    EXPECT_EQ(_fitting_start(QString::fromUtf8(c.text), suffix, font, room),
              QString::fromUtf8(c.kept));
}

// Taking 0.01 off the room costs a whole character: "Northside Cl" becomes "Northside C". The
// four-byte character is two units in a QString, so a cut by units could leave half of it; the
// expected result drops to "AB". The literals are broken before "CD" because C and D are hex
// digits and would be read into the \x80 escape. A negative room gives an empty start.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittingStart,
    ::testing::Values(StartCase{"Northside Clinic", "Northside Clinic", 0, "", "Northside Clinic"},
                      StartCase{"Northside Clinic", "Northside Cl", 0, "", "Northside Cl"},
                      StartCase{"Northside Clinic", "Northside Cl", 0.01, "", "Northside C"},
                      StartCase{"Northside Clinic", "North", 0, "...", "North"},
                      StartCase{"AB\xF0\x9F\x98\x80"
                                "CD",
                                "AB\xF0\x9F\x98\x80", 0, "", "AB\xF0\x9F\x98\x80"},
                      StartCase{"AB\xF0\x9F\x98\x80"
                                "CD",
                                "AB\xF0\x9F\x98\x80", 0.01, "", "AB"},
                      StartCase{"Northside", "", 1, "", ""}, StartCase{"", "", 0, "...", ""}));

TEST(TextHelpers, WordsCharactersAndTrailingBlanks) {
    // Tabs, newlines and runs of blanks all separate words, and blanks at either end produce no
    // empty word.
    EXPECT_EQ(_split_words(" a\t b\n\nc  "), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(_split_words("  "), QStringList());
    EXPECT_EQ(_rstrip("Clinic \t "), "Clinic");
    EXPECT_EQ(_rstrip("  "), "");
}

struct InkCase {
    const char* text;
    int size;
};

class InkRows : public ::testing::TestWithParam<InkCase> {};

// The rows the layout expects a text to cover are the rows its drawing covers, to a dot:
// a baseline or glyph box that disagreed would pass a cut-off date of birth as whole.
TEST_P(InkRows, CoverExactlyTheRowsTheTextIsDrawnIn) {
    const LabelFont font = get_font(GetParam().size, system_fonts());
    const QString text = QString::fromUtf8(GetParam().text);
    // Space is left above the text so that ink drawn higher than expected still lands in the image
    // and is noticed.
    constexpr int TOP = 20;
    // One bit per dot, so a dot is either ink or paper with no grey between. Index 0 is black and
    // 1 is white; the image is filled with 1, and the scan below counts index 0 as ink.
    QImage image(400, 120, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    {
        // The inner block ends the painter before the image's dots are read.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        _draw_text(painter, font, 0, TOP, text);
    }
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelIndex(x, y) == 0) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "nothing drawn";
    // The rows are relative to the top passed to _draw_text, and bottom is one past the last row.
    // With top 4 and bottom 20 the ink may cover image rows 24 to 39, so last + 1 is at most 40.
    const auto [top, bottom] = _ink_rows(text, font);
    EXPECT_LE(TOP + top, first);
    EXPECT_GE(TOP + bottom, last + 1);
    EXPECT_LE(first - (TOP + top), 1) << "no more than a row of slack above";
    EXPECT_LE(TOP + bottom - (last + 1), 1) << "no more than a row of slack below";
}

// Accents on capitals test the upper edge and the tails of "gypsy jig" the lower one.
INSTANTIATE_TEST_SUITE_P(Texts, InkRows,
                         ::testing::Values(InkCase{"DOB: 12/03/1980", 22},
                                           InkCase{"JOHN SMITH", 34}, InkCase{"ÇÉLINE QUAY", 30},
                                           InkCase{"gypsy jig", 16}, InkCase{"ÅNGSTRÖM", 18}));

TEST(InkRows, BlanksAndNothingCoverNoRows) {
    const LabelFont font = get_font(22, system_fonts());
    EXPECT_EQ(_ink_rows(QString(), font), (std::pair{0, 0}));
    EXPECT_EQ(_ink_rows(QStringLiteral("   "), font), (std::pair{0, 0}));
}

TEST(MissingCharacter, FindsTheFirstCharacterWithoutAGlyphAndSkipsInvisibleOnes) {
    const LabelFont font = get_font(22, system_fonts());
    EXPECT_EQ(_missing_character(QStringLiteral("José Müller-Ñúñez \t"), font), std::nullopt);
    // A zero-width joiner and a soft hyphen draw nothing and need no glyph.
    EXPECT_EQ(_missing_character(QString::fromUtf8("AB\u200DC\u00AD"), font), std::nullopt);
    // Two characters here lack a glyph, and the first in reading order is reported. This needs a
    // label font without Chinese characters.
    EXPECT_EQ(_missing_character(QString::fromUtf8("Wang 王 李"), font), U'\u738B');
    // A character outside the first plane counts as one character.
    EXPECT_EQ(_missing_character(QString::fromUtf8("A\U0001F600"), font), U'\U0001F600');
}

} // namespace
} // namespace tw::label::detail
