// Away from X11 (here Qt's offscreen plugin) the real platform has no hotkeys and no desktop
// windows, even when an X display is reachable; its shell opens files through xdg-open.

#include "platform/platform.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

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

// Files are opened through the desktop's xdg-open: the shell can open them only where a
// runnable xdg-open is on the PATH.
TEST(GenericShell, CanOpenFilesOnlyWithXdgOpenOnThePath) {
    QTemporaryDir runnable;
    QTemporaryDir not_runnable;
    QTemporaryDir empty;
    for (QTemporaryDir* dir : {&runnable, &not_runnable}) {
        QFile opener(dir->filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\n");
        opener.close();
        if (dir == &runnable) {
            opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        }
    }
    const Platform platform = make_real_platform();
    const QByteArray path = qgetenv("PATH");
    const auto can_open_with = [&](const QTemporaryDir& dir) {
        qputenv("PATH", dir.path().toLocal8Bit());
        return platform.shell->can_open_with_associated_program();
    };
    EXPECT_TRUE(can_open_with(runnable));
    EXPECT_FALSE(can_open_with(not_runnable));
    EXPECT_FALSE(can_open_with(empty));
    qputenv("PATH", path);
}

} // namespace
} // namespace tw::platform
