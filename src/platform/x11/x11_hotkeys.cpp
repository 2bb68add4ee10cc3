/*
 * Watches for one global key combination per listener, each on a thread and an X connection of its
 * own. The thread grabs the key on the root window in each lock-key variant, reports through
 * HotkeyEvents whether that worked, then waits for key events or for a byte in a pipe that stop()
 * writes. A press that matches and is no auto-repeat is passed on with the foreground window and
 * its title, read over the same connection. The callbacks run on the listener's thread, not on the
 * one that called start().
 */
#include "platform/x11/x11_hotkeys.h"

#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_keys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace tw::platform {

namespace {

constexpr std::uint16_t LOCK_MASK = XCB_MOD_MASK_LOCK;
// Shift, Lock, Control and Mod1-Mod5; the pointer buttons above them do not count.
constexpr std::uint16_t KEY_MODIFIERS = 0xff;

// Which of Mod1-Mod5 carry Alt, Super and Num Lock on this keyboard; the usual ones when the
// map does not say.
x11::ModifierMasks modifier_masks(xcb_connection_t* c, xcb_key_symbols_t* syms) {
    x11::ModifierMasks masks;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!map) {
        return masks;
    }
    // The reply is one flat table of eight rows, per entries each. With per = 4, row 6 (Mod4)
    // covers entries 24 to 27 and its bit is 1 << 6 = 0x40.
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map.get());
    const int per = map->keycodes_per_modifier;
    bool alt = false;
    bool super = false;
    bool num = false;
    for (int mod = 3; mod < 8; ++mod) { // Mod1 .. Mod5
        const auto bit = static_cast<std::uint16_t>(1u << mod);
        for (int k = 0; k < per; ++k) {
            const xcb_keycode_t kc = keycodes[mod * per + k];
            // Rows shorter than per are filled up with zeros.
            if (kc == 0) {
                continue;
            }
            // One key can carry several symbols, so the first four columns are looked at. The
            // flags keep the first match, so the lowest modifier wins, and one that is not found
            // keeps its default mask.
            for (int col = 0; col < 4; ++col) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(syms, kc, col);
                if (!alt && (sym == XK_Alt_L || sym == XK_Alt_R)) {
                    masks.alt = bit;
                    alt = true;
                } else if (!super && (sym == XK_Super_L || sym == XK_Super_R)) {
                    masks.super = bit;
                    super = true;
                } else if (!num && sym == XK_Num_Lock) {
                    masks.num_lock = bit;
                    num = true;
                }
            }
        }
    }
    return masks;
}

