// Time to search the control texts of a busy window for a date of birth. Run with e.g.
//   dob_finder_bench --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
#include "capture/dob_finder.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace {

// 500 texts as a clinical program's form shows them: buttons with accelerators, field labels,
// values, visit dates and numbers; the date-of-birth label and its value come last when
// `with_dob` is set, so the whole list is searched either way.
QStringList control_texts(bool with_dob) {
    static const char* const kinds[] = {
        "&Save",       "Cancel",       "Fa&ct Sheets", "Address:",   "12 Example Street",
        "Medicare No", "2123 45670 1", "Visit",        "01/02/2024", "Results, Summary",
        "Allergies",   "Nil known",    "R&&D",         "Age",        "45",
    };
    QStringList texts;
    const int count = with_dob ? 498 : 500;
    for (int i = 0; i < count; ++i) {
        texts.append(QString::fromLatin1(kinds[i % std::size(kinds)]));
    }
    if (with_dob) {
        texts.append(QStringLiteral("D.&O.B."));
        texts.append(QStringLiteral("12/03/1980"));
    }
    return texts;
}

void BM_FindDob500Texts(benchmark::State& state) {
    const QStringList texts = control_texts(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::capture::find_dob_in_text_list(texts, QDate(2026, 12, 15)));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
// The same texts laid out as a form, two controls to a row, so that the label's value is found
// by the rectangles.
void BM_FindDob500Controls(benchmark::State& state) {
    const QStringList texts = control_texts(state.range(0) != 0);
    std::vector<tw::capture::ControlText> controls;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const long left = 10 + long(i % 2) * 120;
        const long top = 10 + long(i / 2) * 24;
        controls.push_back({texts[i], tw::platform::WindowRect{left, top, left + 110, top + 20}});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::capture::find_dob_in_controls(controls, QDate(2026, 12, 15)));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_FindDob500Controls)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_FindDob500Texts)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
