#pragma once

#include <QString>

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

} // namespace tw::platform
