#pragma once

// The hotkey's Windows key codes and modifier bits, translated to their X11 counterparts.

#include <cstdint>

namespace tw::platform::x11 {

// Windows' MOD_ bits as the hotkey seam receives them.
inline constexpr unsigned WIN_MOD_ALT = 1;
inline constexpr unsigned WIN_MOD_CONTROL = 2;
inline constexpr unsigned WIN_MOD_SHIFT = 4;
inline constexpr unsigned WIN_MOD_WIN = 8;

// The X keysym of a Windows virtual-key code of the hotkey key table (F1-F12, Pause,
// Scroll Lock, Insert, Delete, Home, End, Page Up, Page Down, A-Z, 0-9); 0 for any other code.
// Letters give their lower-case keysym, the one in the first column of a keyboard map.
std::uint32_t keysym_for_virtual_key(unsigned vk);

// The X modifier masks that stand for the Windows modifiers on the keyboard in use.
struct ModifierMasks {
    std::uint16_t alt = 0x08;      // Mod1
    std::uint16_t super = 0x40;    // Mod4
    std::uint16_t num_lock = 0x10; // Mod2
};

// The X modifier mask for Windows' MOD_ bits; bits it does not know are left out.
std::uint16_t x_modifiers(unsigned win_modifiers, const ModifierMasks& masks);

// Tells the first press of a held key from the keyboard's repeats of it, which come either as
// presses without a release between them, or as a release and a press at the same time stamp.
class RepeatFilter {
public:
    // A press of the key at `time`: true for the first press of a hold.
    bool pressed(std::uint32_t time) {
        const bool first = !held_ && !(has_release_ && released_at_ == time);
        held_ = true;
        return first;
    }
    // A release of the key at `time`.
    void released(std::uint32_t time) {
        held_ = false;
        has_release_ = true;
        released_at_ = time;
    }

private:
    bool held_ = false;
    bool has_release_ = false;
    std::uint32_t released_at_ = 0;
};

} // namespace tw::platform::x11
