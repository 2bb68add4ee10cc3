/*
 * Checks the label renderer by drawing labels and comparing two accounts of the same drawing: the
 * layout it reports (text, size and position of the lines) and the ink found in the bitmap. Most
 * tests go through LabelTest::render, which pins the clock and returns both accounts, and then
 * measure text with the fonts found on the machine instead of relying on recorded widths. The
 * expected positions rest on 8 dots to the millimetre, a width capped at 384 dots and side margins
 * of 16, which leaves 352 dots for a name. Two globals are shared with the renderer, APP_DIR and
 * IMAGING_AVAILABLE; the fixture sets them before a test and puts them back afterwards. The last
 * part covers the picture saved beside the label, a missing imaging component and the check that
 * refuses a label on which the patient cannot be read.
 */
#include "common/errors.h"
#include "common/label_bitmap.h"
#include "common/startup.h"
#include "fakes/print_qstring.h"
#include "fakes/temp_app_dir.h"
#include "label/label_layout.h"
#include "label/label_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

// Readable QStrings in failure messages.
namespace tw::label {
namespace {

// Day, month, hour and minute are single digits, and day and month differ, so a lost leading zero
// or a swapped order shows up in the stamp "05/03/25 09:07".
const QDateTime FIXED_NOW(QDate(2025, 3, 5), QTime(9, 7));
const QString DOB = QStringLiteral("12-03-1980");
// Notes without descenders, so that each line's ink stays inside its line box; they wrap
// to more lines than a label can show.
const QString LONG_NOTES = QStringLiteral(
    "the smear sent on the first of the month to be checked at the lab for the usual markers "
    "as listed at the last visit then the results sent back to the clinic via the ward");

// The bitmap and the layout must come from one rendering call, since the helpers look for ink at
// the positions the layout gives.
struct Rendered {
    LabelBitmap bitmap;
    LabelLayout layout;
};

// First and last rows holding ink among rows [from, to], if any.
std::optional<std::pair<int, int>> ink_rows(const LabelBitmap& b, int from, int to) {
    // The range is clamped to the bitmap, so a box that runs off the bottom can be passed as it
    // is. A range wholly outside gives no rows, the same answer as blank paper.
    std::optional<std::pair<int, int>> rows;
    for (int y = std::max(from, 0); y <= std::min(to, b.height - 1); ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (b.is_ink(x, y)) {
                // The first row is kept once found while the second moves down with each later
                // inked row: ink in rows 21, 22 and 40 gives {21, 40}, whatever gaps lie between.
                rows = std::pair{rows ? rows->first : y, y};
                break;
            }
        }
    }
    return rows;
}

// Rightmost column holding ink among rows [from, to]; -1 when there is none.
int rightmost_ink(const LabelBitmap& b, int from, int to) {
    // Unlike ink_rows, the rows are not clamped here, so the caller has to pass a range that lies
    // inside the bitmap.
    int right = -1;
    for (int y = from; y <= to; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (b.is_ink(x, y)) {
                right = std::max(right, x);
            }
        }
    }
    return right;
}

// Reduces the lines to their top rows, so that one comparison checks both the number of lines and
// where they start.
std::vector<int> tops(const QList<DrawnText>& lines) {
    std::vector<int> result;
    for (const DrawnText& line : lines) {
        result.push_back(line.y);
    }
    return result;
}

// Looks the fonts up afresh at each call. The width checks hold only while this finds the same
// files as the rendering under test.
detail::FontFiles system_fonts() {
    return detail::_find_font_files(detail::_font_folders());
}

// Gives a fractional width in dots. It is the advance of the text and not the extent of its ink,
// so ink may stop a little short of it.
double width_of(const QString& text, int size) {
    return detail::_text_width(text, detail::get_font(size, system_fonts()));
}

// GoogleTest builds a new fixture for each test, so each has its own temporary APP_DIR and no
// last_label.png left over from another one.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is a global that one test switches off. It is saved and forced on here, so that
        // a test's result depends neither on the machine's setting nor on the order of the tests.
        saved_imaging_ = IMAGING_AVAILABLE;
        IMAGING_AVAILABLE = true;
    }
    void TearDown() override { IMAGING_AVAILABLE = saved_imaging_; }

    // The clinic comes before the notes, and both are plain strings, so swapping them still
    // compiles. The defaults give a 384 by 240 dot label with neither.
    Rendered render(const QString& name, const QString& dob = DOB, int tape_width = 50,
                    int tape_height = 30, const QString& clinic = QString(),
                    const QString& notes = QString()) {
        Rendered r;
        r.bitmap = generate_label_image(name, dob, tape_width, tape_height, clinic, notes,
                                        FIXED_NOW, &r.layout);
        return r;
    }

    // Built from the fixture's own folder and not from APP_DIR, so it stays the same when a test
    // points APP_DIR elsewhere.
    QString last_label_path() const { return QDir(app_dir_.path()).filePath("last_label.png"); }

    // Its destructor restores the earlier APP_DIR, even when a test has called set_app_dir itself
    // in the meantime.
    fakes::TempAppDir app_dir_;
    bool saved_imaging_ = false;
};

