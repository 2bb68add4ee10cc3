/*
 * Keeps posted calls in a locked queue and runs them from the event loop; the lock is released
 * before each call, so a call may itself post another without deadlock.
 */
#include "shell/hand_off.h"

#include <QMetaObject>

namespace tw {

void HandOff::post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, &HandOff::drain, Qt::QueuedConnection);
}

void HandOff::drain() {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) {
                return;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
    }
}

} // namespace tw
