#pragma once

// The test's own X client: makes windows, sets the properties a window manager and other
// programs would set, moves the focus and types keys through XTEST.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tw::fakes {

class XTestClient {
public:
    XTestClient() {
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c)) {
            throw std::runtime_error("no X display (run under xvfb-run)");
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen; ++i) {
            xcb_screen_next(&it);
        }
        root = it.data->root;
        syms = xcb_key_symbols_alloc(c);
    }
    ~XTestClient() {
        for (const xcb_window_t w : windows_) {
            xcb_destroy_window(c, w);
        }
        xcb_key_symbols_free(syms);
        xcb_disconnect(c);
    }
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }

    // A window at (x, y) of `parent` (the root when 0), mapped unless told otherwise.
    xcb_window_t window(const std::string& net_wm_name, xcb_window_t parent = 0, int x = 10,
                        int y = 10, int width = 200, int height = 100, bool map = true) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent ? parent : root, std::int16_t(x),
                          std::int16_t(y), std::uint16_t(width), std::uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!net_wm_name.empty()) {
            set_bytes(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), net_wm_name);
        }
        if (map) {
            xcb_map_window(c, w);
        }
        if (!parent) {
            windows_.push_back(w);
        }
        sync();
        return w;
    }

    void set_bytes(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, std::uint32_t(v.size()),
                            v.data());
        sync();
    }
    void set_cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                       const std::vector<std::uint32_t>& v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                            std::uint32_t(v.size()), v.data());
        sync();
    }
    void remove(xcb_window_t w, xcb_atom_t property) {
        xcb_delete_property(c, w, property);
        sync();
    }
    void destroy(xcb_window_t w) {
        xcb_destroy_window(c, w);
        sync();
    }

    void focus(xcb_window_t w) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        sync();
    }
    // What a window manager does: name the active window on the root.
    void set_active(xcb_window_t w) {
        set_cardinals(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {w});
    }

    xcb_keycode_t keycode(xcb_keysym_t sym) {
        xcb_keycode_t* k = xcb_key_symbols_get_keycode(syms, sym);
        const xcb_keycode_t code = k ? k[0] : 0;
        std::free(k);
        if (!code) {
            throw std::runtime_error("no key for keysym " + std::to_string(sym));
        }
        return code;
    }
    // Each key event at a time stamp of its own, as a hand gives them: a release and a press
    // at the same millisecond are the keyboard's own repeat.
    void key(xcb_keysym_t sym, bool down) {
        xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(sym),
                            XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Holds the keys down in order, then lets them go in reverse.
    void chord(std::initializer_list<xcb_keysym_t> keys) {
        for (const xcb_keysym_t k : keys) {
            key(k, true);
        }
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
            key(*it, false);
        }
    }
    // The modifier and lock state of the keyboard now.
    std::uint16_t modifier_state() {
        auto* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const std::uint16_t mask = r ? r->mask : 0;
        std::free(r);
        return mask & 0xff;
    }

    // Grabs the key on the root as another program would; false when the server refuses.
    bool grab(std::uint16_t modifiers, xcb_keysym_t sym) {
        xcb_generic_error_t* e =
            xcb_request_check(c, xcb_grab_key_checked(c, 0, root, modifiers, keycode(sym),
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(e);
        return e == nullptr;
    }
    void ungrab_all() {
        xcb_ungrab_key(c, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY);
        sync();
    }

    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* syms = nullptr;

private:
    std::vector<xcb_window_t> windows_;
};

} // namespace tw::fakes
