#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// Reads values under HKEY_CURRENT_USER with the Win32 registry API.
class Win32Registry : public Registry {
public:
    RegistryValue read_current_user(const std::string& key_path,
                                    const std::string& value_name) override;
};

} // namespace tw::platform
