// From a hotkey press to the quick-label popup painted on the screen, when the window title
// names the patient: the listener's hand-over, the queued capture on the GUI thread, the chain
// and the popup. Two ways in, 20 presses each, reported as median and worst:
//   BM_PressToPopup_FakeListener: the fake listener's press (any Qt platform; run it with
//     QT_QPA_PLATFORM=offscreen), real widgets;
//   BM_PressToPopup_XTest: a real Ctrl+F12 typed through XTEST over an X window, with the X11
//     key grab and desktop seams (Qt's xcb platform, e.g. under xvfb-run).
#include "common/startup.h"
#include "fakes/fake_platform.h"
#include "fakes/registration_watch.h"
#include "fakes/temp_app_dir.h"
#include "platform/x11/x11_test_client.h"
#include "popup_painted.h"
#include "shell/app.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/keysym.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using tw::bench::PopupPainted;

using namespace std::chrono_literals;

const std::string BP_TITLE = "Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980";
constexpr int PRESSES = 20;

// The time from `press` until a popup has been painted; the popup is closed afterwards.
double press_to_popup_seconds(const std::function<void()>& press) {
    PopupPainted painted;
    qApp->installEventFilter(&painted);
    QElapsedTimer clock;
    clock.start();
    press();
    while (!painted.popup && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    qApp->removeEventFilter(&painted);
    if (painted.popup) {
        painted.popup->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return painted.popup ? seconds : -1.0;
}

void report(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    state.counters["median_ms"] = median * 1000.0;
    state.counters["worst_ms"] = samples.back() * 1000.0;
}

void show_and_wait(QWidget& root) {
    root.show();
    QElapsedTimer clock;
    clock.start();
    while (!root.windowHandle()->isExposed() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void BM_PressToPopup_FakeListener(benchmark::State& state) {
    tw::fakes::TempAppDir dir;
    tw::fakes::FakePlatform fake;
    const auto front = fake.desktop->add(tw::fakes::FakeWindow{BP_TITLE, true, 42, 0, {}, false});
    tw::F12_AVAILABLE = true;
    tw::MainWindow root;
    tw::App app(&root, fake.platform());
    show_and_wait(root);
    std::vector<double> samples;
    for (auto _ : state) {
        const double s = press_to_popup_seconds([&] { fake.hotkeys->press(BP_TITLE, front); });
        if (s < 0) {
            state.SkipWithError("no popup within 5 s");
            break;
        }
        state.SetIterationTime(s);
        samples.push_back(s);
    }
    report(state, samples);
    app.close_requested();
}

void BM_PressToPopup_XTest(benchmark::State& state) {
    tw::fakes::TempAppDir dir;
    tw::platform::Platform platform = tw::platform::make_real_platform();
    auto watch = std::make_shared<tw::fakes::RegistrationWatch>(platform.hotkeys);
    platform.hotkeys = watch;
    platform.dialogs = std::make_shared<tw::fakes::FakeDialogs>();
    tw::F12_AVAILABLE = platform.hotkeys->available();
    tw::MainWindow root;
    tw::App app(&root, platform);
    show_and_wait(root);
    if (watch->wait_registered(5s) != std::optional<bool>(true)) {
        state.SkipWithError("Ctrl+F12 could not be grabbed");
        return;
    }
    tw::fakes::XTestClient x;
    const xcb_window_t bp = x.window(BP_TITLE, 0, 40, 40, 640, 400);
    std::vector<double> samples;
    for (auto _ : state) {
        x.focus(bp); // the popup of the last press may have taken it
        const double s = press_to_popup_seconds([&] { x.chord({XK_Control_L, XK_F12}); });
        if (s < 0) {
            state.SkipWithError("no popup within 5 s");
            break;
        }
        state.SetIterationTime(s);
        samples.push_back(s);
    }
    report(state, samples);
    app.close_requested();
}

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    tw::IMAGING_AVAILABLE = tw::SERIAL_AVAILABLE = tw::THERMLINK_AVAILABLE = true;
    benchmark::RegisterBenchmark("BM_PressToPopup_FakeListener", BM_PressToPopup_FakeListener)
        ->Iterations(PRESSES)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        benchmark::RegisterBenchmark("BM_PressToPopup_XTest", BM_PressToPopup_XTest)
            ->Iterations(PRESSES)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
