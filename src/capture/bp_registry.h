#pragma once

#include "platform/interfaces.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tw::capture {

// The keys under HKEY_CURRENT_USER that may hold Best Practice's current patient, in order.
inline const std::array<const char*, 2> _BP_REGISTRY_PATHS = {
    "Software\\Best Practice Software\\Best Practice\\General",
    "Software\\WOW6432Node\\Best Practice Software\\Best Practice\\General",
};
inline constexpr const char* BP_VALUE_NAME = "CurrentPatient";

// Form-of-address words dropped from the front of the value.
inline const QStringList _NAME_TITLES = {"dr", "mr", "ms", "mx", "mrs", "miss", "prof", "master"};

struct BpCurrentPatient {
    bool available = false;      // the value exists under at least one key
    std::optional<QString> name; // the tidied name, when a value yields one
};

// Reads the value afresh under both keys. Fails (throws) only on a value that is not text
// and not empty or zero.
BpCurrentPatient read_bp_current_patient(platform::Registry& registry);

// Tidies a raw registry value into a display name, or absent when it does not look like one.
std::optional<QString> parse_bp_registry_name(const QString& raw);

} // namespace tw::capture
