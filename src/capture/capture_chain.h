#pragma once

// The capture chain: works out the patient in front of the user from every capture source in
// a fixed order. Widget-free; runs on the GUI thread (the sources it asks are not
// thread-safe). The popup that ends a capture is the caller's.

#include "platform/platform.h"

#include <QString>

#include <optional>

namespace tw::capture {

// What one capture found: the title and window the popup shows and the later steps read
// (replaced by a patient form window when one supplied the name), and the patient's name
// and date of birth, each a non-empty text or absent.
struct CaptureResult {
    QString title;
    platform::WindowHandle handle = 0;
    std::optional<QString> name;
    std::optional<QString> dob;
};

// Runs the sources in order for a hotkey press over the window `handle` titled `title`
// (handle 0 when the listener had no window). Every source's failure is reported with its
// own diagnostic line and the chain goes on; only a failure of the title parse escapes.
CaptureResult run_capture_chain(const platform::Platform& platform, const QString& title,
                                platform::WindowHandle handle);

} // namespace tw::capture
