// One rewrite_file call: read, search, build the edited content and, when
// something was found, the safe write (temporary file, rename). Replacing the
// needle by itself rewrites the file every time with the same bytes, so each
// iteration does the same work. Set TMPDIR to choose the filesystem.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/rewrite.h"
#include "sample_text.h"

namespace {

struct ScratchFile {
    std::string folder;  // ends with the separator
    std::string name = "sample.txt";

    explicit ScratchFile(const std::string& text) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rewrite-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern + "/";
        std::FILE* file = std::fopen((folder + name).c_str(), "wb");
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) std::abort();
        std::fclose(file);
    }
    ~ScratchFile() { std::filesystem::remove_all(folder); }
};

void rewrite_one(benchmark::State& state, std::size_t every) {
    const auto size = static_cast<std::size_t>(state.range(0));
    ScratchFile file(sample_text(size, every));
    char needle[16];
    std::strcpy(needle, kNeedle);
    run_settings.search = needle;
    run_settings.search_length = static_cast<std::uint16_t>(std::strlen(needle));
    run_settings.replace = needle;
    run_settings.replace_length = run_settings.search_length;
    run_settings.mode = EditMode::Replace;
    run_settings.case_sensitive = 1;
    run_statistics = {};
    OpenFolder folder;
    if (!open_chosen_folder(file.folder.c_str(), folder)) std::abort();
    for (auto _ : state) {
        OpenedFile opened;
        if (!open_file(folder, file.name.c_str(), opened)) std::abort();
        benchmark::DoNotOptimize(rewrite_file(opened));
        settle_rewritten_files();
    }
    close_folder(folder);
    if (run_statistics.io_errors != 0) state.SkipWithError("rewrite_file counted an I/O error");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.counters["changed"] = static_cast<double>(run_statistics.files_changed);
}

void rewrite_file_nothing_found(benchmark::State& state) { rewrite_one(state, 0); }
void rewrite_file_few_occurrences(benchmark::State& state) { rewrite_one(state, 1000); }
void rewrite_file_every_100_bytes(benchmark::State& state) { rewrite_one(state, 100); }

}  // namespace

BENCHMARK(rewrite_file_nothing_found)->Arg(4096)->Arg(1 << 20);
BENCHMARK(rewrite_file_few_occurrences)->Arg(4096);
BENCHMARK(rewrite_file_every_100_bytes)->Arg(1 << 20)->Arg(20 << 20);
