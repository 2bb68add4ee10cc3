#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// Opens files with ShellExecuteW's default "open" verb.
class Win32Shell : public Shell {
public:
    std::string open_with_associated_program(const std::string& path) override;
};

} // namespace tw::platform
