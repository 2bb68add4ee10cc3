#include "fakes/ocr_screen.h"
#include "fakes/patient_window.h"
#include "platform/platform.h"
#include "platform/tesseract_ocr.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace tw::platform {
namespace {

// A window of patient details on a virtual X display, captured through the platform's screen
// capture by its rectangle and read back by Tesseract.
TEST(ScreenOcrTest, AShownWindowIsGrabbedByItsRectangleAndRead) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run on an X display (xvfb-run)";
    const auto window = fakes::show_patient_window(QSize(900, 560), 10);
    ASSERT_TRUE(fakes::wait_until_drawn(*window));

    // The rectangle as the desktop seam gives it, in the system's own pixels: on a scaled
    // screen (the test runs with QT_SCALE_FACTOR 1 and 1.5) larger than Qt's own geometry.
    Platform platform = make_real_platform();
    const auto box = platform.desktop->window_rect(WindowHandle(window->winId()));
    ASSERT_TRUE(box);
    const qreal ratio = window->screen()->devicePixelRatio();
    EXPECT_EQ(box->right - box->left, qRound(window->width() * ratio));
    ASSERT_TRUE(platform.screen->available());
    const QImage shot = platform.screen->grab(box);
    EXPECT_EQ(shot.size(), QSize(int(box->right - box->left), int(box->bottom - box->top)));

    TesseractOcr ocr;
    const QStringList lines = fakes::text_lines(ocr.recognise_text(fakes::enlarged_pixels(shot)));
    SCOPED_TRACE(lines.join(QLatin1String(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("Zedmed Clinical")));
    const qsizetype name = lines.indexOf(QStringLiteral("SAMPLE, Olivia Grace"));
    ASSERT_GE(name, 0);
    ASSERT_LT(name + 1, lines.size());
    EXPECT_TRUE(lines[name + 1].startsWith(QStringLiteral("DOB: 12/03/1980")))
        << lines[name + 1].toStdString();
}

} // namespace
} // namespace tw::platform
