// Whole runs over the Windows platform: a path up to the run's limit of 259
// bytes, and a name the ANSI code page cannot hold, are edited like any other.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "batch/run.h"
#include "tests/engine_test_support.h"
#include "temporary_folder_windows.h"
#include "wide_files_windows.h"

namespace {

using WideNames = std::vector<std::wstring>;

// Folders below `base` (ending with a backslash) that make a folder path of
// `length` bytes, its backslash included; returns its "\\?\" path.
std::wstring folder_of_length(const TemporaryFolder& base, std::size_t length) {
    std::wstring folder = base.wide_path();
    std::size_t left = length - base.path().size();
    while (left > 0) {
        std::size_t part = left < 101 ? left : 101;
        if (left - part == 1) {
            --part;  // a folder's name takes at least one byte besides its backslash
        }
        folder += std::wstring(part - 1, L'd') + L'\\';
        EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        left -= part;
    }
    return folder;
}

void replace_abc_by_x(const TemporaryFolder& folder) {
    start_test_run("abc", "x", EditMode::Replace, true);
    walk_folder(folder.path().c_str(), "*.txt");
}

void expect_counts(std::uint32_t matched, std::uint32_t changed, std::uint32_t errors) {
    EXPECT_EQ(run_statistics.files_by_mask, matched);
    EXPECT_EQ(run_statistics.files_changed, changed);
    EXPECT_EQ(run_statistics.io_errors, errors);
}

// A full path of 260 bytes does not fit the run's 260 bytes with the
// terminator: it is counted as an error and left as it is. Every shorter one
// is edited, a short name whose temporary's path is longer than MAX_PATH too.
TEST(paths_on_windows, every_path_up_to_259_bytes_is_edited) {
    struct Case {
        std::size_t path_length;
        std::size_t name_length;
        bool fits;
    };
    const Case cases[] = {
        {256, 12, true}, {257, 12, true}, {259, 12, true}, {259, 5, true}, {260, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path_length << " bytes, name of " << c.name_length);
        TemporaryFolder base;
        const std::wstring folder = folder_of_length(base, c.path_length - c.name_length);
        const std::wstring name = std::wstring(c.name_length - 4, L'f') + L".txt";
        ASSERT_TRUE(write_wide_file(folder + name, "abc abc"));
        replace_abc_by_x(base);
        expect_counts(1, c.fits ? 1 : 0, c.fits ? 0 : 1);
        EXPECT_EQ(read_wide_file(folder + name), c.fits ? "x x" : "abc abc");
        EXPECT_EQ(wide_names_in(folder), WideNames{name});
    }
}

// Listed as FindFirstFileA shows them, 日本.txt and 中国.txt are both
// "??.txt", and aāb.txt is "aab.txt" beside a real aab.txt: each is still
// found, matched against the mask in that form and edited as itself, in a
// folder named in such characters as well.
TEST(paths_on_windows, names_outside_the_ansi_code_page_are_edited) {
    TemporaryFolder base;
    const std::wstring folder = base.wide_path();
    const std::wstring names[] = {
        L"plain.txt",           wide_of("r\xE9sum\xE9.txt"), L"\u65E5\u672C.txt",
        L"\u4E2D\u56FD.txt",    L"a\u0101b.txt",             L"aab.txt",
        L"\u65E5\u672C\\inner.txt",
    };
    ASSERT_TRUE(::CreateDirectoryW((folder + L"\u65E5\u672C").c_str(), nullptr));
    for (std::size_t at = 0; at < std::size(names); ++at) {
        ASSERT_TRUE(write_wide_file(folder + names[at], "abc " + std::to_string(at)));
    }
    replace_abc_by_x(base);
    expect_counts(7, 7, 0);
    for (std::size_t at = 0; at < std::size(names); ++at) {
        EXPECT_EQ(read_wide_file(folder + names[at]), "x " + std::to_string(at)) << at;
    }
    EXPECT_EQ(wide_names_in(folder).size(), 7u);
}

}  // namespace
