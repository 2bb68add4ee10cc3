/*
 * Follows the way from a window on the screen to a patient's name and date of birth: grab a
 * picture, enlarge it if it is narrow, have it read by Windows OCR or else by Tesseract, and parse
 * the text. The parser tables work on plain text and a fixed day, and many of their cases demand
 * an absent value where the screen leaves doubt about whose it is. The other tests use a fake
 * platform whose screen and engines record what they are asked and can be made to fail. Log lines
 * are mostly compared word for word, so a changed message in the capture code needs a change here
 * as well.
 */
#include "capture/ocr_capture.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tw::capture {
namespace {

using Lines = std::vector<std::string>;
using Size = std::pair<int, int>;

// Puts a present value in quotes and leaves the word for an absent one bare, so an empty name ('')
// and no name at all cannot be taken for each other, and a failed comparison prints readable text.
std::string shown(const std::optional<QString>& value) {
    return value ? "'" + value->toStdString() + "'" : std::string("(absent)");
}

// The counterpart for expected values, with a null pointer standing for absent. String literals
// pick this overload without being converted to an optional QString.
std::string shown(const char* value) {
    return value ? "'" + std::string(value) + "'" : std::string("(absent)");
}

// The input is UTF-16, so accents and separators such as U+2028 can be written as escapes. The
// expected values are narrow strings compared with the UTF-8 that toStdString() gives, so their
// escapes need UTF-8 as the compiler's execution character set.
struct OcrTextCase {
    const char* what;
    const char16_t* text;
    const char* name; // nullptr: absent
    const char* dob;  // nullptr: absent
};

// GoogleTest uses this to print a parameter, so a failing case shows its description instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const OcrTextCase& c) {
    return os << c.what;
}

// The day the dates are judged on.
const QDate TODAY(2026, 12, 16);

// Name and date stand or fall separately. A second person below the block takes away the name but
// leaves the date, and two DOB lines that disagree take away the date but leave the name. Each
// case therefore states both results, and an absent one must stay absent.
class ParseZedmedOcrText : public ::testing::TestWithParam<OcrTextCase> {};

// Two lines "EXAMPLE, Ruby Jane" and "DOB: 5/6/90" give "Ruby Jane Example" and "05/06/1990": the
// given names move to the front, the capitals of the surname are lowered after its first letter,
// and day and month are padded to two digits.
TEST_P(ParseZedmedOcrText, GivesNameAndDate) {
    const OcrTextCase& c = GetParam();
    // The fixed day, 16 December 2026, decides the date cases and keeps them from changing with
    // the clock. 17/12/2026 is in the future and gives no date. The year 90 can only be 1990,
    // since 2090 has not come, but 20 could be 1920 or 2020, so "7/8/20" is passed on as written.
    const OcrPatient p = parse_zedmed_ocr_text(QString::fromUtf16(c.text), TODAY);
    EXPECT_EQ(shown(p.name), shown(c.name));
    EXPECT_EQ(shown(p.dob), shown(c.dob));
}

