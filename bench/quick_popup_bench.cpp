// Opening the quick-label popup over the main window until it has been painted, then closing
// it: the popup's share of the time from a hotkey press to the popup on the screen. And one
// keystroke in the popup until the label preview beside the fields has been painted again.
#include "common/startup.h"
#include "platform/platform.h"
#include "shell/label_preview.h"
#include "shell/quick_dob_popup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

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

// The preview as the program gives it: default settings, the system clock.
tw::PreviewRenderer preview_renderer() {
    auto clock = tw::platform::make_real_platform().clock;
    return [clock](const QString& name, const QString& dob, const QString& notes) {
        static const tw::Settings settings = tw::Settings::object();
        return tw::preview_request_label({name, dob, QStringLiteral("hotkey"), notes}, settings,
                                         *clock);
    };
}

tw::QuickDOBPopup* open_popup(QWidget* root, bool with_preview) {
    auto* popup = new tw::QuickDOBPopup(
        root, QStringLiteral("Olivia Grace Sample"),
        QStringLiteral("Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980"),
        tw::platform::make_real_platform().dialogs);
    if (with_preview) {
        popup->show_preview(preview_renderer());
    }
    popup->set_dob(QStringLiteral("12/03/1980"));
    return popup;
}

// The widget the preview draws the label in, painted after the rest of the popup.
QWidget* canvas(const tw::QuickDOBPopup* popup) {
    return popup->findChild<QWidget*>(QStringLiteral("preview_canvas"));
}

// Runs events until `widget` has been painted.
void until_painted(QWidget* widget, PaintSeen& seen) {
    seen.painted = false;
    widget->installEventFilter(&seen);
    while (!seen.painted) {
        QCoreApplication::processEvents();
    }
    widget->removeEventFilter(&seen);
}

void BM_OpenQuickPopup(benchmark::State& state) {
    const bool with_preview = state.range(0) != 0;
    QWidget root;
    root.resize(1000, 560);
    root.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        tw::QuickDOBPopup* popup = open_popup(&root, with_preview);
        PaintSeen seen;
        until_painted(with_preview ? canvas(popup) : popup, seen);
        state.PauseTiming();
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenQuickPopup)
    ->ArgName("preview")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// One keystroke: the name gains or loses a letter, the label is rendered, scaled and painted.
void BM_PreviewKeystroke(benchmark::State& state) {
    QWidget root;
    root.resize(1000, 560);
    root.show();
    QCoreApplication::processEvents();
    tw::QuickDOBPopup* popup = open_popup(&root, true);
    PaintSeen seen;
    until_painted(canvas(popup), seen);
    const QString names[] = {QStringLiteral("Olivia Grace Sampl"),
                             QStringLiteral("Olivia Grace Sample")};
    auto* name = popup->findChild<QLineEdit*>(QStringLiteral("quick_name"));
    int i = 0;
    for (auto _ : state) {
        name->setText(names[i++ % 2]);
        until_painted(canvas(popup), seen);
    }
    popup->close();
}
BENCHMARK(BM_PreviewKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir app_dir;
    tw::set_app_dir(app_dir.path());
    tw::settle_capabilities();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