// A round trip: when it returns, the server has carried out every request sent before it.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Owns the thread and the pipe that wakes it. The X connection is opened, used and closed inside
// run(), so no other thread touches it.
class X11HotkeyListener : public HotkeyListener {
public:
    X11HotkeyListener(std::string display, unsigned modifiers, unsigned key, HotkeyEvents events)
        : display_(std::move(display)) {
        // If this fails both ends are -1, and run() refuses the hotkey, since a listener that
        // cannot be woken could block in poll for good.
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            wake_[0] = wake_[1] = -1;
        }
        // Started last, when the pipe and the running flag that run() reads are ready. The
        // callbacks are moved into the lambda and so live as long as the thread's work.
        thread_ = std::thread(
            [this, modifiers, key, events = std::move(events)] { run(modifiers, key, events); });
    }

    ~X11HotkeyListener() override {
        // The thread has to be finished before the pipe is closed, or it could poll a descriptor
        // that is gone or already reused.
        stop();
        for (const int fd : wake_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    void stop() override {
        // Makes a second call do nothing, such as the destructor's after an explicit stop. It must
        // not be called from a callback: that runs on the listener thread, which cannot join
        // itself.
        if (!thread_.joinable()) {
            return;
        }
        // The flag is cleared before the byte is written, so a thread woken by the byte finds it
        // false. The flag ends a thread busy with events, the byte one asleep in poll.
        running_ = false;
        if (wake_[1] >= 0) {
            const char byte = 1;
            while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
            }
        }
        thread_.join();
    }

private:
    std::string display_;
    std::atomic<bool> running_{true};
    int wake_[2] = {-1, -1};
    std::thread thread_;

    void run(unsigned modifiers, unsigned key, const HotkeyEvents& events) {
        int screen_number = 0;
        // xcb_connect returns an object even when it fails, so the error test and the disconnect
        // below work either way.
        xcb_connection_t* c =
            xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screen_number);
        // Empty when another client holds the key, the one refusal the key's owner can mend
        // by choosing another key.
        std::string why;
        bool grabbed = false;
        if (wake_[0] < 0) {
            why = "the listener's wake-up pipe could not be made";
        } else if (xcb_connection_has_error(c)) {
            why = "the X display cannot be reached";
        } else {
            grabbed = listen(c, screen_number, modifiers, key, events, why);
        }
        xcb_disconnect(c);
        // The reason goes out before registered(false). As listen() reports true itself once the
        // grab holds, registered is called once per run, with one answer or the other.
        if (!grabbed) {
            if (!why.empty() && events.refused_why) {
                events.refused_why(why);
            }
            if (events.registered) {
                events.registered(false);
            }
        }
    }

    // Grabs the key, reports presses until stopped, and ungrabs. False when the key could not
    // be grabbed (nothing is left grabbed then), with `why` set unless another client holds it.
    bool listen(xcb_connection_t* c, int screen_number, unsigned modifiers, unsigned key,
                const HotkeyEvents& events, std::string& why) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen_number && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        const xcb_keysym_t keysym = x11::keysym_for_virtual_key(key);
        if (!it.rem) {
            why = "the X display has no such screen";
            return false;
        }
        if (keysym == 0) {
            why = "the key has no X11 counterpart";
            return false;
        }
        const xcb_window_t root = it.data->root;

        std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> syms(
            xcb_key_symbols_alloc(c), &xcb_key_symbols_free);
        if (!syms) {
            why = "the keyboard map cannot be read";
            return false;
        }
        std::vector<xcb_keycode_t> keycodes;
        // A symbol may sit on several physical keys, and each of its keycodes gets grabs of its
        // own. The list ends with XCB_NO_SYMBOL and has to be freed.
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(syms.get(), keysym)) {
            for (const xcb_keycode_t* k = found; *k != XCB_NO_SYMBOL; ++k) {
                keycodes.push_back(*k);
            }
            std::free(found);
        }
        if (keycodes.empty()) {
            why = "the keyboard has no such key";
            return false;
        }
        const x11::ModifierMasks masks = modifier_masks(c, syms.get());
        const std::uint16_t wanted = x11::x_modifiers(modifiers, masks);
        const std::uint16_t ignored = LOCK_MASK | masks.num_lock;
        std::vector<std::uint16_t> variants;
        // A grab matches the modifier state exactly, so Caps Lock or Num Lock would defeat a
        // single one. With Control (0x04) and Num Lock on 0x10 the variants are 0x04, 0x06, 0x14
        // and 0x16; a mask that repeats is left out.
        for (const std::uint16_t lock : {std::uint16_t(0), LOCK_MASK, masks.num_lock,
                                         std::uint16_t(LOCK_MASK | masks.num_lock)}) {
            const auto mods = std::uint16_t(wanted | lock);
            if (std::find(variants.begin(), variants.end(), mods) == variants.end()) {
                variants.push_back(mods);
            }
        }

        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_keycode_t kc : keycodes) {
            for (const std::uint16_t mods : variants) {
                // The checked form keeps each error for xcb_request_check instead of putting it in
                // the event queue. The asynchronous modes let keyboard and pointer input go on
                // during the grab.
                cookies.push_back(xcb_grab_key_checked(c, 0, root, mods, kc, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
            }
        }
        bool all_grabbed = true;
        for (const xcb_void_cookie_t cookie : cookies) {
            // The loop runs on after a failure so that each cookie is checked and each error
            // freed.
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                all_grabbed = false; // BadAccess: another client holds this combination
                std::free(error);
            }
        }
        const auto ungrab = [&] {
            for (const xcb_keycode_t kc : keycodes) {
                for (const std::uint16_t mods : variants) {
                    xcb_ungrab_key(c, kc, root, mods);
                }
            }
            // Waits until the server has let go of the key, so another client can grab it once
            // this returns.
            sync(c);
        };
        if (!all_grabbed) {
            ungrab(); // only this connection's own grabs are released
            return false;
        }
        if (events.registered) {
            events.registered(true);
        }

        // Borrows this connection, so its queries stay on this thread and its destructor does not
        // disconnect.
        X11DesktopWindows desktop(c, screen_number);
        const int x_fd = xcb_get_file_descriptor(c);
        x11::RepeatFilter repeats;
        const auto is_our_key = [&](xcb_keycode_t code) {
            return std::find(keycodes.begin(), keycodes.end(), code) != keycodes.end();
        };
        while (running_) {
            // The queue is emptied before poll, because waiting for a reply, as report() does, can
            // move events from the socket into xcb's own queue, where poll would not see them.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // The top bit marks events sent by another client; without the mask those would
                // match neither type.
                const std::uint8_t type = event->response_type & 0x7f;
                if (type == XCB_KEY_PRESS) {
                    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                    const bool our_key = is_our_key(press->detail);
                    // Lock keys and pointer buttons are taken out before the comparison. Control
                    // with both locks and button 1 held reads 0x116; & 0xff gives 0x16, and
                    // without the ignored 0x12 it is 0x04, as wanted.
                    const bool ours =
                        our_key && (press->state & KEY_MODIFIERS & ~ignored) == (wanted & ~ignored);
                    // Every press of the key goes through the repeat filter, whatever is held.
                    const bool first = !our_key || repeats.pressed(press->time);
                    // The flag is read again here so that presses still queued after stop() are
                    // dropped.
                    if (ours && first && running_) {
                        report(desktop, events);
                    }
                } else if (type == XCB_KEY_RELEASE) {
                    const auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
                    if (is_our_key(release->detail)) {
                        repeats.released(release->time);
                    }
                }
                std::free(event);
            }
            if (!running_ || xcb_connection_has_error(c)) {
                break;
            }
            pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // A signal is no reason to end: revents then still holds its initial 0, and the loop
            // goes round again.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                break;
            }
            if (fds[1].revents != 0) {
                break;
            }
        }
        // On a broken connection there is nothing to send; the server drops a client's grabs when
        // its connection closes.
        if (!xcb_connection_has_error(c)) {
            ungrab();
        }
        // True even if the connection broke later on, since the key had been grabbed and
        // registered(true) already sent.
        return true;
    }

    static void report(X11DesktopWindows& desktop, const HotkeyEvents& events) {
        if (!events.pressed) {
            return;
        }
        try {
            // One foreground read, and the title of that very window.
            const WindowHandle window = desktop.foreground_window();
            // Passing the same handle to both keeps title and window together even if the focus
            // moves in between; the title is empty if the window has gone.
            events.pressed(desktop.press_title(window), window);
        } catch (...) {
            // The receiver reports its own failures; whatever is left must not end the thread.
        }
    }
};

} // namespace

X11Hotkeys::X11Hotkeys(std::string display) : display_(std::move(display)) {}

bool X11Hotkeys::available() {
    // The first answer is kept for the life of this object, a negative one too, so a display that
    // appears later is not noticed.
    if (!available_) {
        xcb_connection_t* c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
        available_ = !xcb_connection_has_error(c);
        xcb_disconnect(c);
    }
    return *available_;
}

// Returns before the grab has been tried; whether the key was obtained is known only from the
// events.
std::unique_ptr<HotkeyListener> X11Hotkeys::start(unsigned modifiers, unsigned key,
                                                  HotkeyEvents events) {
    return std::make_unique<X11HotkeyListener>(display_, modifiers, key, std::move(events));
}

} // namespace tw::platform