// Ordinary screens of the clinical programs: one patient's block gives name and date.
INSTANTIATE_TEST_SUITE_P(
    OrdinaryScreens, ParseZedmedOcrText,
    ::testing::Values(
        OcrTextCase{"Zedmed: the name directly above the DOB line",
                    u"Zedmed Clinical\nResults, Summary\nEXAMPLE, Ruby Jane\n"
                    u"DOB: 5/6/90   Age: 33\nRecalls",
                    "Ruby Jane Example", "05/06/1990"},
        OcrTextCase{"Best Practice: name and DOB on one line",
                    u"Visits\nCITIZEN, Joan Mary   DOB: 07/08/1961  65 yrs", "Joan Mary Citizen",
                    "07/08/1961"},
        OcrTextCase{"Medical Director: a month name", u"PARK, Min\nD.O.B. 3 Jul 2016", "Min Park",
                    "03/07/2016"},
        OcrTextCase{"Genie: an abbreviated month between hyphens",
                    u"NGUY\u1EC4N, V\u0103n An\nDate of birth: 07-Aug-1961",
                    "V\u0103n An Nguy\u1EC5n", "07/08/1961"},
        OcrTextCase{"Communicare: an ISO date", u"O\u2019BRIEN, Ren\u00E9e\nBorn 1961-08-07",
                    "Ren\u00E9e O\u2019Brien", "07/08/1961"},
        OcrTextCase{"accents, a straight apostrophe and a hyphen",
                    u"O'SAMPLE, Zo\u00EB Mary-ANN\nDOB 12/03/1980", "Zo\u00EB Mary-Ann O'Sample",
                    "12/03/1980"},
        OcrTextCase{"particles before the surname", u"DE LA CRUZ, Jos\u00E9\nDOB 12/03/1980",
                    "Jos\u00E9 De La Cruz", "12/03/1980"},
        OcrTextCase{"blank lines between the name and the DOB line",
                    u"EXAMPLE, Ruby\n  \n\nDOB 12/03/1980", "Ruby Example", "12/03/1980"},
        OcrTextCase{"a sex after the given names ends them", u"EXAMPLE, Ruby Female\nDOB 1/2/90",
                    "Ruby Example", "01/02/1990"},
        OcrTextCase{"a patient label before the name", u"Patient: CITIZEN, Joan   DOB: 07/08/1961",
                    "Joan Citizen", "07/08/1961"},
        OcrTextCase{"the same patient twice", u"SAMPLE, Noah\nDOB 1/1/2001\nSample, Noah",
                    "Noah Sample", "01/01/2001"},
        OcrTextCase{"the same date on two DOB lines",
                    u"SAMPLE, Noah\nDOB 1/1/2001\nDate of birth: 1 Jan 2001", "Noah Sample",
                    "01/01/2001"},
        OcrTextCase{"an address line is no second person",
                    u"SAMPLE, Noah\nDOB 1/1/2001\nSydney, NSW 2000", "Noah Sample", "01/01/2001"},
        OcrTextCase{"no DOB line, one patient twice", u"SAMPLE, Noah\nVisits\nSample, Noah",
                    "Noah Sample", nullptr},
        OcrTextCase{"a two-digit year both centuries allow is handed on as written",
                    u"SAMPLE, Noah\nDOB 7/8/20", "Noah Sample", "7/8/20"},
        OcrTextCase{"CR LF, CR and line separators",
                    u"\r\n\r\nEXAMPLE, Ruby\r\r\nDOB 5/6/90\u2028Recalls", "Ruby Example",
                    "05/06/1990"}));

