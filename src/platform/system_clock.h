/*
 * A Clock that answers from the system's own time.
 */
#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

class SystemClock : public Clock {
public:
    double now_seconds() override;
    LocalTime local_now() override;
};

} // namespace tw::platform
