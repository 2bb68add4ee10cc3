#include "capture/ocr_capture.h"
#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/patient_window.h"
#include "platform/platform.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace tw::capture {
namespace {

// A window of patient details shown on a virtual X display, captured through the real
// platform: its rectangle from the desktop seam, the screen grab, Tesseract, the parse.
TEST(OcrScreenCaptureTest, AShownWindowIsGrabbedByItsRectangleReadAndParsed) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run on an X display (xvfb-run)";
    const auto window = fakes::show_patient_window(QSize(900, 560), 10, 120, 90);
    ASSERT_TRUE(fakes::wait_until_drawn(*window));
    const bool saved = F12_AVAILABLE;
    F12_AVAILABLE = true;
    const platform::Platform p = platform::make_real_platform();
    const auto handle = platform::WindowHandle(window->winId());

    const std::optional<QImage> shot = _grab_window_image(p, handle);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->size(), window->size());

    fakes::DiagCapture diag;
    const OcrPatient patient = capture_zedmed_via_ocr(p, handle, QDate(2026, 12, 15));
    F12_AVAILABLE = saved;
    EXPECT_EQ(patient.name, QStringLiteral("Olivia Grace Sample"));
    EXPECT_EQ(patient.dob, QStringLiteral("12/03/1980"));
    EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                        "[OCR] parsed -> name='Olivia Grace Sample' dob='12/03/1980'"),
              diag.lines.end());
}

// A window that is not at the screen's origin is grabbed where it is, not from the corner.
TEST(OcrScreenCaptureTest, TheGrabIsTheWindowsRectangle) {
    const auto window = fakes::show_patient_window(QSize(700, 400), 10, 300, 250);
    ASSERT_TRUE(fakes::wait_until_drawn(*window));
    const bool saved = F12_AVAILABLE;
    F12_AVAILABLE = true;
    const platform::Platform p = platform::make_real_platform();
    const std::optional<QImage> shot =
        _grab_window_image(p, platform::WindowHandle(window->winId()));
    F12_AVAILABLE = saved;
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->size(), window->size());
    EXPECT_EQ(shot->convertToFormat(QImage::Format_RGB32),
              window->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace tw::capture