// Every text line of a label sits in its box [top, top + size]: the capitals start a little
// below the top (the ascent is taller than a capital) and end on the baseline inside the
// box; nothing is drawn outside the top line and the boxes.
void expect_lines_in_boxes(const Rendered& r) {
    std::vector<DrawnText> lines(r.layout.name_lines.begin(), r.layout.name_lines.end());
    lines.push_back(r.layout.dob);
    lines.insert(lines.end(), r.layout.notes_lines.begin(), r.layout.notes_lines.end());
    // One flag per bitmap row, true where ink is allowed. Rows left false are searched for stray
    // ink at the end.
    std::vector<bool> boxed(size_t(r.bitmap.height), false);
    // Rows 4 to 18 belong to the clinic name and the stamp, in size 13 from row 4; the name starts
    // on row 19. The loop has no upper clamp, so the bitmap must have at least 19 rows.
    for (int y = 4; y <= 4 + 13 + 1; ++y) {
        boxed[size_t(y)] = true;
    }
    for (const DrawnText& line : lines) {
        for (int y = line.y; y <= std::min(line.y + line.size, r.bitmap.height - 1); ++y) {
            boxed[size_t(y)] = true;
        }
        // A forced name made of one word has an empty second line. It still takes up its box,
        // which must then hold no ink.
        if (line.text.trimmed().isEmpty()) {
            EXPECT_FALSE(ink_rows(r.bitmap, line.y, line.y + line.size)) << line.y;
            continue;
        }
        const auto rows = ink_rows(r.bitmap, line.y, line.y + line.size);
        ASSERT_TRUE(rows) << "no ink for " << line.text.toStdString();
        // For a line in size 34 at row 19, the first ink must lie in rows 20 to 32 (34 * 4 / 10 is
        // 13) and the last in rows 42 to 53 (34 * 7 / 10 is 23). The lower bound needs the line to
        // be whole on the bitmap, so this helper does not suit labels that cut a line at the
        // bottom.
        EXPECT_GE(rows->first, line.y + 1) << line.text.toStdString();
        EXPECT_LE(rows->first, line.y + line.size * 4 / 10) << line.text.toStdString();
        EXPECT_GE(rows->second, line.y + line.size * 7 / 10) << line.text.toStdString();
        EXPECT_LE(rows->second, line.y + line.size) << line.text.toStdString();
    }
    for (int y = 0; y < r.bitmap.height; ++y) {
        if (!boxed[size_t(y)]) {
            EXPECT_FALSE(ink_rows(r.bitmap, y, y)) << "stray ink in row " << y;
        }
    }
}

// One row of the table: a name, and the path, font size and top rows it must lead to when long
// notes follow it.
struct TopsCase {
    const char* name;
    NamePath path;
    int size;
    std::vector<int> name_tops;
    int dob_top;
    std::vector<int> notes_tops;
};

class LineTops : public LabelTest, public ::testing::WithParamInterface<TopsCase> {};

TEST_P(LineTops, NameDateAndNotesStartOnTheRowsOfTheTable) {
    // The table's sizes hold only for a scalable font, because the built-in one keeps its own size
    // whatever is asked for. Either the bold or the regular file is enough to go on.
    ASSERT_FALSE(system_fonts().bold.path().isEmpty() && system_fonts().regular.path().isEmpty())
        << "no TrueType label font on this system (Debian: install fonts-liberation)";
    const TopsCase& c = GetParam();
    const Rendered r = render(QString::fromUtf8(c.name), DOB, 50, 30, QString(), LONG_NOTES);

    EXPECT_EQ(r.layout.name_path, c.path);
    for (const DrawnText& line : r.layout.name_lines) {
        EXPECT_EQ(line.size, c.size);
        EXPECT_FALSE(line.font_file.isEmpty());
    }
    EXPECT_EQ(tops(r.layout.name_lines), c.name_tops);
    EXPECT_EQ(r.layout.dob.y, c.dob_top);
    EXPECT_EQ(tops(r.layout.notes_lines), c.notes_tops);
    // The notes are longer than the label shows: the last line drawn says so.
    EXPECT_TRUE(r.layout.notes_lines.last().text.endsWith("..."));
    // 352 is the 384 dots of the label less a margin of 16 on both sides. It binds the forced path
    // too, where the width includes the dots that mark the cut.
    for (const DrawnText& line : r.layout.name_lines) {
        EXPECT_LE(width_of(line.text, line.size), 352) << line.text.toStdString();
    }
    expect_lines_in_boxes(r);
}

// The rows follow from the sizes. For "John Smith" in size 34: the name at 19, the date at 19 + 34
// + 4 = 57, the notes at 57 + 22 + 2 = 81 and then 81 + 16 + 1 = 98. With two lines in size 30,
// the second is at 19 + 30 + 1 = 50, the date at 50 + 30 + 4 = 84 and the notes at 84 + 22 + 2 =
// 108. A change to a gap or a size moves the rows below it in the whole table.
INSTANTIATE_TEST_SUITE_P(
    Table, LineTops,
    ::testing::Values(
        TopsCase{"John Smith", NamePath::OneLine, 34, {19}, 57, {81, 98}},
        TopsCase{"Srinivasan Nguyen", NamePath::OneLine, 32, {19}, 55, {79, 96}},
        TopsCase{"La Li Lee Williamson", NamePath::OneLine, 30, {19}, 53, {77, 94}},
        TopsCase{"Margaret Rose Fitzgerald", NamePath::TwoLines, 30, {19, 50}, 84, {108}},
        TopsCase{"Smith Ramachandran Alexandra", NamePath::TwoLines, 28, {19, 48}, 80, {104}},
        TopsCase{
            "Papadopoulos Rose Te Featherstonehaugh", NamePath::TwoLines, 26, {19, 46}, 76, {100}},
        TopsCase{"Amadeus Ramachandran Maximilian May", NamePath::TwoLines, 24, {19, 44}, 72, {96}},
        TopsCase{"Balasubramanian Fitzgerald Williamson Lee",
                 NamePath::TwoLines,
                 22,
                 {19, 42},
                 68,
                 {92, 109}},
        TopsCase{"Alexandra Balasubramanian Venkataraman Paul",
                 NamePath::TwoLines,
                 20,
                 {19, 40},
                 64,
                 {88, 105}},
        TopsCase{"Kim La Abercrombie-Whittington Wolfgang",
                 NamePath::TwoLines,
                 18,
                 {19, 38},
                 60,
                 {84, 101}},
        TopsCase{"Pneumonoultramicroscopicsilicovolcanoconiosis",
                 NamePath::Forced,
                 18,
                 {19, 38},
                 60,
                 {84, 101}}));

