#pragma once

#include "shell/app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tw::testing_support {

// Runs the event loop until `done` holds or `limit_ms` have passed; gives how long it took.
template <typename Done> qint64 run_events_until(Done done, int limit_ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit_ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return timer.elapsed();
}

// Lets the print job that runs beside the GUI end, as the event loop would: its progress,
// outcome and the popups waiting for it are handled on the way.
inline void finish_print(App& app) {
    run_events_until([&] { return !app.printing(); });
}

} // namespace tw::testing_support

namespace tw::testing_support {

// finish_print() for every App of the program, found through their windows: for helpers that
// drive a window as a user would and do not know the App behind it.
inline void finish_prints() {
    run_events_until([] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (const PrintController* job : top->findChildren<PrintController*>()) {
                if (job->busy()) {
                    return false;
                }
            }
        }
        return true;
    });
}

} // namespace tw::testing_support
