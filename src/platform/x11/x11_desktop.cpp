/*
 * Answers questions about X11 windows by reading their properties over an xcb connection, and
 * turns the bytes into UTF-8 titles, ids and rectangles. The public methods rest on Impl, whose
 * usable() opens an own connection when needed and whose property() is the one reader of window
 * properties; cardinals() and _raw_title() interpret what it returns. Absence is kept apart from
 * emptiness: nullopt means the window could not be read, an empty value that it has nothing to
 * tell. A window can vanish between two requests, so each reply is tested before use.
 */
#include "platform/x11/x11_desktop.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tw::platform {

namespace x11 {

namespace {

// The ranges take in the ASCII separators 0x1c to 0x1f and the no-break space 0xa0, but not
// zero-width characters such as 0x200b, which therefore stop a trim.
bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20) || c == 0x85 || c == 0xa0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 ||
           c == 0x202f || c == 0x205f || c == 0x3000;
}

// The code point that starts at `i` and its length in bytes; a byte that does not start a
// well-formed sequence counts as one byte of its own (never white space).
std::pair<char32_t, std::size_t> decode_at(const std::string& s, std::size_t i) {
    // The cast matters where char is signed: a byte such as 0xc3 would otherwise turn negative and
    // pass the test for ASCII.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t c = 0;
    if (b < 0x80) {
        return {b, 1};
    } else if ((b & 0xe0) == 0xc0) {
        // The lead byte gives the length and the top bits. For 0xc3 0xa9, n is 2 and c starts as
        // 3; the loop below then makes (3 << 6) | 0x29 = 0xe9.
        n = 2;
        c = b & 0x1f;
    } else if ((b & 0xf0) == 0xe0) {
        n = 3;
        c = b & 0x0f;
    } else if ((b & 0xf8) == 0xf0) {
        n = 4;
        c = b & 0x07;
    } else {
        return {0xfffd, 1};
    }
    // Tested before the loop, so a sequence cut off at the end of the string is not read past its
    // last byte.
    if (i + n > s.size()) {
        return {0xfffd, 1};
    }
    for (std::size_t k = 1; k < n; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        // Giving up with a length of 1 resumes the scan at the very next byte, so a good character
        // behind a broken lead byte is still seen.
        if ((cb & 0xc0) != 0x80) {
            return {0xfffd, 1};
        }
        c = (c << 6) | (cb & 0x3f);
    }
    return {c, n};
}

} // namespace

// Works on whole code points and cuts only at their borders. For " a b " begin stops at 1, end is
// last set to 4 behind the b, and three bytes are returned. With nothing but white space begin
// reaches the size, the second loop does not run and the result is empty.
std::string trim_white(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, n] = decode_at(text, begin);
        if (!is_white(c)) {
            break;
        }
        begin += n;
    }
    // Walk forward once, remembering where the last non-white character ends.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const auto [c, n] = decode_at(text, i);
        i += n;
        if (!is_white(c)) {
            end = i;
        }
    }
    return text.substr(begin, end - begin);
}

// Latin-1 byte values equal their code points, so those from 0x80 up need exactly two bytes: 0xe9
// gives 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9.
std::string latin1_to_utf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return out;
}

} // namespace x11

namespace {

constexpr std::uint32_t ICONIC_STATE = 3; // ICCCM WM_STATE
// The longest property read, in 32-bit units (1 MiB); longer values are cut there.
constexpr std::uint32_t MAX_PROPERTY_UNITS = 1u << 18;

// A property as the server sent it, not yet interpreted. The format is the item width in bits (8,
// 16 or 32), or 0 when the property is not set.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;
};

// xcb allocates replies with malloc, so they have to go back through free rather than delete.
template <typename T> struct FreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// Property values have a length of their own and may hold terminators inside; the text ends at the
// first one.
std::string cut_at_zero(std::string s) {
    const auto z = s.find('\0');
    if (z != std::string::npos) {
        s.resize(z);
    }
    return s;
}

} // namespace

// The connection, the root window and the atoms shared by the queries. The atoms are valid only
// after set_up(), so methods that use them call usable() first or go through property(), which
// does.
struct X11DesktopWindows::Impl {
    xcb_connection_t* c = nullptr;
    // Decides who disconnects: true only for a connection this object opens itself.
    bool owned = false;
    // An own connection is opened at the first query (from whichever thread asks first), so
    // a program that never captures never opens it.
    bool connect_on_first_use = false;
    std::once_flag connect_once;
    // Doubles as the mark of a finished set-up: it stays XCB_WINDOW_NONE when the connection or
    // the screen is bad, and usable() then answers false.
    xcb_window_t root = XCB_WINDOW_NONE;