// Screens that must not give a patient's name or date they do not positively show.
INSTANTIATE_TEST_SUITE_P(
    UnsafeScreens, ParseZedmedOcrText,
    ::testing::Values(
        OcrTextCase{"a baby's record showing the mother's block first",
                    u"Mother\nCITIZEN, Jane\nDOB: 01/02/1990\n\nCITIZEN, Ava\nDOB: 10/12/2026",
                    nullptr, nullptr},
        OcrTextCase{"the mother's block named by a label",
                    u"Mother: CITIZEN, Jane  DOB 01/02/1990\nCITIZEN, Ava\nDOB: 10/12/2026",
                    nullptr, nullptr},
        OcrTextCase{"another person's block alone", u"NOK: BROWN, Amelia\nDOB 12/03/1960", nullptr,
                    nullptr},
        OcrTextCase{"a date followed by (Mother)", u"CITIZEN, Jane\nDOB 01/02/1990 (Mother)",
                    nullptr, nullptr},
        OcrTextCase{"a DOB line of next of kin under the patient's name",
                    u"EXAMPLE, Ruby\nNOK D.O.B. 12/03/1960", nullptr, nullptr},
        OcrTextCase{"another person's DOB line besides the patient's",
                    u"Mother's DOB: 12/03/1960\nEXAMPLE, Ruby\nDOB: 01/02/1990", "Ruby Example",
                    nullptr},
        OcrTextCase{"two DOB lines with different dates",
                    u"SAMPLE, Noah\nDOB 1/1/2001\nDOB 2/2/2002", "Noah Sample", nullptr},
        OcrTextCase{"a second person below the block",
                    u"EXAMPLE, Ruby Jane\nDOB: 5/6/90\nSAMPLE, Noah", nullptr, "05/06/1990"},
        OcrTextCase{"a second person above the block",
                    u"SAMPLE, Noah 45 yrs\nEXAMPLE, Ruby\nDOB: 5/6/90", nullptr, "05/06/1990"},
        OcrTextCase{"another person named after a colon",
                    u"EXAMPLE, Ruby\nDOB: 5/6/90\nEmergency contact: Amelia Brown", nullptr,
                    "05/06/1990"},
        OcrTextCase{"a referring doctor named on the screen",
                    u"CITIZEN, Joan\nDOB: 07/08/1961\nReferrer: Dr David Lee", nullptr,
                    "07/08/1961"},
        OcrTextCase{"no DOB line, two patients", u"SAMPLE, Noah\nEXAMPLE, Ruby", nullptr, nullptr},
        OcrTextCase{"other lines between the name and the DOB line",
                    u"EXAMPLE, Ruby\nAllergies: nil\nDOB 12/03/1980", nullptr, "12/03/1980"},
        OcrTextCase{"no name above the DOB line", u"D.O.B. 01-02-2003\nReferrer, Sample", nullptr,
                    "01/02/2003"},
        OcrTextCase{"a name line with more than a name", u"SAMPLE, Noah 45 yrs", nullptr, nullptr},
        OcrTextCase{"four given names", u"EXAMPLE, Ruby Jane Mia Olivia\nDOB 1/2/90", nullptr,
                    "01/02/1990"},
        OcrTextCase{"a lower-case given name", u"  O'SAMPLE,\tmary-ANN\u00a0 ", nullptr, nullptr},
        OcrTextCase{"comma without white space", u"EXAMPLE,Ruby\nDOB 1/2/90", nullptr,
                    "01/02/1990"},
        OcrTextCase{"blacklisted words are no name", u"Results, Summary\nFiles, Clipboard", nullptr,
                    nullptr},
        OcrTextCase{"a date cut from a longer run", u"dob:12/03/19801", nullptr, nullptr},
        OcrTextCase{"a future date", u"EXAMPLE, Ruby\nDOB 17/12/2026", "Ruby Example", nullptr},
        OcrTextCase{"label inside a word is none", u"ADOB 12/03/1980", nullptr, nullptr},
        OcrTextCase{"empty text", u"", nullptr, nullptr}));

class OcrCaptureTest : public ::testing::Test {
protected:
    // F12_AVAILABLE is shared by the whole program, so its value is saved here before it is forced
    // on. With it on, the window rectangle is used whatever system the tests run on.
    void SetUp() override {
        saved_ = F12_AVAILABLE;
        F12_AVAILABLE = true;
        // This size matters later: 1280 by 800 is narrower than 2200, so the engines are expected
        // to see it enlarged to 2200 by 1375.
        fakes_.screen->image = QImage(1280, 800, QImage::Format_RGB32);
        fakes_.screen->image.fill(Qt::white);
    }
    // Runs even when an ASSERT ends the test body early, so a changed flag does not leak into the
    // next test.
    void TearDown() override { F12_AVAILABLE = saved_; }

    // Returned by value, so a test can take engines out of its own copy without touching the
    // fixture's fakes.
    platform::Platform platform() const { return fakes_.platform(); }

    fakes::FakePlatform fakes_;

private:
    bool saved_ = false;
};

