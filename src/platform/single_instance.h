#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace tw::platform {

// The claim of the one running copy of a program in the user's session, held while it lives.
class InstanceClaim {
public:
    virtual ~InstanceClaim() = default;
};

// Claims `program` for this user session. Absent when another copy already holds the claim:
// its main window, titled exactly `window_title`, has then been asked to come to the front.
// Windows: a named mutex in the session's own namespace. Elsewhere: a lock file in the user's
// runtime folder, one per display; on X11 the window is brought to the front through the
// window manager.
std::unique_ptr<InstanceClaim> claim_single_instance(const QString& program,
                                                     const QString& window_title);

// What came of asking a running copy to close.
enum class QuitOutcome {
    NOT_RUNNING,   // no copy held the claim
    CLOSED,        // the copy released its claim within the wait
    STILL_RUNNING, // the copy still held its claim when the wait was over
};

// Asks the copy of `program` that holds the claim in this user session to close as if its
// user had closed it, and waits up to `wait` for it to release the claim. Windows: a message
// registered for `program` posted to the main window titled exactly `window_title`, and after
// two seconds without an answer the window's own close message as well. Elsewhere: SIGTERM to
// the process that holds the lock file.
QuitOutcome quit_running_copy(const QString& program, const QString& window_title,
                              std::chrono::milliseconds wait);

// Calls `request` on the event loop's thread when another process asks this one to end: the
// message quit_running_copy posts (Windows), or SIGINT, SIGTERM and SIGHUP (elsewhere; Ctrl+C
// in a terminal). Needs a QCoreApplication; call once.
void on_end_request(const QString& program, std::function<void()> request);

// The end of main once the program has closed (its rows and settings written, its windows and
// workers gone): gives the status main returns. Windows: the process ends here with `status`,
// without the runtime libraries' unloading steps, and the call does not return. There the
// MinGW runtime's clean-up of thread keys at unloading can wait forever on a lock left held by
// a thread that ended earlier, and the process would stay after its window closed; nothing of
// the program's own is left to do at that point. Elsewhere: returns `status`.
int end_process(int status);

} // namespace tw::platform