// A tape width in millimetres and the bitmap width in dots it must give.
struct WidthCase {
    int tape_width;
    int dots;
};

class TapeWidths : public LabelTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(TapeWidths, WidthIsCappedAtThePrintableWidthAndTheStampEndsAtTheMargin) {
    const Rendered r = render("John Smith", DOB, GetParam().tape_width, 30);
    ASSERT_EQ(r.bitmap.width, GetParam().dots);
    ASSERT_EQ(r.bitmap.height, 240);
    ASSERT_EQ(r.bitmap.dots.size(), size_t(GetParam().dots) * 240);

    // The stamp is placed from the right: its start plus its measured width lands exactly on the
    // margin, which is column 304 on a 320 dot label.
    const int right_margin = GetParam().dots - 16;
    EXPECT_DOUBLE_EQ(r.layout.stamp.x + width_of(r.layout.stamp.text, 13), right_margin);
    const int right = rightmost_ink(r.bitmap, 4, 4 + 13);
    // The ink may end up to four columns before the margin, since the advance of the last
    // character includes some blank space beside it.
    EXPECT_LE(right, right_margin);
    EXPECT_GE(right, right_margin - 4);
}

// At 8 dots to the millimetre, 40 mm gives 320 and 48 mm gives 384; 50 mm would give 400 and 60 mm
// 480, and both are held at 384.
INSTANTIATE_TEST_SUITE_P(Widths, TapeWidths,
                         ::testing::Values(WidthCase{40, 320}, WidthCase{48, 384},
                                           WidthCase{50, 384}, WidthCase{60, 384}));

// The version is part of the expected text, so this line has to change along with the version the
// label prints.
TEST_F(LabelTest, StampShowsTheGivenLocalTimeAndVersion) {
    const Rendered r = render("John Smith");
    EXPECT_EQ(r.layout.stamp.text, "05/03/25 09:07 v19.3");
    EXPECT_EQ(r.layout.stamp.y, 4);
    EXPECT_EQ(r.layout.stamp.size, 13);
}

TEST_F(LabelTest, SixArgumentCallStampsTheCurrentTime) {
    // Retried when the minute turns between the two renderings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Taken before the first rendering and used for the second, so both stamps agree as long
        // as the minute has not changed by the end of the two.
        const QDateTime before = QDateTime::currentDateTime();
        const LabelBitmap now_label = generate_label_image("John Smith", DOB);
        Rendered expected;
        expected.bitmap = generate_label_image("John Smith", DOB, 50, 30, QString(), QString(),
                                               before, &expected.layout);
        // The stamp shows minutes and no seconds. If the first clock reading is 09:07:59 and a
        // rendering falls in 09:08, the two labels may differ for no fault of the renderer, so
        // that attempt is dropped.
        if (QDateTime::currentDateTime().toString("HHmm") != before.toString("HHmm")) {
            continue;
        }
        EXPECT_EQ(now_label, expected.bitmap);
        return;
    }
    FAIL() << "the minute kept turning";
}

TEST_F(LabelTest, SplitMovesTheCutLeftWhenTheLastWordAloneLeavesLineOneTooWide) {
    // "ALEXANDRA KIM MAXIMILIANA" is too wide in size 30; "ALEXANDRA KIM" and
    // "MAXIMILIANA LI" both fit.
    ASSERT_GT(width_of("ALEXANDRA KIM MAXIMILIANA", 30), 352);
    const Rendered r = render("Alexandra Kim Maximiliana Li");
    ASSERT_EQ(r.layout.name_path, NamePath::TwoLines);
    // The size is still 30, which shows that moving the cut is tried before a smaller font.
    EXPECT_EQ(r.layout.name_lines[0].size, 30);
    EXPECT_EQ(r.layout.name_lines[0].text, "ALEXANDRA KIM");
    EXPECT_EQ(r.layout.name_lines[1].text, "MAXIMILIANA LI");
}

// Here the first cut, with the last word alone on line two, already fits and therefore stays.
TEST_F(LabelTest, ThreeWordNameSplitsAfterTheSecondWordInSize30) {
    const Rendered r = render("Margaret Rose Fitzgerald");
    ASSERT_EQ(r.layout.name_path, NamePath::TwoLines);
    EXPECT_EQ(r.layout.name_lines[0].text, "MARGARET ROSE");
    EXPECT_EQ(r.layout.name_lines[1].text, "FITZGERALD");
}

// The number of entries in `lines` is itself an expectation: one for a name kept on one line, two
// for a split name.
struct NameTextCase {
    const char* name;
    std::vector<const char*> lines;
};

class NameText : public LabelTest, public ::testing::WithParamInterface<NameTextCase> {};

