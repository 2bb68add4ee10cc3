#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace tw {

// Calls handed from a worker thread to the GUI thread. The worker never touches a Qt object
// of the GUI thread: what it hands over waits in a queue under a mutex, and it only posts a
// call to drain that queue. Lives on the GUI thread.
class HandOff : public QObject {
public:
    explicit HandOff(QObject* parent = nullptr) : QObject(parent) {}

    // From any thread: `call` runs on the GUI thread, after the calls posted before it.
    void post(std::function<void()> call);
    // On the GUI thread: runs the queued calls one at a time, in order (a call may run a nested
    // event loop, such as a message box, in which later ones are drained).
    void drain();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

} // namespace tw
