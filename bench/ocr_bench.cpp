// The OCR path for a 1280 x 800 window of patient details on a virtual display: grab the
// window's rectangle through the platform's screen capture, enlarge to 2200 pixels wide, read
// with Tesseract. "First" starts a new engine on every capture (what the first capture of a
// run costs); "Later" reuses one started engine. Needs an X display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/ocr_bench --benchmark_repetitions=5
#include "platform/ocr_screen.h"
#include "platform/patient_window.h"
#include "platform/platform.h"
#include "platform/tesseract_ocr.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

tw::platform::Platform& platform() {
    static tw::platform::Platform p = tw::platform::make_real_platform();
    return p;
}

tw::platform::WindowRect window_box;

// One capture: grab, enlarge, read. Fails the run when the name is not read.
void capture(benchmark::State& state, tw::platform::TesseractOcr& ocr) {
    const QImage shot = platform().screen->grab(window_box);
    const std::string text = ocr.recognise_text(tw::testing::enlarged_pixels(shot));
    if (!tw::testing::text_lines(text).contains(QStringLiteral("SAMPLE, Olivia Grace"))) {
        state.SkipWithError("the patient's name was not read");
    }
}

void BM_FirstCapture(benchmark::State& state) {
    for (auto _ : state) {
        tw::platform::TesseractOcr ocr;
        capture(state, ocr);
    }
}
BENCHMARK(BM_FirstCapture)->Unit(benchmark::kMillisecond)->Iterations(3);

// Started before the timed captures, ended before the program (Tesseract's own caches go
// with its static objects at exit).
std::unique_ptr<tw::platform::TesseractOcr> started_engine;

void BM_LaterCapture(benchmark::State& state) {
    if (!started_engine) {
        started_engine = std::make_unique<tw::platform::TesseractOcr>();
        capture(state, *started_engine);
    }
    for (auto _ : state) {
        capture(state, *started_engine);
    }
}
BENCHMARK(BM_LaterCapture)->Unit(benchmark::kMillisecond)->Iterations(5);

// The steps of a later capture on their own.
void BM_GrabAndEnlarge(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tw::testing::enlarged_pixels(platform().screen->grab(window_box)).bgra.data());
    }
}
BENCHMARK(BM_GrabAndEnlarge)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto window = tw::testing::show_patient_window(QSize(1280, 800), 10, 0, 0);
    if (!tw::testing::wait_until_drawn(*window)) {
        std::fprintf(stderr, "the window was not shown: run on an X display (xvfb-run)\n");
        return 1;
    }
    const QRect g = window->geometry();
    window_box = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    started_engine.reset();
    return 0;
}
