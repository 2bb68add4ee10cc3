#include "storage/settings.h"

#include "common/diagnostics.h"
#include "common/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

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

// The file is there but could not be read: nothing is known about its content.
struct UnreadableFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file's text as UTF-8. Notepad saves UTF-8 with a byte-order mark, and UTF-16 with one
// when asked for "Unicode".
std::string settings_text(const QByteArray& bytes) {
    const bool little = bytes.startsWith("\xFF\xFE");
    if (little || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes.mid(2));
        if (decoder.hasError() || (bytes.size() % 2) != 0) {
            throw std::runtime_error("the file is not valid UTF-16 text");
        }
        return text.toStdString();
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    return body.toStdString();
}

// The file's object laid over the defaults; throws when the file cannot be used.
Settings parse_settings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw UnreadableFile(file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw UnreadableFile(file.errorString().toStdString());
    }
    const std::string text = settings_text(bytes);
    // The parser itself does not recurse; the depth check stops the record before anything
    // that does.
    const Settings::parser_callback_t depth_guard = [](int depth, Settings::parse_event_t,
                                                       Settings&) {
        if (depth > MAX_SETTINGS_DEPTH) {
            throw TooDeep{};
        }
        return true;
    };
    Settings parsed;
    try {
        // The parser rejects text that is not valid UTF-8 as well as malformed JSON.
        parsed = Settings::parse(text, depth_guard);
    } catch (const TooDeep&) {
        throw std::runtime_error("the file is nested too deeply");
    }
    if (!parsed.is_object()) {
        throw std::runtime_error("the file does not hold a JSON object");
    }
    Settings record = DEFAULT_SETTINGS();
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        record[it.key()] = it.value();
    }
    return record;
}

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

QString check_settings_file(const QString& path) {
    try {
        parse_settings(path);
        return QString();
    } catch (const std::exception& e) {
        return error_text(e);
    } catch (...) {
        return QStringLiteral("the file cannot be read");
    }
}

LoadedSettings load_settings(const platform::LocalTime& now) {
    if (!QFile::exists(SETTINGS_FILE)) {
        return {DEFAULT_SETTINGS(), QString()};
    }
    QString problem;
    try {
        return {parse_settings(SETTINGS_FILE), QString()};
    } catch (const UnreadableFile& e) {
        // Locked or barred: its content may be fine, so it keeps its name.
        const QString notice =
            QStringLiteral("settings.json could not be read (%1): the defaults apply")
                .arg(error_text(e));
        diag::line(QStringLiteral("[App] ") + notice);
        return {DEFAULT_SETTINGS(), notice};
    } catch (const std::exception& e) {
        // Malformed JSON, another encoding, or memory running out on a huge file.
        problem = error_text(e);
    } catch (...) {
        problem = QStringLiteral("the file cannot be read");
    }
    // Kept for the user under a name of its own: the next save must not overwrite it.
    const QDir folder = QFileInfo(SETTINGS_FILE).dir();
    const QString stamp = QStringLiteral("%1%2%3-%4%5%6")
                              .arg(now.year, 4, 10, QLatin1Char('0'))
                              .arg(now.month, 2, 10, QLatin1Char('0'))
                              .arg(now.day, 2, 10, QLatin1Char('0'))
                              .arg(now.hour, 2, 10, QLatin1Char('0'))
                              .arg(now.minute, 2, 10, QLatin1Char('0'))
                              .arg(now.second, 2, 10, QLatin1Char('0'));
    QString name = QStringLiteral("settings.invalid-%1.json").arg(stamp);
    for (int n = 2; folder.exists(name); ++n) {
        name = QStringLiteral("settings.invalid-%1-%2.json").arg(stamp).arg(n);
    }
    QString notice;
    if (QFile::rename(SETTINGS_FILE, folder.filePath(name))) {
        notice = QStringLiteral("settings.json could not be used (%1): kept as %2; the defaults "
                                "apply until Settings are saved")
                     .arg(problem, name);
    } else {
        notice = QStringLiteral("settings.json could not be used (%1) nor renamed; the defaults "
                                "apply")
                     .arg(problem);
    }
    diag::line(QStringLiteral("[App] ") + notice);
    return {DEFAULT_SETTINGS(), notice};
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
