/*
 * Implements the fakes that need more than a recorded call, and FakePlatform, which bundles them
 * all. A test sets up windows, registry values and failures first, and the code under test then
 * reads them through the platform interfaces. FakeDesktop keeps one flat list of windows and
 * derives top-level and descendant lists from the parent handles. FakeHotkeys and its listener
 * share the slot that holds the key, guarded by a mutex, and run callbacks on a separate thread
 * that is joined before the call returns.
 */
#include "fakes/fake_platform.h"

#include <QWidget>

#include <algorithm>
#include <thread>

namespace tw::fakes {

bool FakeDialogs::is_visible(const QWidget* parent) {
    return parent != nullptr && parent->isVisible();
}

platform::RegistryValue FakeRegistry::read_current_user(const std::string& key_path,
                                                        const std::string& value_name) {
    const std::lock_guard lock(mutex);
    // Logged ahead of the lookup, so keys without the value are recorded too.
    keys_read.push_back(key_path);
    const auto it = values.find({key_path, value_name});
    return it == values.end() ? platform::RegistryValue{} : it->second;
}

void FakeRegistry::set_text(const std::string& key_path, const std::string& value_name,
                            const std::string& text) {
    const std::lock_guard lock(mutex);
    platform::RegistryValue v;
    v.kind = platform::RegistryValue::Kind::Text;
    v.text = text;
    values[{key_path, value_name}] = v;
}

void FakeRegistry::set_other(const std::string& key_path, const std::string& value_name,
                             bool empty_or_zero) {
    const std::lock_guard lock(mutex);
    platform::RegistryValue v;
    v.kind = platform::RegistryValue::Kind::Other;
    v.empty_or_zero = empty_or_zero;
    v.type_name = "REG_DWORD";
    values[{key_path, value_name}] = v;
}

namespace {

// The pointer leads into the windows vector, so it must not be kept across an add(), which may
// move the elements.
const FakeWindow* find_window(const FakeDesktop& d, platform::WindowHandle h) {
    for (const auto& [handle, w] : d.windows) {
        if (handle == h) {
            return &w;
        }
    }
    return nullptr;
}

// Climbs from h towards the top, so grandchildren count and a window is not its own descendant.
// The parent links must not form a loop, or the climb may not end.
bool is_descendant(const FakeDesktop& d, platform::WindowHandle h, platform::WindowHandle of) {
    const FakeWindow* w = find_window(d, h);
    while (w && w->parent != 0) {
        if (w->parent == of) {
            return true;
        }
        w = find_window(d, w->parent);
    }
    return false;
}

} // namespace

platform::WindowHandle FakeDesktop::add(FakeWindow window) {
    // The count gives the handle, 0x100 for the first window and 0x101 for the second, so handles
    // stay unique only while nothing is removed from windows. None is 0, which stands for no
    // window or no parent.
    const platform::WindowHandle h = 0x100 + windows.size();
    windows.emplace_back(h, std::move(window));
    return h;
}

void FakeDesktop::set_foreground(platform::WindowHandle window) {
    foreground = window;
    const FakeWindow* w = find_window(*this, window);
    // A copy taken now: changing the window's title afterwards does not alter foreground_title().
    foreground_window_title = w ? w->title : std::string();
}

std::string FakeDesktop::window_title(platform::WindowHandle window) {
    const FakeWindow* w = find_window(*this, window);
    if (!w) {
        return {};
    }
    if (w->title_fails) {
        throw std::runtime_error("invalid window handle");
    }
    return w->title;
}

bool FakeDesktop::is_visible(platform::WindowHandle window) {
    const FakeWindow* w = find_window(*this, window);
    return w && w->visible;
}

std::uint32_t FakeDesktop::process_id(platform::WindowHandle window) {
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    const FakeWindow* w = find_window(*this, window);
    return w ? w->pid : 0;
}

std::string FakeDesktop::process_image_name(platform::WindowHandle window) {
    const FakeWindow* w = find_window(*this, window);
    return w ? w->image_name : std::string();
}

platform::WindowList FakeDesktop::top_level_windows() {
    platform::WindowList out;
    for (const auto& [h, w] : windows) {
        if (w.parent == 0) {
            out.windows.push_back(h);
        }
    }
    // The error travels with the full list rather than in place of it.
    out.error = top_level_error;
    return out;
}

platform::WindowList FakeDesktop::descendants(platform::WindowHandle window) {
    platform::WindowList out;
    for (const auto& [h, w] : windows) {
        if (is_descendant(*this, h, window)) {
            out.windows.push_back(h);
        }
    }
    out.error = descendants_error;
    return out;
}

platform::TextWalk FakeDesktop::child_texts(platform::WindowHandle window) {
    texts_asked.push_back(window);
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    // An entry in texts wins even when it is empty; the tree is consulted only without one.
    const auto it = texts.find(window);
    if (it != texts.end()) {
        return it->second;
    }
    platform::TextWalk walk;
    if (texts_from_tree) {
        for (const platform::WindowHandle h : descendants(window).windows) {
            const FakeWindow* w = find_window(*this, h);
            const QString text = QString::fromStdString(w->title).trimmed();
            if (!text.isEmpty() && w->visible) {
                // Text and rectangle are added as a pair so that equal indices belong to the same
                // window.
                walk.texts.push_back(text.toStdString());
                walk.rects.push_back(w->rect);
            }
        }
    }
    return walk;
}

std::optional<platform::WindowRect> FakeDesktop::window_rect(platform::WindowHandle window) {
    const FakeWindow* w = find_window(*this, window);
    return w ? w->rect : std::nullopt;
}

struct FakeHotkeys::Slot {
    platform::HotkeyEvents events;
};

namespace {

class FakeListener : public platform::HotkeyListener {
public:
    FakeListener(FakeHotkeys& owner, std::shared_ptr<FakeHotkeys::Slot> slot)
        : owner_(owner), slot_(std::move(slot)) {}
    ~FakeListener() override { stop(); }
    void stop() override {
        std::lock_guard lock(owner_.mutex);
        // A refused or already stopped listener has no slot, so a stop() followed by the
        // destructor lowers active once.
        if (slot_ && owner_.current == slot_) {
            owner_.current.reset();
            --owner_.active;
        }
        slot_.reset();
    }

private:
    FakeHotkeys& owner_;
    std::shared_ptr<FakeHotkeys::Slot> slot_;
};

} // namespace

std::unique_ptr<platform::HotkeyListener> FakeHotkeys::start(unsigned modifiers, unsigned key,
                                                             platform::HotkeyEvents events) {
    auto slot = std::make_shared<Slot>();
    slot->events = std::move(events);
    bool ok = false;
    {
        std::lock_guard lock(mutex);
        // A second start fails while another listener holds the key, even without
        // refuse_registration.
        ok = !refuse_registration && !current;
        if (ok) {
            registrations.push_back({modifiers, key});
            current = slot;
            ++active;
        }
    }
    // Registration is reported from a thread of its own, as the real listener does.
    std::thread([&] {
        // The reason comes before registered(false), and the join means both calls are over before
        // start() returns.
        if (!ok && !refusal.empty() && slot->events.refused_why) {
            slot->events.refused_why(refusal);
        }
        if (slot->events.registered) {
            slot->events.registered(ok);
        }
    }).join();
    return std::make_unique<FakeListener>(*this, ok ? slot : nullptr);
}

bool FakeHotkeys::press(const std::string& title, platform::WindowHandle window) {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(mutex);
        // The copy keeps the events alive if the callback stops its listener, and the lock is
        // released before the callback so that stop() can take it.
        slot = current;
    }
    if (!slot) {
        return false;
    }
    std::thread([&] {
        try {
            slot->events.pressed(title, window);
        } catch (...) {
            // An exception leaving a thread function would end the process, so it is counted here.
            std::lock_guard lock(mutex);
            ++escaped;
        }
    }).join();
    return true;
}

FakePlatform::FakePlatform()
    : registry(std::make_shared<FakeRegistry>()), clock(std::make_shared<FakeClock>()),
      shell(std::make_shared<FakeShell>()), dialogs(std::make_shared<FakeDialogs>()),
      serial_ports(std::make_shared<FakeSerialPorts>()), desktop(std::make_shared<FakeDesktop>()),
      automation(std::make_shared<FakeAutomation>()), hotkeys(std::make_shared<FakeHotkeys>()),
      screen(std::make_shared<FakeScreen>()), windows_ocr(std::make_shared<FakeLineOcr>()),
      tesseract(std::make_shared<FakeTextOcr>()), login_start(std::make_shared<FakeLoginStart>()) {}

// The fakes are passed by position, so their order must follow platform::Platform.
platform::Platform FakePlatform::platform() const {
    return {registry,   clock,   shell,  dialogs,     serial_ports, desktop,
            automation, hotkeys, screen, windows_ocr, tesseract,    login_start};
}

} // namespace tw::fakes
