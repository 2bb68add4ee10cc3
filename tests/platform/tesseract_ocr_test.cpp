#include "fakes/ocr_screen.h"
#include "platform/tesseract_ocr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tw::platform {
namespace {

using fakes::draw_patient_screen;
using fakes::enlarged_pixels;
using fakes::PatientScreen;
using fakes::text_lines;

// One engine for a suite, started by its first recognition and reused, as the application
// keeps it.
class TesseractOcrTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { ocr.reset(); }

    static TesseractOcr& engine() {
        if (!ocr) {
            ocr = std::make_unique<TesseractOcr>();
        }
        return *ocr;
    }

    static QStringList read_screen(const PatientScreen& screen) {
        return text_lines(engine().recognise_text(enlarged_pixels(draw_patient_screen(screen))));
    }

private:
    static inline std::unique_ptr<TesseractOcr> ocr;
};

// Tesseract may join texts that stand on one line of the screen, like a row of tabs.
qsizetype index_of_prefix(const QStringList& lines, const QString& prefix) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix)) {
            return i;
        }
    }
    return -1;
}

class PatientScreenAtPointSize : public TesseractOcrTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(PatientScreenAtPointSize, NameAndDateLinesAreReadWhole) {
    PatientScreen screen;
    screen.point_size = GetParam();
    const QStringList lines = read_screen(screen);
    SCOPED_TRACE(lines.join(QLatin1String(" | ")).toStdString());

    EXPECT_TRUE(lines.contains(QStringLiteral("Zedmed Clinical")));
    EXPECT_GE(index_of_prefix(lines, QStringLiteral("Results, Summary")), 0);
    const qsizetype name = lines.indexOf(QStringLiteral("SAMPLE, Olivia Grace"));
    const qsizetype dob = index_of_prefix(lines, QStringLiteral("DOB: 12/03/1980"));
    ASSERT_GE(name, 0);
    ASSERT_GE(dob, 0);
    EXPECT_LT(name, dob);
}

// 8 pt is the smallest text such screens use; 9 to 12 pt the ordinary sizes.
INSTANTIATE_TEST_SUITE_P(ScreenFonts, PatientScreenAtPointSize, ::testing::Values(8, 9, 10, 11, 12),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

TEST_F(TesseractOcrTest, ASecondNameLineBelowTheDateIsReadInItsPlace) {
    PatientScreen screen;
    screen.point_size = 10;
    screen.panel = {QStringLiteral("SAMPLE, Olivia Grace"),
                    QStringLiteral("DOB: 12/03/1980   Age: 45"), QStringLiteral("EXAMPLE, Noah")};
    const QStringList lines = read_screen(screen);
    SCOPED_TRACE(lines.join(QLatin1String(" | ")).toStdString());

    const qsizetype above = lines.indexOf(QStringLiteral("SAMPLE, Olivia Grace"));
    const qsizetype dob = index_of_prefix(lines, QStringLiteral("DOB: 12/03/1980"));
    const qsizetype below = lines.indexOf(QStringLiteral("EXAMPLE, Noah"));
    ASSERT_GE(above, 0);
    ASSERT_GE(dob, 0);
    ASSERT_GE(below, 0);
    EXPECT_LT(above, dob);
    EXPECT_LT(dob, below);
}

// The threads of this process (Linux).
qsizetype thread_count() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// Tesseract's parallel loops would start a team of OpenMP threads at the first recognition;
// on these small pages the team costs more than it saves, so every loop runs on the caller.
TEST(TesseractOcrThreadsTest, RecognitionStartsNoThreads) {
    const PixelImage image = enlarged_pixels(draw_patient_screen(PatientScreen{}));
    const qsizetype before = thread_count();
    ASSERT_GT(before, 0);
    TesseractOcr ocr;
    EXPECT_TRUE(text_lines(ocr.recognise_text(image)).contains("SAMPLE, Olivia Grace"));
    EXPECT_EQ(thread_count(), before);
}

TEST_F(TesseractOcrTest, AnEmptyScreenGivesNoText) {
    QImage blank(800, 500, QImage::Format_RGB32);
    blank.fill(QColor("#f4f6f9"));
    const std::string text = engine().recognise_text(enlarged_pixels(blank));
    EXPECT_TRUE(text_lines(text).isEmpty()) << text;
}

TEST_F(TesseractOcrTest, PixelsThatDoNotMatchTheSizeAreRefused) {
    PixelImage image;
    image.width = 10;
    image.height = 10;
    image.bgra.assign(10 * 9 * 4, 255);
    EXPECT_THROW(engine().recognise_text(image), std::runtime_error);
    image.width = 0;
    image.height = 0;
    image.bgra.clear();
    EXPECT_THROW(engine().recognise_text(image), std::runtime_error);
}

TEST_F(TesseractOcrTest, MissingLanguageDataFailsAndTheStartIsTriedAgainAtTheNextUse) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    TesseractOcr ocr(QDir::toNativeSeparators(data.path()).toStdString());
    const PixelImage image = enlarged_pixels(draw_patient_screen(PatientScreen{}));

    try {
        ocr.recognise_text(image);
        FAIL() << "no language data, yet the engine started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("eng.traineddata"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(data.path().toStdString()), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(ocr.started());

    ASSERT_TRUE(QFile::copy(QStringLiteral(TW_TESSDATA_DIR "/eng.traineddata"),
                            data.filePath(QStringLiteral("eng.traineddata"))));
    EXPECT_TRUE(text_lines(ocr.recognise_text(image)).contains("SAMPLE, Olivia Grace"));
    EXPECT_TRUE(ocr.started());
}

// A program that ends with its engine still started (a platform kept to the very end) ends it
// before the library's own objects go, which would otherwise report what it still held.
TEST(TesseractOcrAtExit, AnEngineStillStartedIsEndedWithoutALeakWarning) {
    // The child runs this test alone in a fresh process, with its own application object.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* kept = new TesseractOcr();
            kept->recognise_text(enlarged_pixels(draw_patient_screen(PatientScreen{})));
            std::exit(kept->started() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("LEAK")));
}

} // namespace
} // namespace tw::platform
