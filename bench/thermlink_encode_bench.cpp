// Time to encode a 384 x 240 label into its row packets, with and without framing them.

#include "thermlink/printer.h"

#include <benchmark/benchmark.h>

namespace {

// The generator starts from a fixed seed, so each call returns the same pattern and runs stay
// comparable.
tw::LabelBitmap label() {
    tw::LabelBitmap bitmap(384, 240);
    unsigned state = 1;
    for (auto& dot : bitmap.dots) {
        state = state * 1103515245u + 12345u;
        // Bit 16 is taken because the low bits of such a generator repeat after very short
        // periods: bit 0 would simply alternate. The first state is 1103527590, which shifted
        // gives 16838, so the first dot is 0.
        dot = (state >> 16) & 1;
    }
    return bitmap;
}

void BM_EncodeLabel(benchmark::State& state) {
    const tw::LabelBitmap bitmap = label();
    for (auto _ : state) {
        std::size_t bytes = 0;
        tw::thermlink::PrinterClient::_encode_image(
            bitmap, [&](const tw::thermlink::NiimbotPacket& row) { bytes += row.data.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeLabel)->Unit(benchmark::kMicrosecond);

// Differs from the benchmark above only in building each frame.
void BM_EncodeAndFrameLabel(benchmark::State& state) {
    const tw::LabelBitmap bitmap = label();
    for (auto _ : state) {
        std::size_t bytes = 0;
        tw::thermlink::PrinterClient::_encode_image(
            bitmap,
            [&](const tw::thermlink::NiimbotPacket& row) { bytes += row.to_bytes().size(); });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeAndFrameLabel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
