#pragma once

// Interfaces to the operating system. This header uses only the C++ standard library so
// that the Windows implementations can be built without Qt; texts are UTF-8.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // Whether this system has a way to open files with their associated programs at all, so
    // that a window need not offer what cannot work. Asked on the GUI thread.
    virtual bool can_open_with_associated_program() = 0;
};

// A window of the desktop, as an opaque number; 0 is no window.
using WindowHandle = std::uint64_t;

// A window's rectangle in screen coordinates.
struct WindowRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// Windows reported by an enumeration, in the system's order. `error` is empty when the
// enumeration succeeded; otherwise it holds its message and `windows` what came before.
struct WindowList {
    std::vector<WindowHandle> windows;
    std::string error;
};

// The texts of a window's descendant controls, in the system's order, each trimmed, blank
// ones left out. `error` as in WindowList. `rects[i]`, when there is one, is the rectangle of
// the control that shows `texts[i]`, absent when unknown; `rects` is empty when the system gives
// none. `supported` is false on systems whose windows have no control texts at all.
struct TextWalk {
    TextWalk() = default;
    TextWalk(std::vector<std::string> texts_, std::string error_ = {},
             std::vector<std::optional<WindowRect>> rects_ = {}, bool supported_ = true)
        : texts(std::move(texts_)), error(std::move(error_)), rects(std::move(rects_)),
          supported(supported_) {}

    std::vector<std::string> texts;
    std::string error;
    std::vector<std::optional<WindowRect>> rects;
    bool supported = true;
};

// The desktop's windows. On systems without them every query answers "nothing": no
// foreground window, empty titles and lists, no rectangle.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // The foreground window; 0 when there is none.
    virtual WindowHandle foreground_window() = 0;
    // The title of the window in the foreground now (asked afresh); empty when none.
    virtual std::string foreground_title() = 0;
    // A window's title, trimmed of white space; empty when it has none. Throws
    // std::runtime_error when the window cannot be asked.
    virtual std::string window_title(WindowHandle window) = 0;
    virtual bool is_visible(WindowHandle window) = 0;
    // The id of the process that owns the window; 0 when it cannot be read.
    virtual std::uint32_t process_id(WindowHandle window) = 0;
    // The file name of the program whose process owns the window, without its folder
    // ("WINWORD.EXE", "firefox-esr"); empty when it cannot be read.
    virtual std::string process_image_name(WindowHandle window) = 0;
    // Every top-level window.
    virtual WindowList top_level_windows() = 0;
    // Every descendant of `window`, children of children included.
    virtual WindowList descendants(WindowHandle window) = 0;
    // The texts of every descendant control of `window`. A control that fails, or that does
    // not answer within the walk's time bounds, is skipped.
    virtual TextWalk child_texts(WindowHandle window) = 0;
    // The window's rectangle; absent when the query fails.
    virtual std::optional<WindowRect> window_rect(WindowHandle window) = 0;
};

// The names and values of the UI Automation elements below a window.
struct AutomationTexts {
    enum class Outcome {
        Ok,               // `texts` holds each element's name, then its value
        ComponentMissing, // the COM client component cannot be loaded
        Failed,           // creating the object, the element or the search failed: `error`
        Unsupported,      // this system has no UI Automation
    };
    AutomationTexts() = default;
    AutomationTexts(Outcome outcome_, std::vector<std::string> texts_, std::string error_ = {},
                    std::vector<std::optional<WindowRect>> rects_ = {})
        : outcome(outcome_), texts(std::move(texts_)), error(std::move(error_)),
          rects(std::move(rects_)) {}

    Outcome outcome = Outcome::Ok;
    std::vector<std::string> texts;
    std::string error;
    // As in TextWalk: the element's bounding rectangle for each text (a name and its value
    // share their element's).
    std::vector<std::optional<WindowRect>> rects;
};

class UiAutomation {
public:
    virtual ~UiAutomation() = default;
    virtual AutomationTexts element_texts(WindowHandle window) = 0;
};

// What a hotkey listener thread reports. Both run on the listener thread; neither may wait
// for another thread of the program.
struct HotkeyEvents {
    // Once, after the listener tried to register the key.
    std::function<void(bool registered)> registered;
    // Just before registered(false) when the key was refused for another reason than another
    // program holding it (no display, no such key on the keyboard): why, as a short phrase.
    std::function<void(const std::string& why)> refused_why;
    // At each press: the foreground window, read once, and the title read from that same
    // window (empty when there is none), so that the two always belong together.
    std::function<void(const std::string& title, WindowHandle window)> pressed;
};

// One running listener thread.
class HotkeyListener {
public:
    virtual ~HotkeyListener() = default;
    // Ends the thread. Returns once the key is released and the thread has ended; no press
    // after it is reported. Safe to call again.
    virtual void stop() = 0;
};

// System-wide hotkeys.
class Hotkeys {
public:
    virtual ~Hotkeys() = default;
    // Whether this system has global hotkeys at all.
    virtual bool available() = 0;
    // Starts a listener thread that registers the key (modifier bits as Windows' MOD_ values,
    // Windows virtual-key code) and reports through `events` until stopped.
    virtual std::unique_ptr<HotkeyListener> start(unsigned modifiers, unsigned key,
                                                  HotkeyEvents events) = 0;
};

// Pixels handed to an OCR engine: 4 bytes a pixel in the order blue, green, red, alpha, rows
// from the top, no padding between rows.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

// OCR engines. Every failure (component or data missing, recognition failed) is thrown as
// std::runtime_error (or a kind derived from it) with a message that says what went wrong.

// An engine that answers with lines (the Windows built-in OCR engine).
class LineOcrEngine {
public:
    virtual ~LineOcrEngine() = default;
    // The component's name, as diagnostic lines show it.
    virtual std::string component_name() = 0;
    // The recognised lines, in reading order (may be empty).
    virtual std::vector<std::string> recognise_lines(const PixelImage& image) = 0;
};

// An engine that answers with the page's text, lines separated by line breaks (Tesseract).
class TextOcrEngine {
public:
    virtual ~TextOcrEngine() = default;
    virtual std::string component_name() = 0;
    virtual std::string recognise_text(const PixelImage& image) = 0;
};

} // namespace tw::platform
