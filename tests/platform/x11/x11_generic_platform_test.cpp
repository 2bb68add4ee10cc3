// Away from X11 (here Qt's offscreen plugin) the real platform has no hotkeys and no desktop
// windows, even when an X display is reachable.

#include "platform/platform.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace tw::platform {
namespace {

TEST(X11RealPlatform, OtherQtPluginsKeepTheGenericSeams) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const Platform platform = make_real_platform();
    EXPECT_FALSE(platform.hotkeys->available());
    EXPECT_EQ(platform.desktop->foreground_window(), 0u);
    EXPECT_TRUE(platform.desktop->top_level_windows().windows.empty());
}

} // namespace
} // namespace tw::platform
