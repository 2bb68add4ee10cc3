/*
 * Draws a patient screen, has the real Tesseract engine read it after the fake Windows OCR fails,
 * and checks the name and date of birth parsed from the text. Each test describes a screen and
 * passes it to read(), which also keeps the recognised text and the diagnostic lines for the
 * checks. One engine is shared by the tests of a suite.
 */
#include "capture/ocr_capture.h"
#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/ocr_screen.h"
#include "platform/tesseract_ocr.h"

#include <gtest/gtest.h>

#include <memory>

namespace tw::capture {
namespace {

using fakes::draw_patient_screen;
using fakes::PatientScreen;

// The capture's OCR step with the real Tesseract engine behind a Windows OCR that is missing,
// as on a machine without the Windows OCR language.
class OcrRealPixelsTest : public ::testing::Test {
protected:
    // Runs once after each suite, so the next suite finds a null pointer and SetUp builds a new
    // engine.
    static void TearDownTestSuite() { tesseract.reset(); }

    void SetUp() override {
        if (!tesseract) {
            tesseract = std::make_shared<platform::TesseractOcr>();
        }
        fakes_.windows_ocr->failure = "Windows.Media.Ocr.OcrEngine cannot be activated: 0x80040154";
    }

    // The screen read and parsed as the capture does it.
    OcrPatient read(const PatientScreen& screen) {
        platform::Platform p = fakes_.platform();
        // Only this local platform gets the real engine; its Windows OCR is still the fake that
        // SetUp made fail.
        p.tesseract = tesseract;
        fakes::DiagCapture diag;
        const QString text = _ocr_image_to_text(p, draw_patient_screen(screen));
        trace_ = text.toStdString();
        // Taken before the parse, so the tests count only the lines of the OCR step.
        lines_ = diag.lines;
        return parse_zedmed_ocr_text(text, QDate(2026, 12, 15));
    }

    fakes::FakePlatform fakes_;
    std::string trace_;
    std::vector<std::string> lines_;

private:
    static inline std::shared_ptr<platform::TesseractOcr> tesseract;
};

class OcrRealPixelsAtPointSize : public OcrRealPixelsTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(OcrRealPixelsAtPointSize, NameAndDateComeFromTheScreen) {
    PatientScreen screen;
    screen.point_size = GetParam();
    const OcrPatient patient = read(screen);
    SCOPED_TRACE(trace_);
    EXPECT_EQ(patient.name, QStringLiteral("Olivia Grace Sample"));
    EXPECT_EQ(patient.dob, QStringLiteral("12/03/1980"));
    // ASSERT ends the test here on a wrong count, before lines_[0] and lines_[1] are indexed.
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], "[OCR] Windows.Media.Ocr unavailable/failed: "
                         "Windows.Media.Ocr.OcrEngine cannot be activated: 0x80040154");
    // rfind from position 0 matches only a prefix, so the rest of the line is free to vary.
    EXPECT_EQ(lines_[1].rfind("[OCR] Tesseract: ", 0), 0u) << lines_[1];
}

// 8 pt is small print; 9 to 12 pt the ordinary screen sizes.
INSTANTIATE_TEST_SUITE_P(ScreenFonts, OcrRealPixelsAtPointSize, ::testing::Values(8, 9, 10, 11, 12),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

TEST_F(OcrRealPixelsTest, ASecondNameOnTheScreenLeavesTheNameEmptyAndKeepsTheDate) {
    PatientScreen screen;
    // Two names in comma form leave no single patient to pick, while the one DOB line still gives
    // the date.
    screen.panel = {QStringLiteral("SAMPLE, Olivia Grace"),
                    QStringLiteral("DOB: 12/03/1980   Age: 45"), QStringLiteral("EXAMPLE, Noah")};
    const OcrPatient patient = read(screen);
    SCOPED_TRACE(trace_);
    EXPECT_FALSE(patient.name);
    EXPECT_EQ(patient.dob, QStringLiteral("12/03/1980"));
}

} // namespace
} // namespace tw::capture
