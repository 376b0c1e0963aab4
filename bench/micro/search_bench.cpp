// find_exact and find_folded over text where the needle's first byte is a
// frequent candidate: once across text holding no occurrence, and once from
// occurrence to occurrence in text holding one every 100 bytes; find_folded
// also with a Cyrillic needle in mixed-language text. Then the plain scan's
// worst case: a run of one letter searched for a long run of it broken once
// in its middle, where every candidate agrees for half the needle.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstddef>
#include <string>

#include "engine/pattern_search.h"
#include "sample_text.h"

namespace {

using Finder = void (*)(const unsigned char*, std::uint32_t, std::uint32_t&,
                        const unsigned char*, std::uint32_t);

void scan_text(benchmark::State& state, Finder find, const std::string& text,
               const std::string& needle) {
    const auto* content = reinterpret_cast<const unsigned char*>(text.data());
    const auto length = static_cast<std::uint32_t>(text.size());
    const auto* pattern = reinterpret_cast<const unsigned char*>(needle.data());
    const auto pattern_length = static_cast<std::uint32_t>(needle.size());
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

void scan_all(benchmark::State& state, Finder find, std::size_t every, bool mixed_case) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    scan_text(state, find, sample_text(bytes, every, mixed_case), kNeedle);
}

void scan_mixed(benchmark::State& state, std::size_t every) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    scan_text(state, find_folded, sample_mixed_text(bytes, every), kMixedNeedle);
}

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string made;
    while (made.size() < bytes) made += piece;
    return made;
}

// `letter` over state.range(0) bytes, searched for 10,000 bytes of it, then
// `breaker`, then 10,000 bytes more.
void scan_worst_case(benchmark::State& state, Finder find, const std::string& letter,
                     const std::string& breaker) {
    const std::string half = repeated(letter, 10000);
    scan_text(state, find, repeated(letter, static_cast<std::size_t>(state.range(0))),
              half + breaker + half);
}

void find_exact_no_occurrence(benchmark::State& state) { scan_all(state, find_exact, 0, false); }
void find_exact_every_100_bytes(benchmark::State& state) { scan_all(state, find_exact, 100, false); }
void find_folded_no_occurrence(benchmark::State& state) { scan_all(state, find_folded, 0, false); }
void find_folded_every_100_bytes(benchmark::State& state) { scan_all(state, find_folded, 100, true); }
void find_folded_cyrillic_no_occurrence(benchmark::State& state) { scan_mixed(state, 0); }
void find_folded_cyrillic_every_75_bytes(benchmark::State& state) { scan_mixed(state, 75); }
void find_exact_worst_case(benchmark::State& state) { scan_worst_case(state, find_exact, "a", "b"); }
void find_folded_worst_case(benchmark::State& state) { scan_worst_case(state, find_folded, "a", "b"); }
void find_folded_worst_case_cyrillic(benchmark::State& state) {
    scan_worst_case(state, find_folded, "\xD1\x84", "\xD0\xBE");
}

}  // namespace

BENCHMARK(find_exact_no_occurrence)->Arg(4096)->Arg(1 << 20);
BENCHMARK(find_exact_every_100_bytes)->Arg(1 << 20);
BENCHMARK(find_folded_no_occurrence)->Arg(4096)->Arg(1 << 20);
BENCHMARK(find_folded_every_100_bytes)->Arg(1 << 20);
BENCHMARK(find_folded_cyrillic_no_occurrence)->Arg(1 << 20);
BENCHMARK(find_folded_cyrillic_every_75_bytes)->Arg(1 << 20);
BENCHMARK(find_exact_worst_case)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(find_folded_worst_case)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(find_folded_worst_case_cyrillic)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
