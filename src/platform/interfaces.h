#pragma once

// Interfaces to the operating system. This header uses only the C++ standard library so
// that the Windows implementations can be built without Qt; texts are UTF-8.

#include <cstdint>
#include <string>

namespace tw::platform {

// A value read from the registry under HKEY_CURRENT_USER.
struct RegistryValue {
    enum class Kind {
        Missing, // key or value missing, or access refused
        Text,    // REG_SZ or REG_EXPAND_SZ
        Other,   // any other type
    };
    Kind kind = Kind::Missing;
    std::string text;           // Text: the value as UTF-8
    bool empty_or_zero = false; // Other: no data, or data that is all zero bytes
    std::string type_name;      // Other: the registry type, for messages ("REG_DWORD")
};

class Registry {
public:
    virtual ~Registry() = default;
    // Reads `value_name` under HKEY_CURRENT_USER\`key_path`; never throws.
    virtual RegistryValue read_current_user(const std::string& key_path,
                                            const std::string& value_name) = 0;
};

struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since the epoch.
    virtual double now_seconds() = 0;
    // The local date and time, to the second.
    virtual LocalTime local_now() = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens the file with the program associated with its type. Returns the empty text on
    // success, otherwise the reason it failed.
    virtual std::string open_with_associated_program(const std::string& path) = 0;
};

} // namespace tw::platform
