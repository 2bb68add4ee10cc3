#include "common/diagnostics.h"
#include "common/startup.h"
#include "platform/single_instance.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "storage/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstring>

namespace {

const QString PROGRAM = QStringLiteral("Tagwright");
constexpr std::chrono::seconds QUIT_WAIT(10);

// Exit statuses of --quit, for installers and scripts.
constexpr int QUIT_CLOSED = 0;
constexpr int QUIT_STILL_RUNNING = 1;
constexpr int QUIT_NOT_RUNNING = 2;

// tagwright --quit: closes the copy running in this session as its user would (the hotkey
// listener stopped, waiting audit rows written).
int quit_running_copy() {
    using tw::platform::QuitOutcome;
    switch (tw::platform::quit_running_copy(PROGRAM, tw::main_window_title(), QUIT_WAIT)) {
    case QuitOutcome::NOT_RUNNING:
        tw::diag::line("[App] --quit: Tagwright is not running");
        return QUIT_NOT_RUNNING;
    case QuitOutcome::CLOSED:
        tw::diag::line("[App] --quit: the running Tagwright closed");
        return QUIT_CLOSED;
    case QuitOutcome::STILL_RUNNING:
        break;
    }
    tw::diag::line(QStringLiteral("[App] --quit: Tagwright is still running after %1 s")
                       .arg(QUIT_WAIT.count()));
    return QUIT_STILL_RUNNING;
}

// tagwright --check-settings FILE: whether Tagwright can use FILE as its settings, judged as
// start-up judges its own settings file. 0 when it can, 1 (with the reason) when it cannot,
// for installers that copy a preset.
int check_settings(const QString& path) {
    const QString problem = tw::check_settings_file(path);
    if (problem.isEmpty()) {
        tw::diag::line(QStringLiteral("[Settings] %1 is valid").arg(path));
        return 0;
    }
    tw::diag::line(QStringLiteral("[Settings] %1 is not valid: %2").arg(path, problem));
    return 1;
}

// Beside the program while an installer replaces its files: the copy it closed is started again.
QString restart_marker() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("tagwright.restart"));
}

// tagwright --quit-for-upgrade: --quit for installers, which cannot read its status: 0 unless
// the running copy is still there (1), and when one was closed the marker that
// --start-after-upgrade looks for.
int quit_for_upgrade() {
    const int status = quit_running_copy();
    if (status == QUIT_CLOSED) {
        QFile marker(restart_marker());
        if (!marker.open(QIODevice::WriteOnly)) {
            tw::diag::line(QStringLiteral("[App] --quit-for-upgrade: no marker written: ") +
                           marker.errorString());
        }
    }
    return status == QUIT_STILL_RUNNING ? 1 : 0;
}

// tagwright --install-preset FILE: for the MSI, which has no other way to copy a file only when
// the target is missing: FILE is checked as --check-settings does (1 when it cannot be read)
// and copied as this program's settings file when it has none yet.
int install_preset(const QString& path) {
    if (check_settings(path) != 0) {
        return 1;
    }
    tw::set_app_dir(QCoreApplication::applicationDirPath());
    if (QFile::exists(tw::SETTINGS_FILE)) {
        tw::diag::line("[Settings] settings.json is there already: the preset is not copied");
        return 0;
    }
    if (!QFile::copy(path, tw::SETTINGS_FILE)) {
        tw::diag::line(QStringLiteral("[Settings] the preset could not be copied to ") +
                       tw::SETTINGS_FILE);
        return 1;
    }
    tw::diag::line("[Settings] the preset was copied to settings.json");
    return 0;
}

bool same_content(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.readAll() == second.readAll();
}

// A rename, or on another drive a copy that is complete before the original goes.
bool move_file(const QString& from, const QString& to) {
    if (QFile::rename(from, to)) {
        return true;
    }
    if (!QFile::copy(from, to)) {
        return false;
    }
    if (!same_content(from, to)) {
        QFile::remove(to);
        return false;
    }
    return QFile::remove(from);
}

