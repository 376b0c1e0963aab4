// Folders dropped from a file manager on the path field, through the
// layer's text/uri-list: one local folder replaces the whole text, anything
// else leaves it as it was.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "main_window_fixture.h"
#include "tests/test_files.h"

namespace {

using ui_test::main_window_test;
using ui_test::set_text;
using ui_test::text_of;

std::string host_name() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Drops `uri_list` on the path field holding "typed before" and returns
// what the field then holds.
std::string after_drop(const std::string& uri_list, bool taken_by_layer = true) {
    set_text(window_state.PathEdit, "typed before");
    EXPECT_EQ(win32gtk_test::drop_uri_list(window_state.PathEdit, uri_list.c_str()), taken_by_layer) << uri_list;
    win32gtk_test::run_pending();
    return text_of(window_state.PathEdit);
}

TEST_F(main_window_test, a_dropped_folder_replaces_the_path_and_anything_else_changes_nothing) {
    TempFolder folder;
    const std::string path = folder.path().string();
    std::filesystem::create_directory(folder / "with space");
    write_file(folder / "file.txt", "x");
    // 259 bytes of path in all is the most the field takes.
    std::string long_path = path + "/";
    long_path += std::string(259 - long_path.size(), 'a');
    std::filesystem::create_directory(long_path);
    std::filesystem::create_directory(long_path + "b");

    const struct {
        const char* what;
        std::string uri_list;
        std::string expected;
    } cases[] = {
        {"a folder", "file://" + path + "\r\n", path},
        {"without the last line end", "file://" + path, path},
        {"from localhost", "file://localhost" + path + "\r\n", path},
        {"from this machine by name", "file://" + host_name() + path + "\r\n", path},
        {"after a comment", "# dragged from a file manager\r\nfile://" + path + "\r\n", path},
        {"percent-encoded", "file://" + path + "/with%20space\r\n", path + "/with space"},
        {"259 bytes long", "file://" + long_path + "\r\n", long_path},
        {"a file", "file://" + path + "/file.txt\r\n", "typed before"},
        {"two folders", "file://" + path + "\r\nfile://" + path + "/with%20space\r\n", "typed before"},
        {"260 bytes long", "file://" + long_path + "b\r\n", "typed before"},
        {"a folder that is not there", "file://" + path + "/gone\r\n", "typed before"},
    };
    for (const auto& drop : cases) EXPECT_EQ(after_drop(drop.uri_list), drop.expected) << drop.what;
}

// These never reach the window: no file of this machine was dropped.
TEST_F(main_window_test, links_that_are_not_local_files_are_refused_by_the_layer) {
    const char* const refused[] = {
        "file://elsewhere.invalid/home/user\r\n",
        "https://example.invalid/folder\r\n",
        "file:///home/user/broken%zz\r\n",
        "file:///home/user/nul%00\r\n",
        "# only a comment\r\n",
        "file:///home/user\r\nhttps://example.invalid/\r\n",
    };
    for (const char* uri_list : refused) EXPECT_EQ(after_drop(uri_list, false), "typed before") << uri_list;
}

}  // namespace