TEST_P(NameText, IsUpperCasedTrimmedAndSplitLinesUseSingleBlanks) {
    const Rendered r = render(QString::fromUtf8(GetParam().name));
    std::vector<QString> lines;
    for (const DrawnText& line : r.layout.name_lines) {
        lines.push_back(line.text);
    }
    std::vector<QString> expected;
    for (const char* line : GetParam().lines) {
        expected.push_back(QString::fromUtf8(line));
    }
    EXPECT_EQ(lines, expected);
}

// A name on one line is trimmed and upper-cased but keeps the blanks inside it, as "ANNE  LEE"
// shows; a split name is put together again from its words, so runs of blanks and tabs become
// single blanks. Upper-casing can lengthen a name: "straße" has six letters and "STRASSE" seven,
// so widths have to be measured after it.
INSTANTIATE_TEST_SUITE_P(Names, NameText,
                         ::testing::Values(NameTextCase{"  jürgen weiß\t", {"JÜRGEN WEISS"}},
                                           NameTextCase{"anne  lee", {"ANNE  LEE"}},
                                           NameTextCase{"margaret   rose\t fitzgerald",
                                                        {"MARGARET ROSE", "FITZGERALD"}},
                                           NameTextCase{"straße", {"STRASSE"}}));

TEST_F(LabelTest, OneVeryLongWordIsForcedIntoSize18AndVisiblyCut) {
    const QString word = QStringLiteral("PNEUMONOULTRAMICROSCOPICSILICOVOLCANOCONIOSIS");
    const Rendered r = render(word);
    ASSERT_EQ(r.layout.name_path, NamePath::Forced);
    ASSERT_EQ(r.layout.name_lines.size(), 2);
    const QString line1 = r.layout.name_lines[0].text;
    EXPECT_EQ(r.layout.name_lines[0].size, 18);
    ASSERT_TRUE(line1.endsWith("...")) << line1.toStdString();
    const QString kept = line1.chopped(3);
    EXPECT_TRUE(word.startsWith(kept));
    EXPECT_LT(kept.size(), word.size());
    // Shortened only as far as needed to make room for the marker.
    EXPECT_LE(width_of(line1, 18), 352);
    // One more letter in front of the dots would pass 352, so the cut is the longest that fits and
    // not merely one that fits.
    EXPECT_GT(width_of(word.left(kept.size() + 1) + "...", 18), 352);
    // A single word leaves nothing for line two, yet that line keeps its height: it starts at 19 +
    // 18 + 1 = 38, and the date follows at 38 + 18 + 4 = 60.
    EXPECT_EQ(r.layout.name_lines[1].text, "");
    EXPECT_EQ(r.layout.dob.y, 60);
    EXPECT_LE(rightmost_ink(r.bitmap, 19, 37), 16 + 352);
    expect_lines_in_boxes(r);
}

TEST_F(LabelTest, OnTapesWithNoTextWidthAnEmptyNameLineStaysEmpty) {
    // These tapes are 8, 16 and 24 dots wide, less than the two margins of 16 together, so the
    // width left for text is negative. The long word shrinks to its dots; the empty line has lost
    // nothing and must not gain any.
    for (const int mm : {1, 2, 3}) {
        const Rendered r = render("PNEUMONOULTRAMICROSCOPICSILICOVOLCANOCONIOSIS", DOB, mm, 30);
        ASSERT_EQ(r.layout.name_path, NamePath::Forced);
        ASSERT_EQ(r.layout.name_lines.size(), 2);
        EXPECT_EQ(r.layout.name_lines[0].text, "...") << mm << " mm: nothing fits";
        EXPECT_EQ(r.layout.name_lines[1].text, "") << mm << " mm";
    }
}

TEST_F(LabelTest, ForcedNameOfSeveralLongWordsPutsTheFirstHalfOnLineOne) {
    // Four words are halved by count and not by width: the two wide ones go on line one, which has
    // to be cut, and the two short ones on line two.
    const QString a(30, QLatin1Char('W')), b(30, QLatin1Char('M')), c(4, QLatin1Char('H'));
    const Rendered r = render(a + " " + b + " " + c + " " + c);
    ASSERT_EQ(r.layout.name_path, NamePath::Forced);
    ASSERT_TRUE(r.layout.name_lines[0].text.endsWith("..."));
    EXPECT_TRUE((a + " " + b).startsWith(r.layout.name_lines[0].text.chopped(3)));
    // Compared without removing any dots, so line two must be uncut.
    EXPECT_TRUE((c + " " + c).startsWith(r.layout.name_lines[1].text));
    EXPECT_FALSE(r.layout.name_lines[1].text.isEmpty());
}

// An empty or blank name still reserves a line of size 34. The date therefore stays on row 57, and
// rows 19 to 56 hold no ink.
TEST_F(LabelTest, EmptyNameTakesTheOneLinePathAndDrawsNothing) {
    for (const QString& name : {QString(), QStringLiteral("   ")}) {
        const Rendered r = render(name);
        EXPECT_EQ(r.layout.name_path, NamePath::OneLine);
        ASSERT_EQ(r.layout.name_lines.size(), 1);
        EXPECT_EQ(r.layout.name_lines[0].size, 34);
        EXPECT_EQ(r.layout.dob.y, 57);
        EXPECT_FALSE(ink_rows(r.bitmap, 19, 56));
        EXPECT_TRUE(ink_rows(r.bitmap, 57, 80));
    }
}

// The clinic name's room: the text width limit less the stamp and the gap before it.
double clinic_room(const Rendered& r) {
    // The stamp ends 16 dots from the right edge, so its start gives its width. The whole sum
    // comes down to stamp.x - 28, the distance from the left margin of 16 to a gap of 12 before
    // the stamp: a stamp starting at 240 on a 384 dot label leaves 212.
    const double stamp_width = r.bitmap.width - 16 - r.layout.stamp.x;
    return r.bitmap.width - 32 - stamp_width - 12;
}

