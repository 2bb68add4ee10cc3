#pragma once

#include "platform/platform.h"

namespace tw::platform {

// A platform with the seams Qt serves on every system filled in (clock, serial ports,
// screenshots) and the others empty; each system's make_real_platform starts from it.
Platform qt_platform_parts();

} // namespace tw::platform
