// Linux: the X11 hotkey and window seams where Qt itself draws on X11; under Wayland or
// offscreen every desktop seam answers "not available". X11 has no control texts and no UI
// Automation, so those stay generic.
#include "platform/desktop_seams.h"
#include "platform/generic/generic_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hotkeys.h"

#include <QGuiApplication>

namespace tw::platform {

void install_desktop_seams(Platform& p) {
    p.automation = std::make_shared<GenericUiAutomation>();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        p.desktop = std::make_shared<X11DesktopWindows>();
        p.hotkeys = std::make_shared<X11Hotkeys>();
    } else {
        p.desktop = std::make_shared<GenericDesktopWindows>();
        p.hotkeys = std::make_shared<GenericHotkeys>();
    }
}

void bring_to_front(const QString& title) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    X11DesktopWindows desktop;
    const std::string wanted = title.toStdString();
    for (const WindowHandle w : desktop.top_level_windows().windows) {
        try {
            if (desktop.window_title(w) == wanted) {
                desktop.activate(w);
                return;
            }
        } catch (const std::exception&) {
            // Gone while we looked.
        }
    }
}

} // namespace tw::platform
