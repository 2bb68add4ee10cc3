#pragma once

#include "platform/interfaces.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <string>

namespace tw {

// The settings record: an ordered JSON object over DEFAULT_SETTINGS.
using Settings = nlohmann::ordered_json;

// The six known keys with their defaults, in file order.
const Settings& DEFAULT_SETTINGS();

struct LoadedSettings {
    Settings record;
    // Empty when the file was used or is missing; otherwise what the main window's banner
    // says until Settings are saved.
    QString notice;
};

// Reads SETTINGS_FILE laid over the defaults. The file is read in UTF-8 (with or without a
// byte-order mark) or UTF-16 with a byte-order mark. A file that still cannot be used is
// never overwritten: it is renamed settings.invalid-<time stamp>.json (from `now`), and the
// defaults are given with a notice. Never fails.
LoadedSettings load_settings(const platform::LocalTime& now);

// Why the settings file at `path` cannot be used, as load_settings would find it; empty when
// it can. For checking a settings file before it is put in place.
QString check_settings_file(const QString& path);

// Writes the record to SETTINGS_FILE; a failure is reported by a diagnostic line only.
void save_settings(const Settings& settings);

// The settings file's text for a record (two-blank indentation, ASCII only, no final break).
std::string settings_file_text(const Settings& settings);

// A text setting, or `fallback` when the key is missing. A value of another kind is given
// as its JSON text.
QString setting_text(const Settings& settings, const char* key, const QString& fallback);

} // namespace tw
