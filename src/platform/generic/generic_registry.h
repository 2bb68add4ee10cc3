#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// Systems without a registry: every value is missing.
class GenericRegistry : public Registry {
public:
    RegistryValue read_current_user(const std::string&, const std::string&) override { return {}; }
};

} // namespace tw::platform
