#pragma once

#include "platform/platform.h"

namespace tw::platform {

// Fills in the desktop windows, UI automation and hotkey seams of this system (on systems
// other than Windows; Windows has its own factory). Needs the QGuiApplication when there is
// one, to tell which windowing system the program runs on.
void install_desktop_seams(Platform& p);

// Brings the top-level window titled exactly `title` to the front where the windowing system
// lets a program do so; does nothing elsewhere.
void bring_to_front(const QString& title);

} // namespace tw::platform
