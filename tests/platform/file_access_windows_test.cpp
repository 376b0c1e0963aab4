/*
 * Opens, reads and replaces real files through platform/file_access.h and checks what is left in a
 * temporary folder. The helpers open a path as folder and name, then read it whole or replace its
 * content. After a replacement the tests look at the bytes, often also at the identity, and at the
 * names in the folder, which would show a leftover temporary file. Refusals are brought about by
 * attributes, by handles that share less, and by injected write failures.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "failing_writes_windows.h"
#include "temporary_folder_windows.h"
#include "tests/test_files.h"

namespace {

using Names = std::vector<std::string>;

// Opens the file at `path` as the walk would: its folder, then its name.
bool open_path(const std::string& path, OpenedFile& file) {
    // The folder part keeps its trailing separator: "C:\t\a.txt" splits at 4 into "C:\t\" and
    // "a.txt".
    const std::size_t separator = path.find_last_of('\\');
    OpenFolder opened;
    if (!open_chosen_folder(path.substr(0, separator + 1).c_str(), opened)) {
        return false;
    }
    const bool done = open_file(opened, path.substr(separator + 1).c_str(), file);
    // The folder is closed before the caller uses the file, so every test here relies on an
    // OpenedFile staying usable without its OpenFolder.
    close_folder(opened);
    return done;
}

bool replace_opened(OpenedFile& file, const std::string& content,
                    FileIdentity* identity_after = nullptr) {
    // Takes the new identity when the caller did not ask for it, since replace_opened_file is
    // always given somewhere to put it.
    FileIdentity ignored;
    return replace_opened_file(file, reinterpret_cast<const unsigned char*>(content.data()),
                               static_cast<std::uint32_t>(content.size()),
                               identity_after != nullptr ? *identity_after : ignored);
}

class file_access : public ::testing::Test {
protected:
    // A failure injected by one test never reaches the next, even when the
    // test stops early.
    void TearDown() override { stop_failing_writes(); }

    std::string path_of(const char* name) const { return folder.path() + name; }

    // False means that either the opening or the replacement failed; the tests tell what happened
    // from the files left behind.
    bool replace(const std::string& path, const std::string& content,
                 FileIdentity* identity_after = nullptr) {
        OpenedFile file;
        if (!open_path(path, file)) {
            return false;
        }
        const bool replaced = replace_opened(file, content, identity_after);
        close_file(file);
        return replaced;
    }

    TemporaryFolder folder;
};

// Returns the marker "<failed>" when the file cannot be opened or read, so that a failure differs
// from an empty file, which gives "". The identity is filled in only on success.
std::string read_whole(const std::string& path, FileIdentity* identity = nullptr) {
    OpenedFile file;
    unsigned char* data = nullptr;
    std::uint32_t length = 0;
    const bool read = open_path(path, file) && read_opened_file(file, data, length);
    if (read && identity != nullptr) {
        *identity = file.as_opened.identity;
    }
    close_file(file);
    if (!read) {
        return "<failed>";
    }
    // Built with an explicit length so that zero bytes survive. The block belongs to the caller
    // after a successful read and is freed once copied.
    std::string bytes(reinterpret_cast<char*>(data), length);
    std::free(data);
    return bytes;
}

TEST_F(file_access, reads_the_whole_file_with_its_identity) {
    const std::string path = path_of("a.txt");
    std::string content(10000, 'x');
    // A zero as the last of 10,000 bytes would be lost if the length were taken from a terminator.
    content[9999] = '\0';
    write_file(path, content);
    FileIdentity identity;
    EXPECT_EQ(read_whole(path, &identity), content);
    EXPECT_TRUE(identity.known);

    write_file(path, "");
    EXPECT_EQ(read_whole(path), "");
}

TEST_F(file_access, refuses_what_is_not_a_file_on_disk) {
    ::CreateDirectoryA(path_of("sub").c_str(), nullptr);
    EXPECT_EQ(read_whole(path_of("sub")), "<failed>");
    EXPECT_EQ(read_whole(path_of("missing.txt")), "<failed>");
    // NUL is a reserved device name on Windows, so no file of that name has to exist.
    EXPECT_EQ(read_whole(path_of("NUL")), "<failed>");
}

TEST_F(file_access, replaces_the_content_and_leaves_no_other_file) {
    const std::string path = path_of("a.txt");
    write_file(path, "old content");
    FileIdentity after;
    ASSERT_TRUE(replace(path, "new", &after));
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
    FileIdentity now;
    read_whole(path, &now);
    // The identity reported by the replacement must be the one a fresh opening sees.
    EXPECT_TRUE(same_file(after, now));

    ASSERT_TRUE(replace(path, ""));
    EXPECT_EQ(read_file(path), "");
}

TEST_F(file_access, a_failed_write_keeps_the_original_and_leaves_no_other_file) {
    const std::string path = path_of("a.txt");
    write_file(path, "original");
    // Fails once before any byte is written and once after 3 of the 25 bytes of new content.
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
        // The same name serves each attribute, so the end of every pass sets the file back to
        // normal; otherwise the next write_file would meet a read-only file.
        const std::string path = path_of("kept.txt");
        write_file(path, "original");
        ASSERT_TRUE(::SetFileAttributesA(path.c_str(), attribute));
        // Read back rather than taken from `attribute`, because the system may report further bits
        // beside the one set.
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
    // Sharing only reading shuts out both ways of changing the file: replacing it and writing it
    // in place.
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
    // The second content is shorter, 5 bytes after 18, so the file also has to be cut. Without
    // that it would read "shortr new content".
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

    // Putting a new file under one name would leave the other name with the old bytes. So each
    // name is written in turn and read through the other, once longer and once shorter, and the
    // identity must be the same at the end.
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
    // The new content has 28 bytes and the old 8, so the part that lengthens the file has 20 and
    // fails after 4. The file reads "original" again only if those 4 are cut off.
    fail_writes_after(4);
    EXPECT_FALSE(replace(path, "original, and then much more"));
    EXPECT_EQ(read_file(path), "original");
    EXPECT_EQ(names_in(folder.path()), (Names{"a.txt", "b.txt"}));
}

// Another program re-saving the file by rename, or deleting it, between the
// read and the replacement: what is there now stays, and no temporary is
// left. (While the file is held open for reading, the system itself refuses
// both; the replacement lets go of it first.)
TEST_F(file_access, a_file_changed_since_it_was_read_is_left_as_it_is_now) {
    const std::string path = path_of("a.txt");
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "re-saved by rename");
        write_file(path, "original");
        OpenedFile file;
        ASSERT_TRUE(open_path(path, file));
        // Closing lets the delete or the rename below succeed. The same OpenedFile is then handed
        // to replace_opened, which has to notice the change from what was recorded at opening.
        close_file(file);
        if (deleted) {
            ASSERT_TRUE(::DeleteFileA(path.c_str()));
        } else {
            write_file(path_of("saving"), "theirs");
            ASSERT_TRUE(::MoveFileExA(path_of("saving").c_str(), path.c_str(),
                                      MOVEFILE_REPLACE_EXISTING));
        }
        EXPECT_FALSE(replace_opened(file, "ours"));
        // A deleted file must not come back, so the folder is expected to be empty in that pass.
        EXPECT_EQ(names_in(folder.path()), deleted ? Names{} : Names{"a.txt"});
        if (!deleted) {
            EXPECT_EQ(read_file(path), "theirs");
        }
    }
}

}  // namespace
