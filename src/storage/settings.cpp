#include "storage/settings.h"

#include "common/diagnostics.h"
#include "common/startup.h"

#include <QFile>
#include <QSaveFile>

namespace tw {

const Settings& DEFAULT_SETTINGS() {
    static const Settings defaults = {
        {"com_port", "Auto"}, {"last_good_port", ""}, {"tape_width", 50},
        {"tape_height", 30},  {"clinic_name", ""},    {"hotkey", "Ctrl+F12"},
    };
    return defaults;
}

Settings load_settings() {
    QFile file(SETTINGS_FILE);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return DEFAULT_SETTINGS();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return DEFAULT_SETTINGS();
    }
    Settings parsed;
    try {
        // The parser rejects text that is not valid UTF-8 as well as malformed JSON.
        parsed = Settings::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception&) {
        return DEFAULT_SETTINGS();
    }
    if (!parsed.is_object()) {
        return DEFAULT_SETTINGS();
    }
    Settings record = DEFAULT_SETTINGS();
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        record[it.key()] = it.value();
    }
    return record;
}

std::string settings_file_text(const Settings& settings) {
    return settings.dump(2, ' ', /*ensure_ascii=*/true);
}

void save_settings(const Settings& settings) {
    // A temporary file renamed over the old one, so a failed save never leaves half a file.
    QSaveFile file(SETTINGS_FILE);
    const std::string text = settings_file_text(settings);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        diag::line(QStringLiteral("Could not save settings: ") + file.errorString());
    }
}

QString setting_text(const Settings& settings, const char* key, const QString& fallback) {
    const auto it = settings.find(key);
    if (it == settings.end()) {
        return fallback;
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromStdString(it->dump());
}

} // namespace tw
