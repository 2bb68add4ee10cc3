#pragma once

#include "platform/interfaces.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tw::fakes {

// Wraps a real Hotkeys seam and remembers when its listener has finished registering the key,
// so that a test sends its key press only once the key is held (a press before the grab is
// lost, as it would be on any desktop).
class RegistrationWatch : public platform::Hotkeys {
public:
    explicit RegistrationWatch(std::shared_ptr<platform::Hotkeys> inner)
        : inner_(std::move(inner)) {}

    bool available() override { return inner_->available(); }

    std::unique_ptr<platform::HotkeyListener> start(unsigned modifiers, unsigned key,
                                                    platform::HotkeyEvents events) override {
        {
            std::lock_guard lock(mutex_);
            outcome_.reset();
        }
        auto registered = std::move(events.registered);
        events.registered = [this, registered = std::move(registered)](bool ok) {
            if (registered) {
                registered(ok);
            }
            std::lock_guard lock(mutex_);
            outcome_ = ok;
            changed_.notify_all();
        };
        return inner_->start(modifiers, key, std::move(events));
    }

    // Whether the last listener registered its key; absent when it has not said within
    // `timeout`.
    std::optional<bool> wait_registered(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return outcome_.has_value(); });
        return outcome_;
    }

private:
    std::shared_ptr<platform::Hotkeys> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> outcome_;
};

} // namespace tw::fakes
