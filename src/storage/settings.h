#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <string>

namespace tw {

// The settings record: an ordered JSON object over DEFAULT_SETTINGS.
using Settings = nlohmann::ordered_json;

// The six known keys with their defaults, in file order.
const Settings& DEFAULT_SETTINGS();

// Reads SETTINGS_FILE laid over the defaults; silently the defaults when the file is missing
// or unusable. Never fails.
Settings load_settings();

// Writes the record to SETTINGS_FILE; a failure is reported by a diagnostic line only.
void save_settings(const Settings& settings);

// The settings file's text for a record (two-blank indentation, ASCII only, no final break).
std::string settings_file_text(const Settings& settings);

// A text setting, or `fallback` when the key is missing. A value of another kind is given
// as its JSON text.
QString setting_text(const Settings& settings, const char* key, const QString& fallback);

} // namespace tw
