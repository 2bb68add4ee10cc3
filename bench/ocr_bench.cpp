// The OCR capture of a 1280 x 800 window of patient details that fills a virtual display of
// that size: grab the screen through the real platform, enlarge to 2200 pixels wide, read with
// Tesseract and parse (capture_zedmed_via_ocr). "First" starts a new engine for every capture
// (what the first capture of a run costs); "Later" reuses one started engine. Run with
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/ocr_bench --benchmark_repetitions=5
#include "capture/ocr_capture.h"
#include "common/diagnostics.h"
#include "fakes/patient_window.h"
#include "platform/platform.h"
#include "platform/tesseract_ocr.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// The real platform without Windows OCR; no window handle, so the whole screen is captured.
std::unique_ptr<tw::platform::Platform> real_platform;

void capture(benchmark::State& state, const std::shared_ptr<tw::platform::TesseractOcr>& ocr) {
    tw::platform::Platform p = *real_platform;
    p.tesseract = ocr;
    const tw::capture::OcrPatient patient =
        tw::capture::capture_zedmed_via_ocr(p, 0, QDate(2026, 12, 15));
    if (patient.name != QStringLiteral("Olivia Grace Sample") ||
        patient.dob != QStringLiteral("12/03/1980")) {
        state.SkipWithError("the patient was not read");
    }
}

void BM_FirstCapture(benchmark::State& state) {
    for (auto _ : state) {
        capture(state, std::make_shared<tw::platform::TesseractOcr>());
    }
}
BENCHMARK(BM_FirstCapture)->Unit(benchmark::kMillisecond)->Iterations(3);

// Started before the timed captures, ended before the program (Tesseract's own caches go
// with its static objects at exit).
std::shared_ptr<tw::platform::TesseractOcr> started_engine;

void BM_LaterCapture(benchmark::State& state) {
    if (!started_engine) {
        started_engine = std::make_shared<tw::platform::TesseractOcr>();
        capture(state, started_engine);
    }
    for (auto _ : state) {
        capture(state, started_engine);
    }
}
BENCHMARK(BM_LaterCapture)->Unit(benchmark::kMillisecond)->Iterations(5);

// Grab and enlarge alone.
void BM_GrabAndEnlarge(benchmark::State& state) {
    for (auto _ : state) {
        const std::optional<QImage> shot = tw::capture::_grab_window_image(*real_platform, 0);
        benchmark::DoNotOptimize(tw::capture::_enlarged_for_ocr(*shot).constBits());
    }
}
BENCHMARK(BM_GrabAndEnlarge)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto window = tw::fakes::show_patient_window(QSize(1280, 800), 10, 0, 0);
    if (!tw::fakes::wait_until_drawn(*window)) {
        std::fprintf(stderr, "the window was not shown: run on an X display (xvfb-run)\n");
        return 1;
    }
    real_platform = std::make_unique<tw::platform::Platform>(tw::platform::make_real_platform());
    real_platform->windows_ocr = nullptr;
    // The capture's diagnostic lines are not part of the figures.
    tw::diag::ScopedSink quiet([](const std::string&) {});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    started_engine.reset();
    real_platform.reset();
    return 0;
}
