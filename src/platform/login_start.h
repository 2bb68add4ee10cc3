#pragma once

// Starting the program when the user logs in to the system. The system keeps the choice
// (on Windows the user's Run key), not the program's settings file. Standard library only, so
// that the Windows implementation builds without Qt; texts are UTF-8.

#include <string>

namespace tw::platform {

class LoginStart {
public:
    virtual ~LoginStart() = default;
    // Whether this system can start the program at log-in at all.
    virtual bool available() = 0;
    // Whether the program is started at log-in now.
    virtual bool enabled() = 0;
    // Starts `program_path` at every log-in from now on, or stops doing so. Returns the empty
    // text on success, otherwise the reason it failed; never throws.
    virtual std::string set_enabled(bool on, const std::string& program_path) = 0;
};

} // namespace tw::platform