TEST_F(LabelTest, ClinicNameThatFitsIsDrawnUnchanged) {
    const Rendered r = render("John Smith", DOB, 50, 30, "Northside Clinic");
    // The clinic entry is optional in the layout, so it has to be checked before it is read.
    ASSERT_TRUE(r.layout.clinic);
    EXPECT_EQ(r.layout.clinic->text, "Northside Clinic");
    EXPECT_EQ(r.layout.clinic->x, 16);
    EXPECT_EQ(r.layout.clinic->y, 4);
    EXPECT_TRUE(ink_rows(r.bitmap, 4, 17));
}

TEST_F(LabelTest, LongClinicNameLosesItsEndAndGainsDots) {
    // The second one is cut just after its run of blanks, which go before the dots.
    for (const QString& clinic : {QStringLiteral("Northside Family Medical Centre Pty Ltd"),
                                  QStringLiteral("Northside Family Medical Centre   MMM")}) {
        const Rendered r = render("John Smith", DOB, 50, 30, clinic);
        ASSERT_TRUE(r.layout.clinic);
        const QString shown = r.layout.clinic->text;
        ASSERT_TRUE(shown.endsWith("...")) << shown.toStdString();
        const QString kept = shown.chopped(3);
        // The longest start of the name that fits, without trailing blanks.
        qsizetype n = clinic.size();
        // The clinic name is measured without its dots, which are added after the cut. A name line
        // differs: there the text and its dots together must fit.
        while (n > 0 && width_of(clinic.left(n), 13) > clinic_room(r)) {
            --n;
        }
        EXPECT_EQ(kept, clinic.left(n).trimmed());
        if (clinic.endsWith("MMM")) {
            EXPECT_EQ(shown, "Northside Family Medical Centre...");
        }
    }
}

// Inputs of tens of thousands of characters, as a hand-edited settings file or a pasted
// record can hold: each is cut where dropping one character at a time would cut it.
TEST_F(LabelTest, HugeNameAndClinicNameAreCutWhereTheRuleSays) {
    // The 14 characters repeat 2340 times, and "SAMPLE " fills the last 7 places, which makes 4681
    // words. The name is in capitals already, so the expected lines can be taken from it directly.
    QString name;
    while (name.size() < 32767) {
        name += QStringLiteral("SAMPLE OLIVIA ");
    }
    name.truncate(32767);
    QString clinic;
    while (clinic.size() < 32000) {
        clinic += QStringLiteral("Northside Family Medical Centre ");
    }
    clinic.truncate(32000);
    const Rendered r = render(name, DOB, 50, 30, clinic);

    // The longest start of `text` that fits in `room` with `suffix`, found from the left.
    const auto longest_start = [](const QString& text, const QString& suffix, int size,
                                  double room) {
        // Grows from the left and stops at the first start that is too wide, so its cost depends
        // on the room and not on the length of the text. It agrees with cutting from the right as
        // long as a longer start is not narrower.
        qsizetype n = 0;
        while (n < text.size() && width_of(text.left(n + 1) + suffix, size) <= room) {
            ++n;
        }
        return text.left(n);
    };
    ASSERT_TRUE(r.layout.clinic);
    // The suffix is empty because the clinic name's dots do not count against its room; the name
    // lines below pass "..." instead.
    EXPECT_EQ(r.layout.clinic->text,
              longest_start(clinic, "", 13, clinic_room(r)).trimmed() + "...");

    ASSERT_EQ(r.layout.name_path, NamePath::Forced);
    ASSERT_EQ(r.layout.name_lines.size(), 2);
    const QStringList words = name.split(' ', Qt::SkipEmptyParts);
    // Rounds down, so with an odd count line two gets the extra word: 4681 words split into 2340
    // and 2341.
    const qsizetype half = words.size() / 2;
    const QString first_half = words.mid(0, half).join(' ');
    EXPECT_EQ(r.layout.name_lines[0].text,
              longest_start(first_half, "...", 18, 352).trimmed() + "...");
    EXPECT_EQ(r.layout.name_lines[1].text,
              longest_start(words.mid(half).join(' '), "...", 18, 352).trimmed() + "...");
    expect_lines_in_boxes(r);
}

TEST_F(LabelTest, ClinicNameWithNoRoomBecomesDotsAlone) {
    const Rendered r = render("Jo", DOB, 20, 30, "Northside Clinic");
    // A 20 mm tape has 160 dots, 128 between the margins. Less the stamp and its gap, not even one
    // letter is left; a clinic name that is set still shows as dots instead of vanishing.
    ASSERT_LT(clinic_room(r), width_of("N", 13));
    ASSERT_TRUE(r.layout.clinic);
    EXPECT_EQ(r.layout.clinic->text, "...");
}

TEST_F(LabelTest, NoClinicNameDrawsOnlyTheStamp) {
    const Rendered r = render("John Smith");
    EXPECT_FALSE(r.layout.clinic);
    EXPECT_GT(rightmost_ink(r.bitmap, 4, 17), 0);
    for (int y = 4; y <= 17; ++y) {
        // The stamp's start is fractional. Truncating it leaves out the column it falls in, which
        // the first character may touch.
        for (int x = 0; x < int(r.layout.stamp.x); ++x) {
            ASSERT_TRUE(r.bitmap.is_paper(x, y)) << x << "," << y;
        }
    }
}

