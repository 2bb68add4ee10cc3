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

// True while a process of this session has the named mutex `name` (made by Win32SessionMutex).
bool session_mutex_held(const std::wstring& name);

// The window message, registered for `name`, that asks the program holding that name to end.
unsigned end_request_message(const std::wstring& name);

// Posts `message` (with `wparam` 0 and `lparam` 0) to the top-level window titled exactly
// `title`; false when there is no such window or the post failed.
bool post_to_window(const std::wstring& title, unsigned message);

// Posts WM_CLOSE, what the window's close button sends, to the top-level window titled exactly
// `title`; false when there is no such window or the post failed.
bool post_close_to_window(const std::wstring& title);

// Ends this process at once with `status`, after flushing the C streams; the libraries'
// unloading steps do not run.
[[noreturn]] void terminate_this_process(int status);

// The message number of the MSG that `native_message` points at.
unsigned message_of(const void* native_message);

} // namespace tw::platform
