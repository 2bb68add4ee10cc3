#pragma once

// Recorders with knobs standing in for the operating system in tests.

#include "platform/platform.h"

#include <QImage>

#include <functional>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tw::fakes {

class FakeRegistry : public platform::Registry {
public:
    platform::RegistryValue read_current_user(const std::string& key_path,
                                              const std::string& value_name) override;

    void set_text(const std::string& key_path, const std::string& value_name,
                  const std::string& text);
    void set_other(const std::string& key_path, const std::string& value_name, bool empty_or_zero);

    std::map<std::pair<std::string, std::string>, platform::RegistryValue> values;
    std::vector<std::string> keys_read; // every key path asked for, in order
    // The hotkey listener reads the registry at each press, on its own thread.
    std::mutex mutex;
};

class FakeClock : public platform::Clock {
public:
    double now_seconds() override { return now; }
    platform::LocalTime local_now() override { return local; }

    double now = 1'700'000'000.0;
    platform::LocalTime local{2025, 3, 4, 9, 15, 2};
};

class FakeShell : public platform::Shell {
public:
    std::string open_with_associated_program(const std::string& path) override {
        opened.push_back(path);
        return failure;
    }
    bool can_open_with_associated_program() override { return can_open; }

    std::vector<std::string> opened;
    std::string failure;  // what the next open reports; empty for success
    bool can_open = true; // whether the system has a way to open files at all
};

struct ShownDialog {
    QString kind; // "warning", "error", "information" or "question"
    QString title;
    QString text;
    bool parent_visible = false; // the box's parent window was on screen when it was shown
};

class FakeDialogs : public platform::Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        record(QStringLiteral("warning"), parent, title, text);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override {
        record(QStringLiteral("error"), parent, title, text);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        record(QStringLiteral("information"), parent, title, text);
    }
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        record(QStringLiteral("question"), parent, title, text);
        return answer_yes;
    }
    static bool is_visible(const QWidget* parent);

    std::vector<ShownDialog> shown;
    bool answer_yes = false; // how every question is answered
    // Runs while a box is open, as the event loop inside a real box runs what comes.
    std::function<void(const ShownDialog&)> while_open;

private:
    void record(const QString& kind, QWidget* parent, const QString& title, const QString& text) {
        const ShownDialog box{kind, title, text, is_visible(parent)};
        shown.push_back(box);
        if (while_open) {
            while_open(box);
        }
    }
};

class FakeSerialPorts : public platform::SerialPorts {
public:
    QList<platform::SerialPortRecord> list_ports() override { return ports; }

    QList<platform::SerialPortRecord> ports;
};

// One window of the fake desktop.
struct FakeWindow {
    std::string title;
    bool visible = true;
    std::uint32_t pid = 0;
    platform::WindowHandle parent = 0; // 0 for a top-level window
    std::optional<platform::WindowRect> rect;
    bool title_fails = false;    // asking its title throws
    std::string image_name = {}; // the program that owns it ("WINWORD.EXE"); empty if unknown
};

// A desktop of windows set up by the test. Top-level windows and descendants are reported in
// the order they were added; the child texts of a window are what the test sets.
class FakeDesktop : public platform::DesktopWindows {
public:
    platform::WindowHandle foreground_window() override { return foreground; }
    std::string foreground_title() override { return foreground_window_title; }
    std::string window_title(platform::WindowHandle window) override;
    bool is_visible(platform::WindowHandle window) override;
    std::uint32_t process_id(platform::WindowHandle window) override;
    std::string process_image_name(platform::WindowHandle window) override;
    platform::WindowList top_level_windows() override;
    platform::WindowList descendants(platform::WindowHandle window) override;
    platform::TextWalk child_texts(platform::WindowHandle window) override;
    std::optional<platform::WindowRect> window_rect(platform::WindowHandle window) override;

    // Adds a window and returns its handle (handles count up from 0x100).
    platform::WindowHandle add(FakeWindow window);
    // Puts `window` in front: foreground_window() gives it, foreground_title() its title.
    void set_foreground(platform::WindowHandle window);

    platform::WindowHandle foreground = 0;
    std::string foreground_window_title;
    std::vector<std::pair<platform::WindowHandle, FakeWindow>> windows; // in enumeration order
    std::map<platform::WindowHandle, platform::TextWalk> texts;         // child_texts answers
    std::string top_level_error;   // reported by top_level_windows() when set
    std::string descendants_error; // reported by descendants() when set
    std::string failure; // thrown by process_id() and child_texts() when set (a broken desktop)
    std::vector<platform::WindowHandle> texts_asked; // every child_texts call, in order
    // When set, a window without an entry in `texts` answers child_texts with the titles of
    // its visible descendants in enumeration order, trimmed, blank ones left out, as controls'
    // texts, each with the descendant's rectangle.
    bool texts_from_tree = false;
};

