// Time to lay out one label with a two-line name and notes, fonts loaded afresh as always.
#include "common/startup.h"
#include "label/label_layout.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_GenerateLabelTwoLineNameAndNotes(benchmark::State& state) {
    for (auto _ : state) {
        tw::LabelBitmap bitmap = tw::label::generate_label_image(
            QStringLiteral("Margaret Rose Fitzgerald"), QStringLiteral("01/02/1980"), 50, 30,
            QStringLiteral("Northside Family Medical Centre"),
            QStringLiteral("Fasting sample. Patient on warfarin, please check INR and call the "
                           "clinic with the results today."));
        benchmark::DoNotOptimize(bitmap.dots.data());
    }
}
BENCHMARK(BM_GenerateLabelTwoLineNameAndNotes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir app_dir;
    tw::set_app_dir(app_dir.path());
    tw::settle_capabilities();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
