#pragma once

#include "platform/login_start.h"

namespace tw::platform {

// The value "Tagwright" under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run,
// which the installers write too: the quoted path of the program.
class Win32LoginStart : public LoginStart {
public:
    // `run_key` is the key below HKEY_CURRENT_USER (tests give one of their own).
    explicit Win32LoginStart(std::string run_key = RUN_KEY);

    bool available() override { return true; }
    bool enabled() override;
    std::string set_enabled(bool on, const std::string& program_path) override;

    static constexpr const char* RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char* VALUE_NAME = "Tagwright";

private:
    std::string run_key_;
};

} // namespace tw::platform
