#pragma once

#include "common/startup.h"

namespace tw::fakes {

// Saves the capability flags while it lives and puts them back when it ends, so that a test
// that changes them leaves the next test the flags it found.
class SavedCapabilities {
public:
    SavedCapabilities()
        : imaging_(IMAGING_AVAILABLE), serial_(SERIAL_AVAILABLE), thermlink_(THERMLINK_AVAILABLE),
          thermlink_error_(THERMLINK_ERROR), f12_(F12_AVAILABLE) {}
    ~SavedCapabilities() {
        IMAGING_AVAILABLE = imaging_;
        SERIAL_AVAILABLE = serial_;
        THERMLINK_AVAILABLE = thermlink_;
        THERMLINK_ERROR = thermlink_error_;
        F12_AVAILABLE = f12_;
    }
    SavedCapabilities(const SavedCapabilities&) = delete;
    SavedCapabilities& operator=(const SavedCapabilities&) = delete;

private:
    bool imaging_;
    bool serial_;
    bool thermlink_;
    QString thermlink_error_;
    bool f12_;
};

} // namespace tw::fakes
