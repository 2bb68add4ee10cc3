#pragma once

#include "platform/interfaces.h"

#include <chrono>

namespace tw::platform {

// The desktop's windows through user32. Control texts are asked for with window messages
// that give up on a program that does not answer: each control gets `per_control` for its
// two messages and one walk gets `per_walk` in all; a control that runs out is skipped.
// Hidden controls are left out; each text comes with its control's rectangle, and a text
// longer than 64 Ki characters is cut there.
class Win32DesktopWindows : public DesktopWindows {
public:
    static constexpr std::chrono::milliseconds PER_CONTROL{200};
    static constexpr std::chrono::milliseconds PER_WALK{2000};

    explicit Win32DesktopWindows(std::chrono::milliseconds per_control = PER_CONTROL,
                                 std::chrono::milliseconds per_walk = PER_WALK);

    WindowHandle foreground_window() override;
    std::string foreground_title() override;
    std::string window_title(WindowHandle window) override;
    bool is_visible(WindowHandle window) override;
    std::uint32_t process_id(WindowHandle window) override;
    // QueryFullProcessImageNameW of the owning process, opened for limited query only.
    std::string process_image_name(WindowHandle window) override;
    WindowList top_level_windows() override;
    WindowList descendants(WindowHandle window) override;
    TextWalk child_texts(WindowHandle window) override;
    std::optional<WindowRect> window_rect(WindowHandle window) override;

private:
    std::chrono::milliseconds per_control_;
    std::chrono::milliseconds per_walk_;
};

} // namespace tw::platform