// tagwright --move-data-from FOLDER: moves the settings, the audit log, its side files and the
// last label of an earlier install in FOLDER into this program's folder, for installers that
// upgrade an install kept elsewhere. The audit files are never merged: when this folder holds
// one of the same name with other rows, nothing at all is moved (status 1) and the line says
// which. Settings and a last label already here are the newer ones and stay; FOLDER's stay
// where they are.
int move_data_from(const QString& folder) {
    const QDir from(folder);
    const QDir to(QCoreApplication::applicationDirPath());
    if (!from.exists()) {
        tw::diag::line(QStringLiteral("[Move] %1 does not exist: nothing to move").arg(folder));
        return 0;
    }
    if (QDir(from.canonicalPath()) == QDir(to.canonicalPath())) {
        return 0;
    }
    const QStringList audit_files =
        from.entryList({QStringLiteral("audit_log.csv"), QStringLiteral("audit_log.pending*.csv"),
                        QStringLiteral("audit_log.merging")},
                       QDir::Files, QDir::Name);
    for (const QString& name : audit_files) {
        if (to.exists(name) && !same_content(from.filePath(name), to.filePath(name))) {
            tw::diag::line(QStringLiteral("[Move] %1 and %2 both hold %3 with different rows: "
                                          "nothing was moved. Merge the rows of one into the "
                                          "other, or move one away, then install again.")
                               .arg(QDir::toNativeSeparators(from.path()),
                                    QDir::toNativeSeparators(to.path()), name));
            return 1;
        }
    }
    int failures = 0;
    for (const QString& name : audit_files + QStringList{QStringLiteral("settings.json"),
                                                         QStringLiteral("last_label.png"),
                                                         QStringLiteral("tagwright.restart")}) {
        const QString source = from.filePath(name);
        const QString target = to.filePath(name);
        if (!QFile::exists(source)) {
            continue;
        }
        if (!QFile::exists(target)) {
            if (move_file(source, target)) {
                tw::diag::line(QStringLiteral("[Move] %1 moved here").arg(name));
            } else {
                tw::diag::line(QStringLiteral("[Move] %1 could not be moved").arg(name));
                ++failures;
            }
        } else if (audit_files.contains(name)) {
            // The same rows on both sides: the earlier copy is a duplicate of patients' details.
            QFile::remove(source);
        } else {
            tw::diag::line(QStringLiteral("[Move] %1 is here already: the earlier one stays in %2")
                               .arg(name, QDir::toNativeSeparators(from.path())));
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--quit") == 0) {
        QCoreApplication qapp(argc, argv);
        return quit_running_copy();
    }
    if (argc == 3 && std::strcmp(argv[1], "--check-settings") == 0) {
        QCoreApplication qapp(argc, argv);
        return check_settings(QCoreApplication::arguments().at(2));
    }
    if (argc == 3 && std::strcmp(argv[1], "--install-preset") == 0) {
        QCoreApplication qapp(argc, argv);
        return install_preset(QCoreApplication::arguments().at(2));
    }
    if (argc == 3 && std::strcmp(argv[1], "--move-data-from") == 0) {
        QCoreApplication qapp(argc, argv);
        return move_data_from(QCoreApplication::arguments().at(2));
    }
    if (argc == 2 && std::strcmp(argv[1], "--quit-for-upgrade") == 0) {
        QCoreApplication qapp(argc, argv);
        return quit_for_upgrade();
    }
    if (argc == 2 && std::strcmp(argv[1], "--start-after-upgrade") == 0) {
        // Starts as usual only when an installer closed a running copy for the upgrade.
        QCoreApplication probe(argc, argv);
        if (!QFile::remove(restart_marker())) {
            return 0;
        }
    }
    QApplication qapp(argc, argv);
    // One Tagwright per user session: a second start brings the running one to the front.
    const auto claim = tw::platform::claim_single_instance(PROGRAM, tw::main_window_title());
    if (!claim) {
        tw::diag::line(
            QStringLiteral("[App] Tagwright is already running: brought it to the front"));
        return 0;
    }
    auto program = tw::start_program(tw::make_app_platform());
    // --quit, Ctrl+C or SIGTERM end it as closing its window does.
    tw::platform::on_end_request(PROGRAM, [root = &program->root, asked = false]() mutable {
        if (!asked) {
            asked = true;
            tw::diag::line("[App] Asked to close");
            root->close();
        }
    });
    program->root.show();
    const int status = qapp.exec();
    // The App's own closing steps (a running print waited for, waiting audit rows kept) run
    // here, before the process may end without its libraries' unloading steps.
    program.reset();
    tw::diag::line("[App] Tagwright closed");
    return tw::platform::end_process(status);
}
