// Writes ICU's simple case folding (one code point to one, the same in every
// locale) of every code point as a compact C++ table, so the program needs
// ICU only while it is built and never ties itself to one ICU at run time.
//   make_fold_table OUTPUT
// Two stages: the code point's block of 128 picks a row of differences from
// the code point to its fold; equal rows are stored once. The pairs whose
// fold differs are also listed by fold, to find every form of a character.
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UChar32 kBlock = 128;
constexpr UChar32 kCodeSpace = 0x110000;

using DeltaRow = std::array<std::int32_t, kBlock>;

UChar32 fold(UChar32 code) { return u_foldCase(code, U_FOLD_CASE_DEFAULT); }

// One past the last block that holds a code point whose fold differs.
UChar32 limit_of_folds() {
    UChar32 last = 0;
    for (UChar32 code = 0; code < kCodeSpace; ++code) {
        if (fold(code) != code) last = code;
    }
    return (last / kBlock + 1) * kBlock;
}

std::string version_text(const UVersionInfo version) {
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

bool write_table(std::FILE* out) {
    const UChar32 limit = limit_of_folds();
    std::vector<DeltaRow> rows;
    std::map<DeltaRow, std::size_t> row_index;
    std::vector<std::size_t> block_rows;
    std::vector<std::pair<UChar32, UChar32>> folded_from;
    for (UChar32 block = 0; block < limit; block += kBlock) {
        DeltaRow row{};
        for (UChar32 k = 0; k < kBlock; ++k) {
            const UChar32 code = block + k;
            row[static_cast<std::size_t>(k)] = fold(code) - code;
            if (fold(code) != code) folded_from.emplace_back(fold(code), code);
        }
        const auto [at, added] = row_index.emplace(row, rows.size());
        if (added) rows.push_back(row);
        block_rows.push_back(at->second);
    }
    std::sort(folded_from.begin(), folded_from.end());
    // The search takes a fold to be one of its own forms.
    for (const auto& pair : folded_from) {
        if (fold(pair.first) != pair.first) return false;
    }

    UVersionInfo icu_version;
    UVersionInfo unicode_version;
    u_getVersion(icu_version);
    u_getUnicodeVersion(unicode_version);
    std::fprintf(out, "// Made by make_fold_table from ICU %s (Unicode %s). Do not edit.\n",
                 version_text(icu_version).c_str(), version_text(unicode_version).c_str());
    std::fprintf(out, "constexpr std::uint32_t kFoldLimit = 0x%X;\n", static_cast<unsigned>(limit));
    std::fprintf(out, "constexpr std::uint8_t kFoldRowOfBlock[] = {");
    for (std::size_t k = 0; k < block_rows.size(); ++k) {
        std::fprintf(out, "%s%zu,", k % 32 == 0 ? "\n" : "", block_rows[k]);
    }
    std::fprintf(out, "\n};\nconstexpr std::int32_t kFoldDeltaRows[][%d] = {\n", kBlock);
    for (const DeltaRow& row : rows) {
        std::fprintf(out, "{");
        for (std::int32_t delta : row) std::fprintf(out, "%d,", delta);
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\nconstexpr FoldedFrom kFoldedFrom[] = {\n");
    for (const auto& [folded, code] : folded_from) {
        std::fprintf(out, "{0x%X,0x%X},\n", static_cast<unsigned>(folded), static_cast<unsigned>(code));
    }
    std::fprintf(out, "};\n");
    return rows.size() <= 256;  // row numbers are stored in one byte
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_fold_table OUTPUT\n", stderr);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool fits = write_table(out);
    if (std::fclose(out) != 0 || !fits) {
        std::fputs("make_fold_table: the table could not be written\n", stderr);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