// The kept notes lines are the first lines of a greedy wrap of the notes.
void expect_greedy_wrap(const QList<DrawnText>& lines, const QString& notes) {
    const QStringList words = detail::_split_words(notes);
    qsizetype next = 0;
    for (const DrawnText& line : lines) {
        QString text = line.text;
        // The dots mark notes that go on. They are taken off before the words are compared, so the
        // notes passed in must not have words that end in three dots themselves.
        if (text.endsWith("...")) {
            text.chop(3);
        }
        const QStringList line_words = detail::_split_words(text);
        // Whole words are compared in order, so a word that is lost, repeated or cut in the middle
        // fails here.
        ASSERT_EQ(words.mid(next, line_words.size()), line_words);
        next += line_words.size();
        // This is what makes the wrap greedy: a line may end only where the next word would have
        // taken it past 352. The line with the dots is left out, since it ends for lack of lines
        // and not of width.
        if (next < words.size() && line_words.size() > 0 && !line.text.endsWith("...")) {
            EXPECT_GT(width_of(text + " " + words[next], 16), 352);
        }
        // A line of one word is not held to the limit, because a word wider than that stands alone
        // and is not broken.
        if (line_words.size() > 1) {
            EXPECT_LE(width_of(text, 16), 352);
        }
    }
}

TEST_F(LabelTest, NotesAfterOneLineNameShowTwoLinesEndingInDots) {
    const Rendered r = render("John Smith", DOB, 50, 30, QString(), LONG_NOTES);
    ASSERT_EQ(r.layout.notes_lines.size(), 2);
    EXPECT_FALSE(r.layout.notes_lines[0].text.endsWith("..."));
    EXPECT_TRUE(r.layout.notes_lines[1].text.endsWith("..."));
    expect_greedy_wrap(r.layout.notes_lines, LONG_NOTES);
}

// The second name line pushes the notes down from row 81 to row 108, and one line of them is shown
// instead of two.
TEST_F(LabelTest, NotesAfterTwoLineNameInSize30ShowOneLineEndingInDots) {
    const Rendered r = render("Margaret Rose Fitzgerald", DOB, 50, 30, QString(), LONG_NOTES);
    ASSERT_EQ(r.layout.name_lines[0].size, 30);
    ASSERT_EQ(r.layout.notes_lines.size(), 1);
    EXPECT_TRUE(r.layout.notes_lines[0].text.endsWith("..."));
    expect_greedy_wrap(r.layout.notes_lines, LONG_NOTES);
}

// Line breaks count as blanks, and runs of blanks become one. Blank notes give no line at all, not
// an empty one.
TEST_F(LabelTest, ShortNotesAreDrawnWholeAndBlankNotesNotAtAll) {
    const Rendered r = render("John Smith", DOB, 50, 30, QString(), "  fasting  sample \n");
    ASSERT_EQ(r.layout.notes_lines.size(), 1);
    EXPECT_EQ(r.layout.notes_lines[0].text, "fasting sample");
    EXPECT_EQ(render("John Smith", DOB, 50, 30, QString(), " \t\n").layout.notes_lines.size(), 0);
}

TEST_F(LabelTest, NotesWordWiderThanTheLimitStandsAloneOnItsLine) {
    const QString wide(60, QLatin1Char('m'));
    const Rendered r = render("John Smith", DOB, 50, 30, QString(), "ok " + wide + " ok");
    ASSERT_EQ(r.layout.notes_lines.size(), 2);
    EXPECT_EQ(r.layout.notes_lines[0].text, "ok");
    // The dots stand for the last "ok", which would need a third line. The wide word is not
    // shortened to make room for them.
    EXPECT_EQ(r.layout.notes_lines[1].text, wide + "...");
    // Cut off at the edge of the bitmap.
    EXPECT_EQ(rightmost_ink(r.bitmap, r.layout.notes_lines[1].y, r.bitmap.height - 1),
              r.bitmap.width - 1);
}

TEST_F(LabelTest, OnA15mmTapeTheNotesLineStartsAt108AndIsCutAtTheBottom) {
    const Rendered r = render("Margaret Rose Fitzgerald", DOB, 50, 15, QString(), "the first");
    // The notes box would cover rows 108 to 124, but 15 mm gives only 120 rows, so the letters are
    // cut at row 119. A line that starts on the label is drawn even when it does not end there.
    ASSERT_EQ(r.bitmap.height, 120);
    ASSERT_EQ(r.layout.notes_lines.size(), 1);
    EXPECT_EQ(r.layout.notes_lines[0].y, 108);
    EXPECT_EQ(r.layout.notes_lines[0].text, "the first");
    const auto rows = ink_rows(r.bitmap, 108, 119);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->second, 119);
}

TEST_F(LabelTest, DateOfBirthMayUseTheRightMarginAndIsVisiblyCutOnlyAtTheEdge) {
    // Wider than the name's limit, narrower than the label: drawn whole into the margin.
    const QString fits = QStringLiteral("12/03/1980 (aged 44 years) M");
    ASSERT_GT(width_of("DOB: " + fits, 22), 352);
    // The date may run from the left margin of 16 to the edge of the label, 368 dots, where a name
    // has to stop at 352.
    ASSERT_LE(width_of("DOB: " + fits, 22), 384 - 16);
    EXPECT_EQ(render("John Smith", fits).layout.dob.text, "DOB: " + fits);

    // A date of birth that would run off the label is cut and ends in "...".
    const QString dob = QStringLiteral("12-03-1980 ") + QString(40, QLatin1Char('0'));
    const Rendered r = render("John Smith", dob);
    const QString drawn = r.layout.dob.text;
    ASSERT_TRUE(drawn.endsWith("...")) << drawn.toStdString();
    EXPECT_TRUE(("DOB: " + dob).startsWith(drawn.chopped(3)));
    EXPECT_LE(width_of(drawn, 22), 384 - 16);
    EXPECT_LT(rightmost_ink(r.bitmap, 57, 80), r.bitmap.width - 1);

    // On a 20 mm tape a plain date no longer fits and is marked as cut.
    const Rendered narrow = render("Jo Li", "12/03/1980", 20, 30);
    EXPECT_TRUE(narrow.layout.dob.text.endsWith("...")) << narrow.layout.dob.text.toStdString();
}

