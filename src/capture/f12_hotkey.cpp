/*
 * Turns a key text such as "F12" into modifier bits and a virtual-key code, then has the Hotkeys
 * seam listen for that combination. The constructor does the parsing, and start() hands the seam
 * three handlers that lead back into this object. These handlers share the atomic running flag
 * with start() and stop(), while the error and refusal texts pass between threads under
 * error_mutex_. A press reaches the owner's callback only while running is true.
 */
#include "capture/f12_hotkey.h"

#include "common/diagnostics.h"

#include <QStringList>

#include <exception>

namespace tw::capture {

namespace {

std::map<QString, unsigned> make_vk_codes() {
    std::map<QString, unsigned> codes;
    for (unsigned i = 1; i <= 12; ++i) {
        // Windows numbers the function keys in sequence, so F1 is 112 and F12 is 123.
        codes[QStringLiteral("F%1").arg(i)] = 111 + i;
    }
    codes[QStringLiteral("PAUSE")] = 0x13;
    codes[QStringLiteral("BREAK")] = 0x13;
    codes[QStringLiteral("SCROLLLOCK")] = 0x91;
    codes[QStringLiteral("INSERT")] = 0x2D;
    codes[QStringLiteral("DELETE")] = 0x2E;
    codes[QStringLiteral("HOME")] = 0x24;
    codes[QStringLiteral("END")] = 0x23;
    codes[QStringLiteral("PAGEUP")] = 0x21;
    codes[QStringLiteral("PAGEDOWN")] = 0x22;
    // For letters and digits the virtual-key code equals the ASCII code of the upper-case
    // character, so "L" gives 76. This is why the parser upper-cases each part before the lookup.
    for (char c = 'A'; c <= 'Z'; ++c) {
        codes[QString(QLatin1Char(c))] = unsigned(c);
    }
    for (char c = '0'; c <= '9'; ++c) {
        codes[QString(QLatin1Char(c))] = unsigned(c);
    }
    return codes;
}

} // namespace

const std::map<QString, unsigned> F12Hotkey::VK_CODES = make_vk_codes();

F12Hotkey::Parsed F12Hotkey::_parse_hotkey(const QString& text) {
    unsigned mods = 0;
    std::optional<unsigned> key;
    for (const QString& raw : text.split(QLatin1Char('+'))) {
        const QString part = raw.trimmed().toUpper();
        if (part == QLatin1String("CTRL") || part == QLatin1String("CONTROL")) {
            mods |= MOD_CONTROL;
        } else if (part == QLatin1String("SHIFT")) {
            mods |= MOD_SHIFT;
        } else if (part == QLatin1String("ALT")) {
            mods |= MOD_ALT;
        } else if (part == QLatin1String("WIN") || part == QLatin1String("WINDOWS")) {
            mods |= MOD_WIN;
        } else if (const auto it = VK_CODES.find(part); it != VK_CODES.end()) {
            key = it->second;
        }
    }
    return {mods, key};
}

// Members are initialised in the order the class declares them, so key_name must stay declared
// before modifiers and vk, which are parsed from it.
F12Hotkey::F12Hotkey(std::shared_ptr<platform::Hotkeys> hotkeys, Callback callback_,
                     QString key_name_)
    : callback(std::move(callback_)), key_name(std::move(key_name_)),
      modifiers(_parse_hotkey(key_name).first), vk(_parse_hotkey(key_name).second),
      hotkeys_(std::move(hotkeys)) {}

F12Hotkey::~F12Hotkey() {
    // The handlers given to the seam hold a bare this, so the listener has to end before the
    // members are destroyed.
    stop();
}

bool F12Hotkey::start() {
    if (!hotkeys_ || !hotkeys_->available()) {
        _set_error(QStringLiteral("Hotkeys only work on Windows"));
        return false;
    }
    if (!vk) {
        _set_error(QStringLiteral("Unknown key: ") + key_name);
        return false;
    }
    // Set before the thread exists, because _on_registered may run on it before start() returns.
    // Setting it afterwards could overwrite the false of a failed registration.
    running = true;
    platform::HotkeyEvents events;
    events.registered = [this](bool ok) {
        _on_registered(ok);
    };
    // Only stores the reason; _on_registered puts it into the error text, so it has to arrive
    // before registered(false).
    events.refused_why = [this](const std::string& why) {
        std::lock_guard lock(error_mutex_);
        refusal_ = QString::fromStdString(why);
    };
    events.pressed = [this](const std::string& title, platform::WindowHandle hwnd) {
        _on_pressed(title, hwnd);
    };
    thread_ = hotkeys_->start(modifiers, *vk, std::move(events));
    if (!thread_) {
        // The seam could not start a thread at all.
        running = false;
        _set_error(QStringLiteral("Could not start the hotkey listener for ") + key_name);
        return false;
    }
    return true;
}

void F12Hotkey::stop() {
    // Cleared first, so that a press arriving while the listener is ending is dropped by
    // _on_pressed.
    running = false;
    if (thread_) {
        thread_->stop();
    }
}

QString F12Hotkey::error() const {
    std::lock_guard lock(error_mutex_);
    return error_;
}

QString F12Hotkey::refusal() const {
    std::lock_guard lock(error_mutex_);
    return refusal_;
}

void F12Hotkey::_set_error(const QString& text) {
    std::lock_guard lock(error_mutex_);
    error_ = text;
}

void F12Hotkey::_on_registered(bool ok) {
    if (!ok) {
        running = false;
        // refusal() and _set_error() each lock error_mutex_, which is not recursive, so neither
        // may be called with it held.
        const QString why = refusal();
        _set_error(why.isEmpty()
                       ? QStringLiteral("Could not register ") + key_name +
                             QStringLiteral(" - another app may already use it. Try a different "
                                            "key in Settings.")
                       : QStringLiteral("Could not register ") + key_name + QStringLiteral(": ") +
                             why + QLatin1Char('.'));
        diag::line(QStringLiteral("[F12 Hotkey] ") + error());
    } else {
        diag::line(QStringLiteral("[F12 Hotkey] Registered ") + key_name +
                   QStringLiteral(" successfully"));
    }
    // Told last, so the owner can already read the failure in error() from inside this call.
    if (on_registered) {
        try {
            on_registered(ok);
        } catch (...) {
            // The owner's view of the key is not the listener's concern.
        }
    }
}

void F12Hotkey::_on_pressed(const std::string& title, platform::WindowHandle hwnd) {
    if (!running || !callback) {
        return;
    }
    // An exception costs only this press: it is logged, running stays true, and the next press
    // calls the callback again.
    try {
        callback(QString::fromStdString(title), hwnd);
    } catch (const std::exception& e) {
        diag::line(QStringLiteral("[F12 Hotkey] callback error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        diag::line(QStringLiteral("[F12 Hotkey] callback error: unknown error"));
    }
}

} // namespace tw::capture
