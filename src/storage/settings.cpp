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

namespace {

// Copying, comparing and writing a record recurse once per level of nesting; a file nested
// deeper than this is refused like any other unusable file. The program's own keys are flat.
constexpr int MAX_SETTINGS_DEPTH = 64;

struct TooDeep {};

Settings _load_settings() {
    QFile file(SETTINGS_FILE);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return DEFAULT_SETTINGS();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return DEFAULT_SETTINGS();
    }
    // The parser itself does not recurse; the depth check stops the record before anything
    // that does.
    const Settings::parser_callback_t depth_guard = [](int depth, Settings::parse_event_t,
                                                       Settings&) {
        if (depth > MAX_SETTINGS_DEPTH) {
            throw TooDeep{};
        }
        return true;
    };
    // The parser rejects text that is not valid UTF-8 as well as malformed JSON.
    const Settings parsed =
        Settings::parse(bytes.constData(), bytes.constData() + bytes.size(), depth_guard);
    if (!parsed.is_object()) {
        return DEFAULT_SETTINGS();
    }
    Settings record = DEFAULT_SETTINGS();
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        record[it.key()] = it.value();
    }
    return record;
}

} // namespace

Settings load_settings() {
    try {
        return _load_settings();
    } catch (const TooDeep&) {
    } catch (const std::exception&) {
        // Malformed JSON, invalid UTF-8, or memory running out on a huge file.
    }
    return DEFAULT_SETTINGS();
}

std::string settings_file_text(const Settings& settings) {
    return settings.dump(2, ' ', /*ensure_ascii=*/true);
}

void save_settings(const Settings& settings) {
    try {
        // A temporary file renamed over the old one, so a failed save never leaves half a
        // file.
        QSaveFile file(SETTINGS_FILE);
        const std::string text = settings_file_text(settings);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
            diag::line(QStringLiteral("Could not save settings: ") + file.errorString());
        }
    } catch (const std::exception& e) {
        // A text that is not valid UTF-8 cannot be written as JSON; memory may run out.
        diag::line(QStringLiteral("Could not save settings: ") + QString::fromUtf8(e.what()));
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
