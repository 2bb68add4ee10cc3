// tagwright-set-port: sets "com_port" in the settings.json of a Tagwright folder, written
// the way Tagwright writes it, keeping every other member. Used by scripts/run.sh to point
// Tagwright at the printer simulator, and back to automatic choice when a printer is attached.
//
//   tagwright-set-port <folder> <port>                 set com_port to <port>
//   tagwright-set-port <folder> <port> --if-prefix P   only when com_port begins with P

#include "common/startup.h"
#include "storage/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && !(args.size() == 5 && args[3] == QLatin1String("--if-prefix"))) {
        std::fprintf(stderr, "usage: tagwright-set-port <folder> <port> [--if-prefix P]\n");
        return 2;
    }
    tw::set_app_dir(args[1]);
    // A file Tagwright cannot use is left for Tagwright to set aside, never replaced here.
    if (QFile::exists(tw::SETTINGS_FILE)) {
        const QString problem = tw::check_settings_file(tw::SETTINGS_FILE);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s; left unchanged\n", qPrintable(tw::SETTINGS_FILE),
                         qPrintable(problem));
            return 1;
        }
    }
    tw::Settings settings = tw::load_settings(tw::platform::LocalTime{}).record;
    const QString current = tw::setting_text(settings, "com_port", QStringLiteral("Auto"));
    if (args.size() == 5 && !current.startsWith(args[4])) {
        return 0;
    }
    if (current == args[2]) {
        return 0;
    }
    settings["com_port"] = args[2].toStdString();
    tw::save_settings(settings);
    std::printf("com_port in %s: %s\n", qPrintable(tw::SETTINGS_FILE), qPrintable(args[2]));
    return 0;
}
