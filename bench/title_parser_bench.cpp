// Time to parse one window title. Run with the median aggregate, e.g.
//   title_parser_bench --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
#include "capture/title_parser.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

const QDate TODAY(2026, 12, 15);

// Titles that take each path of the parser: the two comma forms, the fallback with dates,
// ages and labels, and titles that name no patient.
const QStringList& titles() {
    static const QStringList list = {
        QStringLiteral("Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980"),
        QStringLiteral("Best Practice (Dr Example) - SAMPLE, Olivia"),
        QStringLiteral("BP Premier - Clinical - EXAMPLE, Ruby 01.02.03 [Read only]"),
        QStringLiteral("MD3 -- EXAMPLE, Ruby Jane (45) - Medical Director"),
        QStringLiteral("SAMPLE, Olivia Aged 45"),
        QStringLiteral("O'SAMPLE, Mia"),
        QStringLiteral("Patient: Sample, Jane - Google Chrome"),
        QStringLiteral("EXAMPLE, RUBY"),
        QStringLiteral("Genie : Dr. Noah Tester 8 yrs"),
        QStringLiteral("Medical Director (Site 2) | TESTER Noah 03-07-2016 (7 yrs 2 mths)"),
        QStringLiteral("Genie | Mia Example Born 05/06/1990"),
        QStringLiteral("Patient: Mia Example [Locked]"),
        QStringLiteral("Zedmed - Patient Record"),
        QStringLiteral("New Tab - Google Chrome"),
        QStringLiteral("Zedmed - Google Chrome"),
        QStringLiteral("Appointment Book - Best Practice"),
        QStringLiteral("Inbox - Clinical messages for today and tomorrow"),
    };
    return list;
}

// One title per iteration, in turn.
void BM_ParseWindowTitle(benchmark::State& state) {
    const QStringList& list = titles();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::capture::parse_window_title(list[i], TODAY));
        i = (i + 1) % list.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseWindowTitle)->Repetitions(15)->ReportAggregatesOnly(true);

// A long browser title with no patient in it (the fallback gives up on too many words).
void BM_ParseLongTitle(benchmark::State& state) {
    QString title = QStringLiteral("Results for ");
    for (int k = 0; k < 40; ++k) {
        title += QStringLiteral("pathology request %1 (ward %2) - ").arg(k).arg(k % 7);
    }
    title += QStringLiteral("Google Chrome");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::capture::parse_window_title(title, TODAY));
    }
}
BENCHMARK(BM_ParseLongTitle)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

// A title of a megabyte: "(" and digits, the worst case for the age patterns, behind a name.
void BM_ParseHugeTitle(benchmark::State& state) {
    const QString title =
        QStringLiteral("Genie - SAMPLE, Olivia 12/03/1980 (") + QString(1 << 20, QLatin1Char('7'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::capture::parse_window_title(title, TODAY));
    }
}
BENCHMARK(BM_ParseHugeTitle)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
