/*
 * Collects the windows whose titles give a patient name and returns the first if they agree. The
 * search runs in two passes: top-level windows that share the foreground window's process id, then
 * the foreground window's descendants if the first pass gave no candidate. Both passes hand their
 * windows to consider(), which appends to one shared list, so the check for conflicting names
 * comes after the search and works the same for either pass.
 */
#include "capture/zedmed_window.h"

#include "capture/title_parser.h"
#include "common/diagnostics.h"
#include "common/startup.h"

#include <QLatin1String>

#include <algorithm>
#include <exception>
#include <vector>

namespace tw::capture {

namespace {

// The whole title must match, so "Print" is skipped but "Print, Anna" goes on to the parser. The
// caller trims first, since a stray blank would defeat the comparison.
bool is_skip_title(const QString& title) {
    const QString lower = title.toLower();
    return std::any_of(_ZEDMED_SKIP_TITLES.begin(), _ZEDMED_SKIP_TITLES.end(),
                       [&](std::string_view skip) {
                           return lower == QLatin1String(skip.data(), qsizetype(skip.size()));
                       });
}

// Appends the window when its title names a patient. Any failure while asking about the
// window skips it.
void consider(platform::DesktopWindows& desktop, platform::WindowHandle window, const QDate& today,
              std::vector<WindowCandidate>& candidates) {
    try {
        if (!desktop.is_visible(window)) {
            return;
        }
        const QString title = QString::fromStdString(desktop.window_title(window)).trimmed();
        if (title.isEmpty() || is_skip_title(title)) {
            return;
        }
        // A title without a comma goes on only if DOB_PATTERN matches; "Smith, Anna" passes on its
        // comma alone, and the parser still decides whether it gives a name.
        if (!title.contains(QLatin1Char(',')) && !DOB_PATTERN.match(title).hasMatch()) {
            return;
        }
        if (std::optional<QString> name = parse_window_title(title, today).name) {
            candidates.push_back({title, window, std::move(*name)});
        }
    } catch (const std::exception&) {
        // This window cannot be asked; the search goes on without it.
    }
}

} // namespace

std::optional<WindowCandidate> find_zedmed_patient_window(const platform::Platform& platform,
                                                          platform::WindowHandle foreground,
                                                          const QDate& today,
                                                          platform::WindowHandle set_aside,
                                                          QStringList* notices) {
    if (!F12_AVAILABLE || foreground == 0 || !platform.desktop) {
        return std::nullopt;
    }
    platform::DesktopWindows& desktop = *platform.desktop;
    const std::uint32_t pid = desktop.process_id(foreground);
    // Zero is taken as no process. Going on with it would let windows whose lookup also gives 0
    // pass as the same process.
    if (pid == 0) {
        return std::nullopt;
    }

    std::vector<WindowCandidate> candidates;
    const platform::WindowList top = desktop.top_level_windows();
    for (const platform::WindowHandle window : top.windows) {
        // Stays false when the lookup throws, so that window is passed over and the loop goes on.
        bool same_process = false;
        try {
            same_process = desktop.process_id(window) == pid;
        } catch (const std::exception&) {
        }
        if (same_process && window != set_aside) {
            consider(desktop, window, today, candidates);
        }
    }
    if (!top.error.empty()) {
        diag::line("[Zedmed] EnumWindows error: " + top.error);
    }

    if (candidates.empty()) {
        const platform::WindowList below = desktop.descendants(foreground);
        for (const platform::WindowHandle window : below.windows) {
            // No process check here: being below the foreground window is enough.
            if (window != set_aside) {
                consider(desktop, window, today, candidates);
            }
        }
        if (!below.error.empty()) {
            diag::line("[Zedmed] EnumChildWindows error: " + below.error);
        }
    }

    if (candidates.empty()) {
        diag::line("[Zedmed] No patient window found in Zedmed process");
        return std::nullopt;
    }
    // Windows that name different patients leave the choice to the user.
    for (const WindowCandidate& other : candidates) {
        // Comparing with the first is enough, as all must equal it. "Smith" and "SMITH" agree, and
        // the first one's spelling is returned.
        if (other.name.compare(candidates.front().name, Qt::CaseInsensitive) != 0) {
            diag::line(QStringLiteral("[Zedmed] Patient windows name different patients: ") +
                       diag::quoted(candidates.front().title) + QStringLiteral(" and ") +
                       diag::quoted(other.title) + QStringLiteral("; none taken"));
            if (notices) {
                // The two-argument arg() fills both places in one pass, so a "%2" inside the first
                // name is not replaced.
                notices->append(QStringLiteral("Windows of the program in front show different "
                                               "patients (%1, %2): neither was used.")
                                    .arg(candidates.front().name, other.name));
            }
            return std::nullopt;
        }
    }
    diag::line(QStringLiteral("[Zedmed] Patient window found: ") +
               diag::quoted(candidates.front().title));
    return candidates.front();
}

} // namespace tw::capture
