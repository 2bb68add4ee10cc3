/*
 * Answers window, UI Automation and hotkey calls with fixed results that mean "nothing there". The
 * classes keep no state and ask the system nothing, so their calls may come in any order.
 */
#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// Systems without a desktop of Win32 windows: nothing in front, nothing to enumerate.
class GenericDesktopWindows : public DesktopWindows {
public:
    WindowHandle foreground_window() override { return 0; }
    std::string foreground_title() override { return {}; }
    std::string window_title(WindowHandle) override { return {}; }
    bool is_visible(WindowHandle) override { return false; }
    std::uint32_t process_id(WindowHandle) override { return 0; }
    std::string process_image_name(WindowHandle) override { return {}; }
    WindowList top_level_windows() override { return {}; }
    WindowList descendants(WindowHandle) override { return {}; }
    // The last value is `supported`, which a default TextWalk leaves true; a plain {} would look
    // like a window whose controls show no text.
    TextWalk child_texts(WindowHandle) override { return {{}, {}, {}, false}; }
    std::optional<WindowRect> window_rect(WindowHandle) override { return std::nullopt; }
};

// No UI Automation on this system.
class GenericUiAutomation : public UiAutomation {
public:
    AutomationTexts element_texts(WindowHandle) override {
        AutomationTexts t;
        t.outcome = AutomationTexts::Outcome::Unsupported;
        return t;
    }
};

// No global hotkeys.
class GenericHotkeys : public Hotkeys {
public:
    bool available() override { return false; }
    std::unique_ptr<HotkeyListener> start(unsigned, unsigned, HotkeyEvents) override {
        // The events are dropped unused, so `registered` is not called either.
        return nullptr;
    }
};

} // namespace tw::platform
