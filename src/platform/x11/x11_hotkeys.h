#pragma once

#include "platform/interfaces.h"

#include <memory>
#include <optional>
#include <string>

namespace tw::platform {

// Global hotkeys on an X11 display: each listener thread opens its own connection, grabs the
// key on the root window (once for each state of Caps Lock and Num Lock, which the combination
// ignores), waits for presses without polling, and ungrabs before it ends. A grab that another
// client holds makes the registration fail.
class X11Hotkeys : public Hotkeys {
public:
    // `display` as in DISPLAY; empty for the DISPLAY of the environment.
    explicit X11Hotkeys(std::string display = {});

    // Whether the display can be reached (asked once, then remembered).
    bool available() override;
    std::unique_ptr<HotkeyListener> start(unsigned modifiers, unsigned key,
                                          HotkeyEvents events) override;

private:
    std::string display_;
    std::optional<bool> available_;
};

} // namespace tw::platform
