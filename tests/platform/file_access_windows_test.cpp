#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/write_faults.h"
#include "temporary_folder_windows.h"

namespace {

using Names = std::vector<std::string>;

class file_access : public ::testing::Test {
protected:
    // A failure injected by one test never reaches the next, even when the
    // test stops early.
    void TearDown() override { stop_failing_writes(); }

    std::string path_of(const char* name) const { return folder.path() + name; }

    bool replace(const std::string& path, const std::string& content) {
        FileIdentity ignored;
        return replace_file_content(path.c_str(),
                                    reinterpret_cast<const unsigned char*>(content.data()),
                                    static_cast<std::uint32_t>(content.size()), ignored);
    }

    TemporaryFolder folder;
};

std::string read_whole(const std::string& path, FileIdentity* identity = nullptr) {
    FileContent content;
    if (!read_whole_file(path.c_str(), content)) {
        return "<failed>";
    }
    std::string bytes(reinterpret_cast<char*>(content.data), content.length);
    std::free(content.data);
    if (identity != nullptr) {
        *identity = content.identity;
    }
    return bytes;
}

TEST_F(file_access, reads_the_whole_file_with_its_identity) {
    const std::string path = path_of("a.txt");
    std::string content(10000, 'x');
    content[9999] = '\0';
    write_file(path, content);
    FileIdentity identity;
    EXPECT_EQ(read_whole(path, &identity), content);
    EXPECT_TRUE(identity.known);

    write_file(path, "");
    EXPECT_EQ(read_whole(path), "");
}

TEST_F(file_access, refuses_what_is_not_a_file_on_disk) {
    EXPECT_EQ(read_whole(folder.path()), "<failed>");
    EXPECT_EQ(read_whole(path_of("missing.txt")), "<failed>");
    EXPECT_EQ(read_whole("NUL"), "<failed>");
}

TEST_F(file_access, replaces_the_content_and_leaves_no_other_file) {
    const std::string path = path_of("a.txt");
    write_file(path, "old content");
    FileIdentity after;
    const std::string content = "new";
    ASSERT_TRUE(replace_file_content(path.c_str(),
                                     reinterpret_cast<const unsigned char*>(content.data()), 3,
                                     after));
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
    FileIdentity now;
    read_whole(path, &now);
    EXPECT_TRUE(same_file(after, now));

    ASSERT_TRUE(replace(path, ""));
    EXPECT_EQ(read_file(path), "");
}

TEST_F(file_access, a_failed_write_keeps_the_original_and_leaves_no_other_file) {
    const std::string path = path_of("a.txt");
    write_file(path, "original");
    for (std::uint64_t written_before_failure : {0u, 3u}) {
        fail_writes_after(written_before_failure);
        EXPECT_FALSE(replace(path, "a much longer new content"));
        EXPECT_EQ(read_file(path), "original");
        EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
    }
}

TEST_F(file_access, leaves_read_only_hidden_and_system_files_untouched) {
    for (DWORD attribute : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN},
                            DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        const std::string path = path_of("kept.txt");
        write_file(path, "original");
        ASSERT_TRUE(::SetFileAttributesA(path.c_str(), attribute));
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        EXPECT_FALSE(replace(path, "new")) << "attribute " << attribute;
        EXPECT_EQ(read_file(path), "original") << "attribute " << attribute;
        EXPECT_EQ(::GetFileAttributesA(path.c_str()), attributes);
        EXPECT_EQ(names_in(folder.path()), Names{"kept.txt"});
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(file_access, leaves_a_file_that_another_program_holds_locked_untouched) {
    const std::string path = path_of("a.txt");
    write_file(path, "original");
    HANDLE holder = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(replace(path, "new"));
    ::CloseHandle(holder);
    EXPECT_EQ(read_file(path), "original");
    EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
}

// A program that lets others write the file but not delete it: the file
// cannot be replaced, so it is written in place, as plain writing would.
TEST_F(file_access, writes_in_place_a_file_that_may_be_written_but_not_replaced) {
    const std::string path = path_of("a.txt");
    write_file(path, "original");
    HANDLE holder = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(replace(path, "longer new content"));
    EXPECT_TRUE(replace(path, "short"));
    ::CloseHandle(holder);
    EXPECT_EQ(read_file(path), "short");
    EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
}

TEST_F(file_access, a_hard_linked_file_stays_one_file) {
    const std::string path = path_of("a.txt");
    const std::string other_name = path_of("b.txt");
    write_file(path, "original");
    ASSERT_TRUE(::CreateHardLinkA(other_name.c_str(), path.c_str(), nullptr));
    FileIdentity before;
    read_whole(path, &before);

    EXPECT_TRUE(replace(path, "new content, longer"));
    EXPECT_EQ(read_file(other_name), "new content, longer");
    EXPECT_TRUE(replace(other_name, "new"));
    EXPECT_EQ(read_file(path), "new");
    FileIdentity after;
    read_whole(other_name, &after);
    EXPECT_TRUE(same_file(before, after));
    EXPECT_EQ(names_in(folder.path()), (Names{"a.txt", "b.txt"}));
}

// Written in place, the part that lengthens the file goes first: a full disk
// stops it before any old byte is overwritten.
TEST_F(file_access, a_failed_write_keeps_a_hard_linked_original) {
    const std::string path = path_of("a.txt");
    write_file(path, "original");
    ASSERT_TRUE(::CreateHardLinkA(path_of("b.txt").c_str(), path.c_str(), nullptr));
    fail_writes_after(4);
    EXPECT_FALSE(replace(path, "original, and then much more"));
    EXPECT_EQ(read_file(path), "original");
    EXPECT_EQ(names_in(folder.path()), (Names{"a.txt", "b.txt"}));
}

}  // namespace
