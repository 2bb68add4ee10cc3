// Systems without desktop facilities: every desktop seam answers "not available".
#include "platform/desktop_seams.h"
#include "platform/generic/generic_desktop.h"

namespace tw::platform {

void install_desktop_seams(Platform& p) {
    p.desktop = std::make_shared<GenericDesktopWindows>();
    p.automation = std::make_shared<GenericUiAutomation>();
    p.hotkeys = std::make_shared<GenericHotkeys>();
}

void bring_to_front(const QString&) {}

} // namespace tw::platform