    // An atom whose lookup fails stays XCB_ATOM_NONE, and property() treats that name as
    // unreadable.
    xcb_atom_t net_active_window = XCB_ATOM_NONE;
    xcb_atom_t net_client_list = XCB_ATOM_NONE;
    xcb_atom_t net_wm_name = XCB_ATOM_NONE;
    xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
    xcb_atom_t utf8_string = XCB_ATOM_NONE;
    xcb_atom_t compound_text = XCB_ATOM_NONE;
    xcb_atom_t wm_state = XCB_ATOM_NONE;

    void set_up(int screen_number) {
        if (!c || xcb_connection_has_error(c)) {
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Screens can only be stepped through in order. A number beyond the last one leaves rem at
        // 0, and the test below ends the set-up.
        for (int i = 0; i < screen_number && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        if (!it.rem) {
            return;
        }
        root = it.data->root;

        struct Wanted {
            const char* name;
            xcb_atom_t* atom;
        };
        const Wanted wanted[] = {
            {"_NET_ACTIVE_WINDOW", &net_active_window},
            {"_NET_CLIENT_LIST", &net_client_list},
            {"_NET_WM_NAME", &net_wm_name},
            {"_NET_WM_PID", &net_wm_pid},
            {"UTF8_STRING", &utf8_string},
            {"COMPOUND_TEXT", &compound_text},
            {"WM_STATE", &wm_state},
        };
        // All requests go out before the first reply is awaited, so the atoms cost about one round
        // trip instead of one each.
        xcb_intern_atom_cookie_t cookies[std::size(wanted)];
        for (std::size_t i = 0; i < std::size(wanted); ++i) {
            const std::string name = wanted[i].name;
            // The 0 asks the server to create an unknown name, so the atom is valid even if no
            // window manager has used it yet.
            cookies[i] = xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str());
        }
        for (std::size_t i = 0; i < std::size(wanted); ++i) {
            Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
            if (r) {
                *wanted[i].atom = r->atom;
            }
        }
    }

    // Has to come before any use of c or root: in the own-connection mode this call fills them in.
    // call_once makes one attempt only, so a display that could not be reached is not tried again
    // by this object.
    bool usable() {
        if (connect_on_first_use) {
            std::call_once(connect_once, [this] {
                int screen = 0;
                c = xcb_connect(nullptr, &screen);
                set_up(screen);
            });
        }
        return c && root != XCB_WINDOW_NONE && !xcb_connection_has_error(c);
    }

    // The property's value; absent when the window does not exist. A property that is not
    // set comes back with type XCB_ATOM_NONE and no bytes.
    std::optional<Property> property(xcb_window_t w, xcb_atom_t name) {
        if (!usable() || w == XCB_WINDOW_NONE || name == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        // An error, such as a window that no longer exists, leaves the reply null. Its details are
        // not needed, but the error block still has to be freed.
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, MAX_PROPERTY_UNITS),
            &error));
        std::free(error);
        if (!r) {
            return std::nullopt;
        }
        Property p;
        p.type = r->type;
        p.format = r->format;
        // This length is in bytes whatever the format, while the limit in the request counts units
        // of 4 bytes: 1 << 18 units are 1048576 bytes.
        const int length = xcb_get_property_value_length(r.get());
        if (length > 0) {
            p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                           std::size_t(length));
        }
        return p;
    }

    // The 32-bit items of a property of format 32 and the given type.
    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
        std::vector<std::uint32_t> out;
        const auto p = property(w, name);
        // Clients can store anything under a name, so a value of another type or width is treated
        // as not set; callers see an empty list in either case.
        if (!p || p->type != type || p->format != 32) {
            return out;
        }
        // Eight bytes give two items. They are copied with memcpy because a string's bytes need
        // not be aligned for 32-bit reads.
        out.resize(p->bytes.size() / 4);
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::memcpy(&out[i], p->bytes.data() + 4 * i, 4);
        }
        return out;
    }

    // Also serves as the existence test: a null reply means there is no such window or no display.
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_window_t w) {
        if (!usable() || w == XCB_WINDOW_NONE) {
            return nullptr;
        }
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error));
        std::free(error);
        return r;
    }

    // Does not call usable(), so the caller must have done so.
    Reply<xcb_query_tree_reply_t> tree(xcb_window_t w) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), &error));
        std::free(error);
        return r;
    }

    // The window holding the input focus, walked up to the client window (the first one with
    // WM_STATE) or, without a window manager, to the child of the root.
    xcb_window_t focus_client() {
        // Focus may rest on nothing, on the pointer's root or on the root window itself; none of
        // these names a client.
        Reply<xcb_get_input_focus_reply_t> f(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!f || f->focus == XCB_WINDOW_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
            f->focus == root) {
            return XCB_WINDOW_NONE;
        }
        xcb_window_t w = f->focus;
        // A depth bound keeps a tree that changes under us from looping.
        for (int depth = 0; depth < 64; ++depth) {
            const auto state = property(w, wm_state);
            if (!state) {
                return XCB_WINDOW_NONE; // gone meanwhile
            }
            // The presence of WM_STATE is what counts, so its type is tested and its value is not
            // looked at.
            if (state->type != XCB_ATOM_NONE) {
                return w;
            }
            const auto t = tree(w);
            if (!t) {
                return XCB_WINDOW_NONE;
            }
            // No ancestor below the root carried WM_STATE, so the window directly under the root
            // stands for the client.
            if (t->parent == root || t->parent == XCB_WINDOW_NONE) {
                return w;
            }
            w = t->parent;
        }
        return XCB_WINDOW_NONE;
    }
};

