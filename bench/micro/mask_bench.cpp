// match_mask over names like those of a large tree, bytes of names per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/run.h"

namespace {

std::vector<std::string> tree_names() {
    const char* const extensions[] = {".txt", ".txt", ".txt", ".log", ".md", ".tar.gz", ".txtold"};
    std::vector<std::string> names;
    // 7919 shares no factor with 100000, so the 2000 numbers are all different while their order
    // looks scattered. For example, k = 13 gives 102947 % 100000 = 2947 and extension 13 % 7 = 6,
    // hence note_2947.txtold.
    for (int k = 0; k < 2000; ++k) {
        names.push_back("note_" + std::to_string(k * 7919 % 100000) + extensions[k % 7]);
    }
    return names;
}

void match_mask_names(benchmark::State& state, const char* mask) {
    const std::vector<std::string> names = tree_names();
    std::int64_t bytes = 0;
    for (const std::string& name : names) bytes += static_cast<std::int64_t>(name.size());
    unsigned matched = 0;
    for (auto _ : state) {
        for (const std::string& name : names) matched += match_mask(name.c_str(), mask);
        // Keeps the compiler from dropping the matching calls, whose count is not used otherwise.
        benchmark::DoNotOptimize(matched);
    }
    // One iteration goes over the whole list, so its bytes are counted once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}

}  // namespace

BENCHMARK_CAPTURE(match_mask_names, star_dot_txt, "*.txt");
BENCHMARK_CAPTURE(match_mask_names, prefix_question_marks, "note_???.t?t");
BENCHMARK_CAPTURE(match_mask_names, star_dot_star, "*.*");
