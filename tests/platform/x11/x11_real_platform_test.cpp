// The real platform under Qt's X11 plugin: the desktop and hotkey seams are X11's, and they
// see the program's own windows as other programs' windows are seen.

#include "fakes/patient_window.h"
#include "platform/platform.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tw::platform {
namespace {

// The copy of the program that runs holds the claim; a second start is refused and brings the
// running copy's window (found by its title) in front of the window that was there.
TEST(SingleInstance, SecondClaimIsRefusedAndBringsTheRunningWindowToTheFront) {
    const QString program = QStringLiteral("TagwrightTest%1").arg(getpid());
    const QString title = QStringLiteral("Tagwright test main window %1").arg(getpid());
    QWidget running;
    running.setWindowTitle(title);
    running.setGeometry(60, 80, 320, 200);
    QWidget other;
    other.setWindowTitle(QStringLiteral("Clinical software"));
    other.setGeometry(100, 120, 320, 200);
    running.show();
    other.show();
    ASSERT_TRUE(fakes::wait_until_drawn(running));
    ASSERT_TRUE(fakes::wait_until_drawn(other));
    const Platform platform = make_real_platform();
    other.activateWindow();
    QElapsedTimer clock;
    clock.start();
    while (platform.desktop->foreground_window() != WindowHandle(other.winId()) &&
           clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(platform.desktop->foreground_window(), WindowHandle(other.winId()));

    auto claim = claim_single_instance(program, title);
    ASSERT_TRUE(claim);
    EXPECT_FALSE(claim_single_instance(program, title));
    EXPECT_EQ(platform.desktop->foreground_window(), WindowHandle(running.winId()));
    EXPECT_TRUE(claim_single_instance(QStringLiteral("Other") + program, title))
        << "another program's name is not held";

    claim.reset();
    EXPECT_TRUE(claim_single_instance(program, title)) << "a start after the first one ended";
}

TEST(X11RealPlatform, OnXcbAWindowOfThisProcessIsListedWithItsPid) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget form;
    form.setWindowTitle(QStringLiteral("SAMPLE, Olivia"));
    form.setGeometry(60, 80, 320, 200);
    form.show();
    ASSERT_TRUE(fakes::wait_until_drawn(form));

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
