#pragma once

namespace tw::capture {

// The global hotkey listener. Only the part App relies on at shut-down is here so far: the
// listener thread and key registration arrive with the hotkey capture.
class F12Hotkey {
public:
    // Stops the listener and releases the key; returns when both are done.
    void stop() {}
};

} // namespace tw::capture