X11DesktopWindows::X11DesktopWindows() : d_(std::make_unique<Impl>()) {
    d_->owned = true;
    d_->connect_on_first_use = true;
}

// Sets up at once and leaves connect_on_first_use false, so usable() only tests the borrowed
// connection and the destructor leaves it open.
X11DesktopWindows::X11DesktopWindows(xcb_connection_t* connection, int screen_number)
    : d_(std::make_unique<Impl>()) {
    d_->c = connection;
    d_->set_up(screen_number);
}

X11DesktopWindows::~X11DesktopWindows() {
    if (d_->owned && d_->c) {
        xcb_disconnect(d_->c);
    }
}

bool X11DesktopWindows::connected() const {
    return d_->usable();
}

WindowHandle X11DesktopWindows::foreground_window() {
    if (!d_->usable()) {
        return 0;
    }
    const auto active = d_->cardinals(d_->root, d_->net_active_window, XCB_ATOM_WINDOW);
    // The property can still name a window that has been closed; asking for its attributes rules
    // that out before the focus is tried instead.
    if (!active.empty() && active[0] != XCB_WINDOW_NONE && d_->attributes(active[0])) {
        return active[0];
    }
    return d_->focus_client();
}

std::optional<std::string> X11DesktopWindows::_raw_title(WindowHandle window) {
    const auto w = static_cast<xcb_window_t>(window);
    // X ids have 32 bits. A handle such as 0x100000001 would narrow to 1 and name another window,
    // so a changed value is refused.
    if (window != w) {
        return std::nullopt; // not an X window id
    }
    const auto net = d_->property(w, d_->net_wm_name);
    if (!net) {
        return std::nullopt;
    }
    // An unset, empty or wrongly typed _NET_WM_NAME falls through to the older WM_NAME.
    if (net->type == d_->utf8_string && net->format == 8 && !net->bytes.empty()) {
        return cut_at_zero(net->bytes);
    }
    const auto legacy = d_->property(w, XCB_ATOM_WM_NAME);
    // Tested again because the window may have gone since the first read.
    if (!legacy) {
        return std::nullopt;
    }
    // An unset WM_NAME has format 0 and ends here too: the window exists but has no title, hence
    // an empty string and not nullopt.
    if (legacy->format != 8) {
        return std::string();
    }
    if (legacy->type == d_->utf8_string) {
        return cut_at_zero(legacy->bytes);
    }
    if (legacy->type == XCB_ATOM_STRING) {
        return x11::latin1_to_utf8(cut_at_zero(legacy->bytes));
    }
    // Compound text without escape sequences is Latin-1; with them it switches to character
    // sets this reader does not decode, and a garbled title is worse than none.
    if (legacy->type == d_->compound_text && legacy->bytes.find('\x1b') == std::string::npos) {
        return x11::latin1_to_utf8(cut_at_zero(legacy->bytes));
    }
    return std::string();
}

std::string X11DesktopWindows::foreground_title() {
    return press_title(foreground_window());
}

std::string X11DesktopWindows::press_title(WindowHandle window) {
    if (window == 0) {
        return {};
    }
    return _raw_title(window).value_or(std::string());
}

std::string X11DesktopWindows::window_title(WindowHandle window) {
    // Ruled out first, so that a missing title below can be blamed on the window and not on the
    // display.
    if (!d_->usable()) {
        throw std::runtime_error("no X display");
    }
    const auto title = _raw_title(window);
    if (!title) {
        // Large enough for "0x", sixteen hexadecimal digits and the terminator, 19 characters in
        // all.
        char id[32];
        std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(window));
        throw std::runtime_error(std::string("X window ") + id + " does not exist");
    }
    return x11::trim_white(*title);
}

