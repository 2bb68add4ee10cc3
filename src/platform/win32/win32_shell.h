#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// Opens files with ShellExecuteW's default "open" verb.
class Win32Shell : public Shell {
public:
    std::string open_with_associated_program(const std::string& path) override;
    // Windows always has the shell's "open" action.
    bool can_open_with_associated_program() override { return true; }
};

} // namespace tw::platform
