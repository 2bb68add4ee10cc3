// The real platform of Windows. This file belongs to tw_platform (it uses Qt), not to the
// Qt-free tw_platform_win32 beside it.
#include "platform/generic/generic_desktop.h"
#include "platform/qt_platform.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"

namespace tw::platform {

namespace {

// Windows has global hotkeys. The listener thread arrives with the hotkey unit; until then
// no listener is started.
class Win32Hotkeys : public Hotkeys {
public:
    bool available() override { return true; }
    std::unique_ptr<HotkeyListener> start(unsigned, unsigned, HotkeyEvents) override {
        return nullptr;
    }
};

} // namespace

Platform make_real_platform() {
    Platform p = qt_platform_parts();
    p.registry = std::make_shared<Win32Registry>();
    p.shell = std::make_shared<Win32Shell>();
    p.desktop = std::make_shared<GenericDesktopWindows>();
    p.automation = std::make_shared<GenericUiAutomation>();
    p.hotkeys = std::make_shared<Win32Hotkeys>();
    return p;
}

// Windows always has Arial: no stand-ins.
QList<FontStandIn> font_stand_ins() {
    return {};
}

} // namespace tw::platform
