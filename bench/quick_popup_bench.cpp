// Opening the quick-label popup over the main window until it has been painted, then closing
// it: the popup's share of the time from a hotkey press to the popup on the screen.
#include "platform/platform.h"
#include "shell/quick_dob_popup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

class PaintSeen : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted = true;
        }
        return false;
    }
    bool painted = false;
};

void BM_OpenQuickPopup(benchmark::State& state) {
    QWidget root;
    root.resize(700, 560);
    root.show();
    QCoreApplication::processEvents();
    auto dialogs = tw::platform::make_real_platform().dialogs;
    for (auto _ : state) {
        tw::QuickDOBPopup popup(
            &root, QStringLiteral("Olivia Grace Sample"),
            QStringLiteral("Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980"),
            [](const QString&, const QString&, const QString&, int) {}, dialogs);
        popup.set_dob(QStringLiteral("12/03/1980"));
        PaintSeen seen;
        popup.win->installEventFilter(&seen);
        while (!seen.painted) {
            QCoreApplication::processEvents();
        }
        popup.win->removeEventFilter(&seen);
        state.PauseTiming();
        popup.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenQuickPopup)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
