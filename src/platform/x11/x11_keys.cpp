/*
 * Two stateless lookups turn a Windows key code into an X keysym and Windows modifier bits into an
 * X mask. Shift and Control have fixed bits in X, while the bits for Alt and Super come from the
 * caller's ModifierMasks.
 */
#include "platform/x11/x11_keys.h"

#include <X11/keysym.h>

namespace tw::platform::x11 {

namespace {

constexpr std::uint16_t SHIFT_MASK = 0x01;
constexpr std::uint16_t CONTROL_MASK = 0x04;

} // namespace

std::uint32_t keysym_for_virtual_key(unsigned vk) {
    // F-key codes and their keysyms both run consecutively, so an offset is enough: 0x74 gives
    // XK_F1 + 4, which is XK_F5.
    if (vk >= 0x70 && vk <= 0x7b) { // VK_F1 .. VK_F12
        return XK_F1 + (vk - 0x70);
    }
    if (vk >= 'A' && vk <= 'Z') {
        return 'a' + (vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return vk;
    }
    switch (vk) {
    case 0x13: // VK_PAUSE
        return XK_Pause;
    case 0x91: // VK_SCROLL
        return XK_Scroll_Lock;
    case 0x2d: // VK_INSERT
        return XK_Insert;
    case 0x2e: // VK_DELETE
        return XK_Delete;
    case 0x24: // VK_HOME
        return XK_Home;
    case 0x23: // VK_END
        return XK_End;
    case 0x21: // VK_PRIOR
        return XK_Prior;
    case 0x22: // VK_NEXT
        return XK_Next;
    default:
        return 0;
    }
}

std::uint16_t x_modifiers(unsigned win_modifiers, const ModifierMasks& masks) {
    std::uint16_t mask = 0;
    if (win_modifiers & WIN_MOD_ALT) {
        mask |= masks.alt;
    }
    if (win_modifiers & WIN_MOD_CONTROL) {
        mask |= CONTROL_MASK;
    }
    if (win_modifiers & WIN_MOD_SHIFT) {
        mask |= SHIFT_MASK;
    }
    if (win_modifiers & WIN_MOD_WIN) {
        mask |= masks.super;
    }
    return mask;
}

} // namespace tw::platform::x11
