#pragma once

#include "platform/interfaces.h"

namespace tw::platform {

// The names and values of a window's UI Automation descendants, through the COM client
// (CUIAutomation). COM is initialised on the calling thread for each walk, in a
// single-threaded apartment unless the thread already has one.
class Win32UiAutomation : public UiAutomation {
public:
    AutomationTexts element_texts(WindowHandle window) override;
};

} // namespace tw::platform