bool X11DesktopWindows::is_visible(WindowHandle window) {
    if (!d_->usable()) {
        return false;
    }
    const auto w = static_cast<xcb_window_t>(window);
    const auto a = d_->attributes(w);
    if (!a) {
        return false;
    }
    if (a->map_state == XCB_MAP_STATE_VIEWABLE) {
        return true;
    }
    // An iconified window is unmapped, so its map state cannot tell it from a hidden one. WM_STATE
    // is a property whose type is the atom of the same name, and its first item is the state.
    const auto state = d_->cardinals(w, d_->wm_state, d_->wm_state);
    return !state.empty() && state[0] == ICONIC_STATE;
}

bool X11DesktopWindows::activate(WindowHandle window) {
    const auto w = static_cast<xcb_window_t>(window);
    if (!d_->usable() || window != w || !d_->attributes(w)) {
        return false;
    }
    xcb_connection_t* c = d_->c;
    // Mapping comes first because the server refuses the input focus to a window that is not
    // viewable.
    xcb_map_window(c, w);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = w;
    ask.type = d_->net_active_window;
    ask.data.data32[0] = 2; // from a pager: window managers honour it without focus-stealing rules
    ask.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, which is how a window manager gets to see a
    // request about a window it manages.
    xcb_send_event(c, 0, d_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    // A round trip, so the requests have reached the server when this returns.
    Reply<xcb_get_input_focus_reply_t> done(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Says that the requests were sent, not that the window became active: the window manager may
    // decide otherwise.
    return true;
}

std::uint32_t X11DesktopWindows::process_id(WindowHandle window) {
    if (!d_->usable()) {
        return 0;
    }
    const auto pid =
        d_->cardinals(static_cast<xcb_window_t>(window), d_->net_wm_pid, XCB_ATOM_CARDINAL);
    // The id is what the client claims about itself; 0 also covers a window that has gone.
    return pid.empty() ? 0 : pid[0];
}

std::string X11DesktopWindows::process_image_name(WindowHandle window) {
    const std::uint32_t pid = process_id(window);
    if (pid == 0) {
        return {};
    }
    const std::string proc = "/proc/" + std::to_string(pid);
    char target[4096];
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, std::size_t(n));
        // A program replaced on disk while it runs reads "/usr/bin/firefox (deleted)".
        const std::string deleted = " (deleted)";
        // Takes off the ten characters of the suffix, which leaves "/usr/bin/firefox"; the size
        // test keeps a path made of the suffix alone from becoming empty.
        if (path.size() > deleted.size() && path.ends_with(deleted)) {
            path.resize(path.size() - deleted.size());
        }
        // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole string
        // is kept.
        return path.substr(path.find_last_of('/') + 1);
    }
    // Another user's process hides its executable but not its name.
    std::ifstream comm(proc + "/comm");
    std::string name;
    // If the process has ended the file does not open and the name stays empty.
    std::getline(comm, name);
    return name;
}

WindowList X11DesktopWindows::top_level_windows() {
    WindowList list;
    if (!d_->usable()) {
        return list;
    }
    const auto clients = d_->cardinals(d_->root, d_->net_client_list, XCB_ATOM_WINDOW);
    // An empty client list looks the same as a missing one, so both fall back to the root's
    // children.
    if (!clients.empty()) {
        list.windows.assign(clients.begin(), clients.end());
        return list;
    }
    const auto t = d_->tree(d_->root);
    if (!t) {
        list.error = "the root window's children cannot be read";
        return list;
    }
    const xcb_window_t* children = xcb_query_tree_children(t.get());
    // The server lists them bottom to top; report the topmost first.
    for (int i = xcb_query_tree_children_length(t.get()) - 1; i >= 0; --i) {
        list.windows.push_back(children[i]);
    }
    return list;
}

std::optional<WindowRect> X11DesktopWindows::window_rect(WindowHandle window) {
    const auto w = static_cast<xcb_window_t>(window);
    if (!d_->usable() || w == XCB_WINDOW_NONE || w != window) {
        return std::nullopt;
    }
    // Both requests are sent before either reply is read, which saves a round trip. The geometry's
    // own x and y are relative to the parent, often a window manager's frame, so only its size is
    // used and the origin comes from translating (0, 0).
    const auto geometry_cookie = xcb_get_geometry(d_->c, w);
    const auto translate_cookie = xcb_translate_coordinates(d_->c, w, d_->root, 0, 0);
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(d_->c, geometry_cookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(d_->c, translate_cookie, nullptr));
    if (!g || !t) {
        return std::nullopt;
    }
    WindowRect r;
    r.left = t->dst_x;
    r.top = t->dst_y;
    // Right and bottom lie one past the last pixel: an origin of (100, 50) and a size of 800 x 600
    // give 900 and 650.
    r.right = r.left + g->width;
    r.bottom = r.top + g->height;
    return r;
}

} // namespace tw::platform
