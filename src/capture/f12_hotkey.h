#pragma once

#include "platform/interfaces.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tw::capture {

// The global hotkey listener: registers one system-wide key combination and, at every press,
// hands the title and handle of the window in front to `callback`. The key is registered,
// waited for and released on a listener thread of the Hotkeys seam; `start` and `stop` are
// called on the GUI thread.
class F12Hotkey {
public:
    // Called on the listener thread for every press: the foreground window's title, then its
    // handle (0 when no window is in front). It must return promptly and never wait for the
    // GUI thread.
    using Callback = std::function<void(const QString& title, platform::WindowHandle hwnd)>;

    static constexpr unsigned WM_HOTKEY = 0x312;
    static constexpr int HOTKEY_ID = 1;
    static constexpr unsigned MOD_ALT = 1;
    static constexpr unsigned MOD_CONTROL = 2;
    static constexpr unsigned MOD_SHIFT = 4;
    static constexpr unsigned MOD_WIN = 8;

    // Key name (upper case) to Windows virtual-key code: F1-F12, PAUSE, BREAK, SCROLLLOCK,
    // INSERT, DELETE, HOME, END, PAGEUP, PAGEDOWN, A-Z, 0-9.
    static const std::map<QString, unsigned> VK_CODES;

    // Modifier bits and key code (absent when the text names no key).
    using Parsed = std::pair<unsigned, std::optional<unsigned>>;

    // Parses `key_name` at once; never fails on a bad text (start() refuses it).
    F12Hotkey(std::shared_ptr<platform::Hotkeys> hotkeys, Callback callback,
              QString key_name = QStringLiteral("F12"));
    ~F12Hotkey();
    F12Hotkey(const F12Hotkey&) = delete;
    F12Hotkey& operator=(const F12Hotkey&) = delete;

    // "Ctrl+Shift+L" -> (MOD_CONTROL | MOD_SHIFT, 76). Parts are cut at "+", trimmed and
    // upper-cased; unknown parts are skipped; the last key named counts.
    static Parsed _parse_hotkey(const QString& text);

    // Starts the listener thread. False, with error() set, when this system has no global
    // hotkeys or the text names no key. True means only that the thread was started: a key
    // that cannot be registered is reported there, in error() and as a diagnostic line.
    bool start();

    // Ends the listener; returns once the key is released, so that a new listener can take
    // the same combination at once. No press after it reaches the callback. Safe to call on a
    // listener that was refused, whose registration failed or that was already stopped.
    void stop();

    // The last failure's text; empty when there was none.
    QString error() const;
    // Why the listener refused the key when another program holding it was not the reason
    // (no display, no such key on the keyboard); empty otherwise. Thread-safe.
    QString refusal() const;

    const Callback callback;
    // Told on the listener thread whether the key was registered; set before start(). Like
    // the callback, it must return promptly and never wait for the GUI thread.
    std::function<void(bool registered)> on_registered;
    const QString key_name; // exactly as received; used unaltered in every message
    const unsigned modifiers;
    const std::optional<unsigned> vk;
    std::atomic<bool> running{false};

private:
    QString refusal_; // guarded by error_mutex_
    void _set_error(const QString& text);
    void _on_registered(bool ok);
    void _on_pressed(const std::string& title, platform::WindowHandle hwnd);

    std::shared_ptr<platform::Hotkeys> hotkeys_;
    std::unique_ptr<platform::HotkeyListener> thread_;
    mutable std::mutex error_mutex_;
    QString error_;
};

} // namespace tw::capture
