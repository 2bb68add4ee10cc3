#pragma once

#include "platform/login_start.h"

namespace tw::platform {

// Systems where the program does not start itself at log-in.
class GenericLoginStart : public LoginStart {
public:
    bool available() override { return false; }
    bool enabled() override { return false; }
    std::string set_enabled(bool, const std::string&) override {
        return "Starting at log-in is not available on this system";
    }
};

} // namespace tw::platform
