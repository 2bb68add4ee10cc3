#pragma once

#include "platform/interfaces.h"

#include <chrono>

namespace tw::platform {

// The names and values of a window's UI Automation descendants, through the COM client
// (CUIAutomation). COM is initialised on the calling thread for each walk, in a
// single-threaded apartment unless the thread already has one.
// The walk as a whole, the search for the elements included, stops when `per_walk` has
// passed, like the walk over child windows: the texts read so far stand, and `error` says
// where it stopped. Each call into the other program is given only the time left (where the
// system has IUIAutomation2). Elements off the screen are left out; each text comes with its
// element's bounding rectangle.
class Win32UiAutomation : public UiAutomation {
public:
    static constexpr std::chrono::milliseconds PER_WALK{2000};
    explicit Win32UiAutomation(std::chrono::milliseconds per_walk = PER_WALK)
        : per_walk_(per_walk) {}

    AutomationTexts element_texts(WindowHandle window) override;

private:
    std::chrono::milliseconds per_walk_;
};

} // namespace tw::platform
