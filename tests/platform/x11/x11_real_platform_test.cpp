// The real platform under Qt's X11 plugin: the desktop and hotkey seams are X11's, and they
// see the program's own windows as other programs' windows are seen.

#include "platform/platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tw::platform {
namespace {

TEST(X11RealPlatform, OnXcbAWindowOfThisProcessIsListedWithItsPid) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget form;
    form.setWindowTitle(QStringLiteral("SAMPLE, Olivia"));
    form.setGeometry(60, 80, 320, 200);
    form.show();
    QElapsedTimer clock;
    clock.start();
    while (!form.windowHandle()->isExposed() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(form.windowHandle()->isExposed());

    const Platform platform = make_real_platform();
    EXPECT_TRUE(platform.hotkeys->available());
    const WindowList list = platform.desktop->top_level_windows();
    EXPECT_EQ(list.error, "");
    std::vector<WindowHandle> found;
    for (const WindowHandle w : list.windows) {
        if (platform.desktop->window_title(w) == "SAMPLE, Olivia") {
            found.push_back(w);
        }
    }
    ASSERT_EQ(found.size(), 1u);
    const WindowHandle w = found[0];
    EXPECT_EQ(w, WindowHandle(form.winId()));
    EXPECT_EQ(platform.desktop->process_id(w), std::uint32_t(::getpid()));
    EXPECT_TRUE(platform.desktop->is_visible(w));
    const auto rect = platform.desktop->window_rect(w);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->right - rect->left, 320);
    EXPECT_EQ(rect->bottom - rect->top, 200);
}

} // namespace
} // namespace tw::platform