// ---- the screenshot ----

TEST_F(OcrCaptureTest, GrabsTheWindowRectangleWhenItIsUsable) {
    const auto window = fakes_.desktop->add(
        {"Zedmed Clinical", true, 1, 0, platform::WindowRect{10, 20, 110, 220}, false});
    const auto image = _grab_window_image(platform(), window);
    ASSERT_TRUE(image);
    // The fake hands back its whole picture whatever box is asked for, so the size says nothing
    // about cropping. The recorded box is what shows that the window's rectangle was used.
    EXPECT_EQ(image->size(), QSize(1280, 800));
    ASSERT_EQ(fakes_.screen->boxes.size(), 1u);
    ASSERT_TRUE(fakes_.screen->boxes[0]);
    EXPECT_EQ(fakes_.screen->boxes[0]->left, 10);
    EXPECT_EQ(fakes_.screen->boxes[0]->top, 20);
    EXPECT_EQ(fakes_.screen->boxes[0]->right, 110);
    EXPECT_EQ(fakes_.screen->boxes[0]->bottom, 220);
}

// A rectangle counts only if right is greater than left and bottom is greater than top. In the
// other cases the grab must still succeed, but for the whole screen, which is recorded as an empty
// box.
TEST_F(OcrCaptureTest, WholeScreenWithoutAUsableRectangle) {
    struct Case {
        const char* what;
        std::optional<platform::WindowRect> rect;
        bool has_window;
        bool win32;
    };
    const Case cases[] = {
        {"no window", platform::WindowRect{0, 0, 100, 100}, false, true},
        {"zero width", platform::WindowRect{50, 0, 50, 100}, true, true},
        {"zero height", platform::WindowRect{0, 70, 100, 70}, true, true},
        {"upside down", platform::WindowRect{0, 100, 100, 0}, true, true},
        {"rectangle query failed", std::nullopt, true, true},
        {"no Win32 window functions", platform::WindowRect{0, 0, 100, 100}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        F12_AVAILABLE = c.win32;
        // The boxes pile up over the loop, so they are cleared to let each case look at its own
        // single grab.
        fakes_.screen->boxes.clear();
        const auto window = fakes_.desktop->add({"W", true, 1, 0, c.rect, false});
        // The window is added in each case; the case without one passes handle 0 instead.
        EXPECT_TRUE(_grab_window_image(platform(), c.has_window ? window : 0));
        ASSERT_EQ(fakes_.screen->boxes.size(), 1u);
        EXPECT_FALSE(fakes_.screen->boxes[0]);
    }
}

TEST_F(OcrCaptureTest, GrabFailures) {
    {
        // A screen that is not available is no error: nothing is logged and no grab is tried.
        fakes_.screen->is_available = false;
        fakes::DiagCapture diag;
        EXPECT_FALSE(_grab_window_image(platform(), 0));
        EXPECT_TRUE(diag.lines.empty());
        EXPECT_TRUE(fakes_.screen->boxes.empty());
        // The blocks share one set of fakes, so each setting is undone before the next failure is
        // tried.
        fakes_.screen->is_available = true;
    }
    {
        fakes_.screen->failure = "no primary screen";
        fakes::DiagCapture diag;
        EXPECT_FALSE(_grab_window_image(platform(), 0));
        EXPECT_EQ(diag.lines, Lines{"[OCR] screen grab failed: no primary screen"});
        fakes_.screen->failure.clear();
    }
    {
        // A null picture counts as a failed grab even though the screen reported no failure.
        fakes_.screen->image = QImage();
        fakes::DiagCapture diag;
        EXPECT_FALSE(_grab_window_image(platform(), 0));
        ASSERT_EQ(diag.lines.size(), 1u);
        // Finding the text at position 0 checks the prefix only; the reason behind it is left
        // open.
        EXPECT_EQ(diag.lines[0].rfind("[OCR] screen grab failed: ", 0), 0u);
    }
}

// ---- enlarging and reading ----

TEST_F(OcrCaptureTest, EnlargesNarrowImagesByTheRealFactorSizesTruncated) {
    // Pictures narrower than 2200 are scaled by 2200 / width and both sides are cut to whole
    // numbers. For 1366 by 768 the height is 768 * 2200 / 1366 = 1236.9, cut to 1236. For width
    // 535 the product lands just under 2200 in floating point and becomes 2199, so rounding
    // instead of cutting would fail here. A picture of 1 by 20 would grow to 44000 high and is
    // therefore left alone.
    const std::pair<Size, Size> cases[] = {
        {{1280, 800}, {2200, 1375}},
        {{1366, 768}, {2200, 1236}},
        {{7, 3}, {2200, 942}},
        {{535, 300}, {2199, 1233}},
        {{2199, 1}, {2200, 1}},
        {{2200, 900}, {2200, 900}},
        {{3000, 1000}, {3000, 1000}},
        // Enlarged beyond any screen's height: left as it is.
        {{1, 20}, {1, 20}},
    };
    fakes_.windows_ocr->lines = {"x"};
    for (const auto& [from, to] : cases) {
        QImage image(from.first, from.second, QImage::Format_RGB32);
        image.fill(Qt::gray);
        fakes_.windows_ocr->sizes.clear();
        // The text is ignored; the size that reached the engine is what counts.
        _ocr_image_to_text(platform(), image);
        ASSERT_EQ(fakes_.windows_ocr->sizes.size(), 1u);
        EXPECT_EQ(fakes_.windows_ocr->sizes[0], to) << from.first << "x" << from.second;
    }
}

TEST_F(OcrCaptureTest, EnginesSeeThePixelsBlueGreenRedAlpha) {
    QImage image(2200, 2, QImage::Format_RGB32);
    // Red, green and blue all differ, so a swapped channel order cannot go unnoticed.
    image.fill(qRgb(10, 20, 30));
    image.setPixel(1, 1, qRgb(200, 100, 50));
    const platform::PixelImage pixels = _pixels_of(image);
    ASSERT_EQ(pixels.width, 2200);
    ASSERT_EQ(pixels.height, 2);
    // Four bytes for each pixel and no padding at the end of a row: 2200 * 2 * 4 = 17600.
    ASSERT_EQ(pixels.bgra.size(), 2200u * 2 * 4);
    EXPECT_EQ(std::vector<int>(pixels.bgra.begin(), pixels.bgra.begin() + 4),
              (std::vector<int>{30, 20, 10, 255}));
    // The pixel at column 1 of row 1 follows one full row and one pixel, so it starts at byte 2201
    // * 4 = 8804. A wrong row length would miss it.
    const std::size_t at = (2200 + 1) * 4;
    EXPECT_EQ(std::vector<int>(pixels.bgra.begin() + at, pixels.bgra.begin() + at + 4),
              (std::vector<int>{50, 100, 200, 255}));
}

TEST_F(OcrCaptureTest, NoImageGivesNoTextAndAsksNoEngine) {
    fakes::DiagCapture diag;
    // A missing picture and a null one are treated alike, without a log line, since neither is the
    // fault of an engine.
    EXPECT_TRUE(_ocr_image_to_text(platform(), std::nullopt).isEmpty());
    EXPECT_TRUE(_ocr_image_to_text(platform(), QImage()).isEmpty());
    EXPECT_TRUE(diag.lines.empty());
    EXPECT_TRUE(fakes_.windows_ocr->sizes.empty());
    EXPECT_TRUE(fakes_.tesseract->sizes.empty());
}

TEST_F(OcrCaptureTest, WindowsOcrLinesFirst) {
    fakes_.windows_ocr->lines = {"SAMPLE, Olivia", "DOB: 12/03/1980"};
    // Tesseract has text ready, so only the order of the engines keeps it out of the result. Its
    // empty size list shows that it was not even asked.
    fakes_.tesseract->text = "never read";
    fakes::DiagCapture diag;
    EXPECT_EQ(_ocr_image_to_text(platform(), fakes_.screen->image).toStdString(),
              "SAMPLE, Olivia\nDOB: 12/03/1980");
    EXPECT_EQ(diag.lines, Lines{"[OCR] Windows OCR: 2 lines"});
    EXPECT_TRUE(fakes_.tesseract->sizes.empty());
}

TEST_F(OcrCaptureTest, TesseractWhenWindowsOcrHasNoLinesOrFails) {
    // Line breaks of any kind count; a final one starts no line.
    const std::string text = "a\r\nb\rc\n\nd\ve\n";
    // The six lines are a, b, c, an empty one, d and e. CR LF counts as one break, and a lone CR
    // and a vertical tab count as breaks too. The text itself must come back unchanged, with its
    // original breaks.
    fakes_.tesseract->text = text;
    {
        fakes::DiagCapture diag;
        EXPECT_EQ(_ocr_image_to_text(platform(), fakes_.screen->image).toStdString(), text);
        EXPECT_EQ(diag.lines, Lines{"[OCR] Tesseract: 6 lines"});
    }
    // Having found no lines, Windows OCR was passed over without a word in the block above. A
    // failure is logged before Tesseract takes over.
    fakes_.windows_ocr->failure = "Class not registered";
    {
        fakes::DiagCapture diag;
        EXPECT_EQ(_ocr_image_to_text(platform(), fakes_.screen->image).toStdString(), text);
        EXPECT_EQ(diag.lines,
                  (Lines{"[OCR] Windows.Media.Ocr unavailable/failed: Class not registered",
                         "[OCR] Tesseract: 6 lines"}));
    }
    // Tesseract gets the enlarged picture, not the raw 1280 by 800 one, in both runs.
    EXPECT_EQ(fakes_.tesseract->sizes, (std::vector<Size>{{2200, 1375}, {2200, 1375}}));
}

TEST_F(OcrCaptureTest, NeitherEngineGivesText) {
    fakes_.windows_ocr->failure = "Class not registered";
    fakes_.tesseract->failure = "Failed loading language 'eng'";
    {
        fakes::DiagCapture diag;
        EXPECT_TRUE(_ocr_image_to_text(platform(), fakes_.screen->image).isEmpty());
        EXPECT_EQ(diag.lines,
                  (Lines{"[OCR] Windows.Media.Ocr unavailable/failed: Class not registered",
                         "[OCR] Tesseract unavailable/failed: Failed loading language 'eng'"}));
    }
    // White space only is no text, and no engine line.
    fakes_.windows_ocr->failure.clear();
    fakes_.tesseract->failure.clear();
    // Both engines now work but find nothing readable, which must look different in the log from
    // an engine that failed.
    fakes_.tesseract->text = " \n\t\n";
    {
        fakes::DiagCapture diag;
        EXPECT_TRUE(_ocr_image_to_text(platform(), fakes_.screen->image).isEmpty());
        EXPECT_TRUE(diag.lines.empty());
    }
    // An engine not built in counts as failed; Windows OCR, absent from the other systems'
    // programs, is not mentioned there.
    platform::Platform without = platform();
    without.windows_ocr = nullptr;
    without.tesseract = nullptr;
    {
        fakes::DiagCapture diag;
        EXPECT_TRUE(_ocr_image_to_text(without, fakes_.screen->image).isEmpty());
        EXPECT_EQ(diag.lines,
                  (Lines{"[OCR] Tesseract unavailable/failed: not built into this program"}));
    }
}

// ---- the whole capture ----

TEST_F(OcrCaptureTest, CaptureParsesAndReportsInQuotedForm) {
    const auto window = fakes_.desktop->add(
        {"Zedmed Clinical", true, 1, 0, platform::WindowRect{0, 0, 1000, 600}, false});
    // Windows OCR has no lines here, so the text comes from Tesseract; the final line break adds
    // no sixth line to the count. "Results, Summary" has the shape of a name but must not pass for
    // a second person, which would cost the patient's name. The printed age has no effect on the
    // date: someone born on 5/6/1990 is 36 on the fixed day, not 33.
    fakes_.tesseract->text =
        "Zedmed Clinical\nResults, Summary\nEXAMPLE, Ruby Jane\nDOB: 5/6/90   Age: 33\n"
        "Recalls\n";
    fakes::DiagCapture diag;
    const OcrPatient p = capture_zedmed_via_ocr(platform(), window, TODAY);
    EXPECT_EQ(shown(p.name), shown("Ruby Jane Example"));
    EXPECT_EQ(shown(p.dob), shown("05/06/1990"));
    EXPECT_EQ(diag.lines, (Lines{"[OCR] Tesseract: 5 lines",
                                 "[OCR] parsed -> name='Ruby Jane Example' dob='05/06/1990'"}));
}

TEST_F(OcrCaptureTest, CaptureQuotesAnApostropheAndShowsAnAbsentDate) {
    // With no DOB line, a single person on the screen is enough for the name, while the date stays
    // absent.
    fakes_.windows_ocr->lines = {"O'SAMPLE, Mia"};
    fakes::DiagCapture diag;
    const OcrPatient p = capture_zedmed_via_ocr(platform(), 0, TODAY);
    EXPECT_EQ(shown(p.name), shown("Mia O'Sample"));
    EXPECT_FALSE(p.dob);
    // A name with an apostrophe is put in double quotes so that the end of the value stays clear.
    // The word for an absent date has no quotes, which sets it apart from a date that was read.
    // Only the last line is compared, because the engine's own line comes before it.
    EXPECT_EQ(diag.lines.back(),
              "[OCR] parsed -> name=\"Mia O'Sample\" dob=" + std::string(diag::ABSENT_WORD));
}

TEST_F(OcrCaptureTest, CaptureWithoutAScreenshot) {
    fakes_.screen->failure = "no primary screen";
    fakes::DiagCapture diag;
    const OcrPatient p = capture_zedmed_via_ocr(platform(), 0, TODAY);
    EXPECT_FALSE(p.name);
    EXPECT_FALSE(p.dob);
    // The grab logs its own failure and the capture adds one line of its own. There is no parse
    // line, since the capture ends before any text exists.
    ASSERT_EQ(diag.lines.size(), 2u);
    EXPECT_EQ(diag.lines[0], "[OCR] screen grab failed: no primary screen");
    // Start and closing bracket are checked, and the text between them is left open.
    EXPECT_EQ(diag.lines[1].rfind("[OCR] Could not capture screen (", 0), 0u);
    EXPECT_EQ(diag.lines[1].back(), ')');
    EXPECT_TRUE(fakes_.tesseract->sizes.empty());
}

// Neither engine has failed here; both just return nothing. The capture still answers with the
// install message, so that message means no text was read, not that an engine was found to be
// missing.
TEST_F(OcrCaptureTest, CaptureWithoutTextWritesTheNoEngineMessage) {
    fakes::DiagCapture diag;
    const OcrPatient p = capture_zedmed_via_ocr(platform(), 0, TODAY);
    EXPECT_FALSE(p.name);
    EXPECT_FALSE(p.dob);
    // This system's own way only: the Windows OCR command is for Windows.
    EXPECT_EQ(diag.lines, (Lines{"[OCR] No OCR engine available. Install one with:",
                                 "      " + _tesseract_install_command(false).toStdString()}));
    // Each system names its own way to Tesseract.
    EXPECT_NE(_tesseract_install_command(true), _tesseract_install_command(false));
}

} // namespace
} // namespace tw::capture
