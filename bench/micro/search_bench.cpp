// find_exact and find_folded over text where the needle's first byte is a
// frequent candidate: once across text holding no occurrence, and once from
// occurrence to occurrence in text holding one every 100 bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/pattern_search.h"
#include "sample_text.h"

namespace {

using Finder = void (*)(const unsigned char*, std::uint32_t, std::uint32_t&,
                        const unsigned char*, std::uint32_t);

void scan_all(benchmark::State& state, Finder find, std::size_t every, bool mixed_case) {
    const std::string text = sample_text(static_cast<std::size_t>(state.range(0)), every, mixed_case);
    const auto* content = reinterpret_cast<const unsigned char*>(text.data());
    const auto length = static_cast<std::uint32_t>(text.size());
    const auto* pattern = reinterpret_cast<const unsigned char*>(kNeedle);
    const auto pattern_length = static_cast<std::uint32_t>(std::strlen(kNeedle));
    std::uint64_t found = 0;
    for (auto _ : state) {
        std::uint32_t position = 0;
        for (;;) {
            find(content, length, position, pattern, pattern_length);
            if (position == NOT_FOUND) break;
            ++found;
            position += pattern_length;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void find_exact_no_occurrence(benchmark::State& state) { scan_all(state, find_exact, 0, false); }
void find_exact_every_100_bytes(benchmark::State& state) { scan_all(state, find_exact, 100, false); }
void find_folded_no_occurrence(benchmark::State& state) { scan_all(state, find_folded, 0, false); }
void find_folded_every_100_bytes(benchmark::State& state) { scan_all(state, find_folded, 100, true); }

}  // namespace

BENCHMARK(find_exact_no_occurrence)->Arg(4096)->Arg(1 << 20);
BENCHMARK(find_exact_every_100_bytes)->Arg(1 << 20);
BENCHMARK(find_folded_no_occurrence)->Arg(4096)->Arg(1 << 20);
BENCHMARK(find_folded_every_100_bytes)->Arg(1 << 20);