TEST_F(LabelTest, TapeWithoutWidthOrHeightIsRefused) {
    EXPECT_THROW(render("John Smith", DOB, 0, 30), ValueError);
    EXPECT_THROW(render("John Smith", DOB, 50, 0), ValueError);
    EXPECT_THROW(render("John Smith", DOB, -1, 30), ValueError);
    EXPECT_THROW(render("John Smith", DOB, 50, -1), ValueError);
    // The smallest tape is accepted: one millimetre gives 8 dots, even though no text fits between
    // the margins.
    EXPECT_EQ(render("John Smith", DOB, 1, 1).bitmap.width, 8);
}

TEST_F(LabelTest, BuiltInFontKeepsItsOwnSizeAndLinesAdvanceByIt) {
    Rendered r;
    // Empty font files select the built-in font, a choice that render does not offer, so the inner
    // function is called directly.
    r.bitmap = detail::_render_label("John Smith", DOB, 50, 30, QString(), "fasting", FIXED_NOW,
                                     detail::FontFiles{}, &r.layout);
    const int own = detail::get_font(34, detail::FontFiles{}).size;
    // Sizes 34 and 18 both come back as the font's own size. It must differ from 34, or the checks
    // below could not tell the size that was asked for from the one in use.
    ASSERT_EQ(detail::get_font(18, detail::FontFiles{}).size, own);
    ASSERT_NE(own, 34);
    EXPECT_EQ(r.layout.name_lines[0].size, own);
    EXPECT_TRUE(r.layout.name_lines[0].font_file.isEmpty());
    // The gaps of 4 and 2 are the same as with a TrueType font; the heights come from the size in
    // use, so the lines do not overlap.
    EXPECT_EQ(r.layout.dob.y, 19 + own + 4);
    ASSERT_EQ(r.layout.notes_lines.size(), 1);
    EXPECT_EQ(r.layout.notes_lines[0].y, 19 + own + 4 + own + 2);
    EXPECT_TRUE(ink_rows(r.bitmap, 19, 19 + own));
}

TEST_F(LabelTest, LastLabelPictureIsTheGreyscaleBitmapReplacedAtEachRendering) {
    // Both labels have the same dimensions, so in the second round a picture left over from the
    // first would be caught by its content alone.
    for (const char* name : {"John Smith", "Margaret Rose Fitzgerald"}) {
        const LabelBitmap bitmap = render(name).bitmap;
        const QImage picture(last_label_path());
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(picture.size(), QSize(bitmap.width, bitmap.height));
        EXPECT_EQ(picture, to_grayscale_image(bitmap)) << name;
    }
}

// Ways in which last_label.png can fail to be written: a file without write permission, a folder
// of the same name, and an APP_DIR that does not exist.
enum class Blocked { ReadOnlyFile, DirectoryInItsPlace, MissingFolder };

class LastLabelBlocked : public LabelTest, public ::testing::WithParamInterface<Blocked> {};

