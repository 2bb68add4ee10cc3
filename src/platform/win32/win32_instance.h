#pragma once

#include <string>

namespace tw::platform {

// A named mutex in the namespace of the user's own session ("Local\"), held for as long as
// this object lives. The first holder of a name in a session is told so; every later one, while
// the first still holds it, is not.
class Win32SessionMutex {
public:
    explicit Win32SessionMutex(const std::wstring& name);
    ~Win32SessionMutex();
    Win32SessionMutex(const Win32SessionMutex&) = delete;
    Win32SessionMutex& operator=(const Win32SessionMutex&) = delete;

    // False when another holder had the name already. A mutex that cannot be made at all
    // counts as first: it must never keep the program from starting.
    bool first() const { return first_; }

private:
    void* handle_ = nullptr;
    bool first_ = true;
};

// Restores the top-level window titled exactly `title` when it is minimised and brings it to
// the front; false when there is no such window.
bool bring_window_to_front(const std::wstring& title);

} // namespace tw::platform
