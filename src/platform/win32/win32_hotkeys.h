#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// Global hotkeys through RegisterHotKey. Each listener has a thread of its own that registers
// the key without a window (so WM_HOTKEY arrives in that thread's queue), sleeps in
// GetMessageW and releases the key before it ends. Stopping posts WM_QUIT to that thread and
// joins it.
class Win32Hotkeys : public Hotkeys {
public:
    // The identifier the one hotkey of a listener is registered under.
    static constexpr int HOTKEY_ID = 1;

    bool available() override { return true; }
    std::unique_ptr<HotkeyListener> start(unsigned modifiers, unsigned key,
                                          HotkeyEvents events) override;
};

} // namespace tw::platform