TEST_P(LastLabelBlocked, LabelIsStillReturned) {
    const LabelBitmap expected = render("John Smith").bitmap;
    // The rendering above has just saved a picture. It has to go before the obstacle is put in
    // place, since a folder cannot be made where a file of that name exists.
    QFile::remove(last_label_path());
    switch (GetParam()) {
    case Blocked::ReadOnlyFile: {
        QFile file(last_label_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        break;
    }
    case Blocked::DirectoryInItsPlace:
        ASSERT_TRUE(QDir().mkpath(last_label_path()));
        break;
    case Blocked::MissingFolder:
        // The folder is named but not created. The fixture's TempAppDir sets APP_DIR back when the
        // test ends.
        set_app_dir(QDir(app_dir_.path()).filePath("gone"));
        break;
    }
    // Saving the picture is a side job: its failure must neither throw nor change the label. Only
    // the bitmap is compared, so the read-only case also holds for a user whose writes ignore
    // permissions.
    EXPECT_EQ(render("John Smith").bitmap, expected);
    if (GetParam() == Blocked::DirectoryInItsPlace) {
        EXPECT_TRUE(QFileInfo(last_label_path()).isDir());
    }
    // The renderer must not create the missing folder in order to save its picture.
    if (GetParam() == Blocked::MissingFolder) {
        EXPECT_FALSE(QFileInfo::exists(APP_DIR));
    }
}

INSTANTIATE_TEST_SUITE_P(Write, LastLabelBlocked,
                         ::testing::Values(Blocked::ReadOnlyFile, Blocked::DirectoryInItsPlace,
                                           Blocked::MissingFolder));

TEST_F(LabelTest, WithoutTheImagingComponentThereIsAnErrorAndNoFile) {
    // TearDown restores the flag, also when a check below ends the test early.
    IMAGING_AVAILABLE = false;
    try {
        generate_label_image("John Smith", DOB);
        FAIL() << "no error";
    } catch (const ComponentMissingError& e) {
        const QString text = error_text(e);
        EXPECT_TRUE(text.startsWith("ComponentMissingError: The imaging component is not "
                                    "installed"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Install it with")) << text.toStdString();
    }
    // The error has to come before anything is written.
    EXPECT_FALSE(QFileInfo::exists(last_label_path()));
}

// A hyphenated surname is one word, so with a given name before it the label takes the
// forced path; the surname is cut short and marked as cut.
TEST_F(LabelTest, ForcedSurnameMatchesItsRecordedPicture) {
    const Rendered r = render("Alexandra Konstantinopoulou-Papadopoulos", "01/02/1980", 50, 30,
                              "Northside Family Medical Centre Pty Ltd");
    // The comparison is dot by dot and another font draws other dots, so on such a system the test
    // is skipped and not failed.
    if (!QFileInfo(r.layout.name_lines[0].font_file).fileName().startsWith("LiberationSans")) {
        GTEST_SKIP() << "the recorded picture was drawn in Liberation Sans";
    }
    EXPECT_EQ(r.layout.name_path, NamePath::Forced);
    EXPECT_EQ(r.layout.name_lines[1].text, "KONSTANTINOPOULOU-PAPADOPOU...");
    // TW_LABEL_FIXTURES must be a string literal, as it is joined to the file name at compile
    // time.
    const QImage fixture(QStringLiteral(TW_LABEL_FIXTURES "/forced_truncated_surname.png"));
    ASSERT_FALSE(fixture.isNull());
    // The picture includes the stamp, so it depends on FIXED_NOW and on the printed version: when
    // either changes, it has to be recorded again.
    EXPECT_EQ(from_image(fixture), r.bitmap);
}

// The notes stand before the clinic here, the reverse of the order in which render takes them; the
// test passes them by name.
struct HoldsCase {
    const char* name;
    const char* dob;
    int tape_width;
    int tape_height;
    const char* notes;
    const char* clinic;
    const char* refusal; // empty: the label holds its patient
};

class HoldsPatient : public LabelTest, public ::testing::WithParamInterface<HoldsCase> {};

TEST_P(HoldsPatient, RefusesALabelThatCannotShowThePatientWhole) {
    const HoldsCase& c = GetParam();
    const Rendered r =
        render(QString::fromUtf8(c.name), QString::fromUtf8(c.dob), c.tape_width, c.tape_height,
               QString::fromUtf8(c.clinic), QString::fromUtf8(c.notes));
    // Stays empty when nothing is thrown, so one comparison covers both outcomes: a label accepted
    // in error and a refusal with the wrong text. Another type of exception is not caught and
    // fails the test.
    QString refusal;
    try {
        check_label_holds_patient(r.layout, r.bitmap.height, c.tape_width, c.tape_height);
    } catch (const LabelError& e) {
        refusal = error_text(e);
    }
    EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
}

// `size` has to be a string literal such as "50 x 10", since it is joined to the text around it.
#define TOO_SMALL(size)                                                                            \
    "LabelError: The label is too small for the name and date of birth (" size                     \
    " mm): choose a larger tape in Settings."

// The heights follow from the line tops. 10 mm is 80 rows: after one name line the date covers
// rows 57 to 79 and just fits, after two it starts at 84 and is off the label. 11 mm is 88 rows,
// which cuts that date after four of them, and 7 mm is 56 rows, which cuts the second name line
// that starts at 50.
INSTANTIATE_TEST_SUITE_P(
    Labels, HoldsPatient,
    ::testing::Values(
        HoldsCase{"John Smith", "12/03/1980", 50, 30, "", "", ""},
        // One line of name leaves the date of birth whole just above the bottom edge.
        HoldsCase{"John Smith", "12/03/1980", 50, 10, "fasting", "", ""},
        // Two lines of name push the date of birth off the label, or half off it.
        HoldsCase{"Margaret Rose Fitzgerald", "12/03/1980", 50, 10, "", "", TOO_SMALL("50 x 10")},
        HoldsCase{"Margaret Rose Fitzgerald", "12/03/1980", 50, 11, "", "", TOO_SMALL("50 x 11")},
        // A name line cut off at the bottom.
        HoldsCase{"Margaret Rose Fitzgerald", "12/03/1980", 50, 7, "", "", TOO_SMALL("50 x 7")},
        // A date of birth cut for width.
        HoldsCase{"Jo Li", "12/03/1980", 20, 30, "", "", TOO_SMALL("20 x 30")},
        // A name cut for width is shown as cut, and notes may run off the bottom.
        HoldsCase{"Alexandra Konstantinopoulou-Papadopoulos", "01/02/1980", 50, 15, "the first", "",
                  ""},
        HoldsCase{"José Ñúñez", "12/03/1980", 50, 30, "", "", ""},
        // A character no label font can draw, in the name or the notes.
        HoldsCase{"Wang 王", "12/03/1980", 50, 30, "", "",
                  "LabelError: The label cannot show the character U+738B."},
        HoldsCase{"Jo Li", "12/03/1980", 50, 30, "call 李 first", "",
                  "LabelError: The label cannot show the character U+674E."},
        // The clinic name is a setting, not the patient's: it never stops a print.
        HoldsCase{"Jo Li", "12/03/1980", 50, 30, "", "診療所", ""},
        // The character wins over the size: it is the more direct cause.
        HoldsCase{"Margaret Rose 王", "12/03/1980", 50, 10, "", "",
                  "LabelError: The label cannot show the character U+738B."}));

} // namespace
} // namespace tw::label