class FakeAutomation : public platform::UiAutomation {
public:
    platform::AutomationTexts element_texts(platform::WindowHandle window) override {
        asked.push_back(window);
        if (delay_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        }
        const auto it = answers.find(window);
        return it == answers.end() ? platform::AutomationTexts{} : it->second;
    }

    std::map<platform::WindowHandle, platform::AutomationTexts> answers;
    std::vector<platform::WindowHandle> asked;
    int delay_ms = 0; // each walk takes this long, as a slow window's does
};

// Hotkeys with a test-driven key: press() reports a press from a thread of its own, as the
// real listener thread does.
class FakeHotkeys : public platform::Hotkeys {
public:
    bool available() override { return is_available; }
    std::unique_ptr<platform::HotkeyListener> start(unsigned modifiers, unsigned key,
                                                    platform::HotkeyEvents events) override;

    // Reports a press to the listener that holds the key now, on a new thread, and waits for
    // that thread. Returns false when no listener holds the key.
    bool press(const std::string& title, platform::WindowHandle window);

    bool is_available = true;
    bool refuse_registration = false; // the next registrations fail (another program holds it)
    std::string refusal; // with refuse_registration: another reason, told before the answer

    struct Registration {
        unsigned modifiers = 0;
        unsigned key = 0;
    };
    std::vector<Registration> registrations; // every successful registration, in order
    int active = 0;                          // listeners holding the key now
    int escaped = 0; // presses whose callback let an exception out (the real thread would die)

    struct Slot;
    std::shared_ptr<Slot> current; // the listener that holds the key
    std::mutex mutex;
};

// The screen: a picture the test sets, or a failure.
class FakeScreen : public platform::ScreenCapture {
public:
    bool available() override { return is_available; }
    QImage grab(const std::optional<platform::WindowRect>& box) override {
        boxes.push_back(box);
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }
        return image;
    }

    bool is_available = true;
    QImage image;
    std::string failure;
    std::vector<std::optional<platform::WindowRect>> boxes; // every grab, in order
};

class FakeLineOcr : public platform::LineOcrEngine {
public:
    std::string component_name() override { return "Windows.Media.Ocr"; }
    std::vector<std::string> recognise_lines(const platform::PixelImage& image) override {
        sizes.push_back({image.width, image.height});
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }
        return lines;
    }

    std::vector<std::string> lines;
    std::string failure;
    std::vector<std::pair<int, int>> sizes; // width and height of every image recognised
};

class FakeTextOcr : public platform::TextOcrEngine {
public:
    std::string component_name() override { return "Tesseract"; }
    std::string recognise_text(const platform::PixelImage& image) override {
        sizes.push_back({image.width, image.height});
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }
        return text;
    }

    std::string text;
    std::string failure;
    std::vector<std::pair<int, int>> sizes;
};

// The system's start at log-in: a switch, and what was asked of it.
class FakeLoginStart : public platform::LoginStart {
public:
    bool available() override { return is_available; }
    bool enabled() override { return on; }
    std::string set_enabled(bool enable, const std::string& program_path) override {
        calls.push_back({enable, program_path});
        if (!failure.empty()) {
            return failure;
        }
        on = enable;
        return {};
    }

    bool is_available = true;
    bool on = false;
    std::string failure;                             // set: every change fails with it
    std::vector<std::pair<bool, std::string>> calls; // (on, program path), in order
};

// A platform made of fakes, with typed handles on each.
struct FakePlatform {
    FakePlatform();

    std::shared_ptr<FakeRegistry> registry;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeShell> shell;
    std::shared_ptr<FakeDialogs> dialogs;
    std::shared_ptr<FakeSerialPorts> serial_ports;
    std::shared_ptr<FakeDesktop> desktop;
    std::shared_ptr<FakeAutomation> automation;
    std::shared_ptr<FakeHotkeys> hotkeys;
    std::shared_ptr<FakeScreen> screen;
    std::shared_ptr<FakeLineOcr> windows_ocr;
    std::shared_ptr<FakeTextOcr> tesseract;
    std::shared_ptr<FakeLoginStart> login_start;

    platform::Platform platform() const;
};

} // namespace tw::fakes
