// Time to lay out one label: a two-line name and notes, fonts loaded afresh as always; and a
// 32k-character name with a 32,000-character clinic name, cut to fit.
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

static QString repeated_to(const QString& piece, qsizetype length) {
    QString text;
    while (text.size() < length) {
        text += piece;
    }
    text.truncate(length);
    return text;
}

// A 32,767-character name of many words (the forced path, both lines cut) under a
// 32,000-character clinic name.
static void BM_GenerateLabelHugeNameAndClinicName(benchmark::State& state) {
    const QString name = repeated_to(QStringLiteral("SAMPLE OLIVIA "), 32767);
    const QString clinic = repeated_to(QStringLiteral("Northside Family Medical Centre "), 32000);
    for (auto _ : state) {
        tw::LabelBitmap bitmap = tw::label::generate_label_image(name, QStringLiteral("01/02/1980"),
                                                                 50, 30, clinic, QString());
        benchmark::DoNotOptimize(bitmap.dots.data());
    }
}
BENCHMARK(BM_GenerateLabelHugeNameAndClinicName)->Unit(benchmark::kMillisecond);

// A 32,767-character name of one word.
static void BM_GenerateLabelHugeOneWordName(benchmark::State& state) {
    const QString name(32767, QLatin1Char('W'));
    for (auto _ : state) {
        tw::LabelBitmap bitmap = tw::label::generate_label_image(name, QStringLiteral("01/02/1980"),
                                                                 50, 30, QString(), QString());
        benchmark::DoNotOptimize(bitmap.dots.data());
    }
}
BENCHMARK(BM_GenerateLabelHugeOneWordName)->Unit(benchmark::kMillisecond);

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
