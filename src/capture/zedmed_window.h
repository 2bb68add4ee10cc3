#pragma once

// Finds a patient form window of the program in front: a visible window of the foreground
// window's process (or, failing that, a descendant of the foreground window) whose title the
// title parser reads as a name.

#include "platform/platform.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace tw::capture {

// Window titles that are never the patient window, compared whole in lower case.
inline constexpr std::array<std::string_view, 16> _ZEDMED_SKIP_TITLES = {
    "adelaide",      "brisbane",  "canberra",
    "darwin",        "find",      "hobart",
    "management",    "melbourne", "message of the day",
    "notifications", "perth",     "print",
    "reception",     "sydney",    "zedmed",
    "zedmed office",
};

// A window, its title (trimmed) and the name the title gives.
struct WindowCandidate {
    QString title;
    platform::WindowHandle handle = 0;
    QString name;
};

// The first window, in the order of enumeration, whose title names a patient; absent when
// none does, when two of them name different patients, when the Win32 window functions are
// missing or there is no foreground window. The window `set_aside` is never a candidate.
// Writes "[Zedmed]" lines; windows that disagree are also told, as a sentence for the user,
// in `notices` when given.
std::optional<WindowCandidate> find_zedmed_patient_window(const platform::Platform& platform,
                                                          platform::WindowHandle foreground,
                                                          const QDate& today,
                                                          platform::WindowHandle set_aside = 0,
                                                          QStringList* notices = nullptr);

} // namespace tw::capture
