/*
 * Checks folder listings, the identities of opened folders and files, and path_exists against real
 * entries in a temporary folder. The helpers open a folder, take its records or identity and close
 * it again, so the tests compare plain values. Folder paths end in a backslash, and names are
 * appended to them directly. Expected listings come from what the test created or from the
 * system's own ANSI listing, and both sides are sorted by name before they are compared.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/path_exists.h"
#include "temporary_folder_windows.h"
#include "wide_files_windows.h"
#include "tests/test_files.h"

namespace {

// The part of a listing record the tests compare; the defaulted comparison lets whole vectors be
// checked at once.
struct Seen {
    std::string name;
    EntryKind kind;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Seen;
// without it a failed comparison would print raw bytes.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.name << " kind " << static_cast<int>(seen.kind);
}

// Clears entries before opening, so a folder that cannot be opened leaves an empty list and not
// the caller's old records. Once opened, the folder is closed whether or not the listing succeeds.
bool list_path(const std::string& path, std::vector<ListingRecord>& entries) {
    OpenFolder folder;
    entries.clear();
    if (!open_chosen_folder(path.c_str(), folder)) {
        return false;
    }
    const bool listed = list_folder(folder, entries);
    close_folder(folder);
    return listed;
}

// Returns a default identity when the folder cannot be opened, which the tests expect to have
// known false. The identity is read after the close, so it must not depend on the handle.
FileIdentity folder_identity(const std::string& path) {
    OpenFolder folder;
    if (!open_chosen_folder(path.c_str(), folder)) {
        return {};
    }
    close_folder(folder);
    return folder.identity;
}

std::vector<Seen> listed(const std::string& folder) {
    std::vector<ListingRecord> entries;
    // An ASSERT would not compile in a function that returns a value, so after a failure the
    // function goes on with whatever records it got.
    EXPECT_TRUE(list_path(folder, entries));
    std::vector<Seen> seen;
    for (const ListingRecord& entry : entries) {
        seen.push_back({entry.name, entry.kind});
    }
    std::sort(seen.begin(), seen.end(),
              [](const Seen& a, const Seen& b) { return a.name < b.name; });
    return seen;
}

TEST(folder_listing, lists_every_entry_with_its_kind) {
    TemporaryFolder folder;
    write_file(folder.path() + "a.txt", "12345");
    write_file(folder.path() + "noext", "");
    write_file(folder.path() + "hidden.txt", "123");
    ::SetFileAttributesA((folder.path() + "hidden.txt").c_str(),
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    ::CreateDirectoryA((folder.path() + "sub.d").c_str(), nullptr);

    // In name order, as listed() returns them. The hidden, read-only file must appear as an
    // ordinary one, and "." and ".." must not appear.
    const std::vector<Seen> expected = {
        {"a.txt", EntryKind::File},
        {"hidden.txt", EntryKind::File},
        {"noext", EntryKind::File},
        {"sub.d", EntryKind::Folder},
    };
    EXPECT_EQ(listed(folder.path()), expected);
}

// The mask is compared with the names as the ANSI listing shows them: a
// character the code page cannot hold as its look-alike or '?'.
TEST(folder_listing, shows_every_name_as_the_ansi_listing_does) {
    TemporaryFolder folder;
    const std::wstring wide_folder = folder.wide_path();
    for (const wchar_t* name : {L"plain.txt", L"r\u00E9sum\u00E9.txt", L"\u65E5\u672C.txt",
                                L"a\u0101b.txt", L"\u03A9.txt", L"\u2019q.txt"}) {
        // Created through the wide call, since the ANSI one could not spell names outside its code
        // page.
        ASSERT_TRUE(write_wide_file(wide_folder + name, ""));
    }
    ASSERT_TRUE(::CreateDirectoryW((wide_folder + L"\u4E2D\u56FD").c_str(), nullptr));

    std::vector<Seen> by_ansi_listing;
    // The expectation is taken from the system at run time, so the test does not fix how each
    // character is converted.
    WIN32_FIND_DATAA found;
    HANDLE listing = ::FindFirstFileA((folder.path() + "*").c_str(), &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    do {
        const std::string name = found.cFileName;
        // The system reports these two entries, but list_folder is expected to leave them out.
        if (name != "." && name != "..") {
            by_ansi_listing.push_back(
                {name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder
                                                                            : EntryKind::File});
        }
    } while (::FindNextFileA(listing, &found));
    ::FindClose(listing);
    std::sort(by_ansi_listing.begin(), by_ansi_listing.end(),
              [](const Seen& a, const Seen& b) { return a.name < b.name; });
    EXPECT_EQ(listed(folder.path()), by_ansi_listing);
}

// The walker meets a folder or file reached twice (links, hard links) only
// once, by the identity of what it opened.
TEST(folder_listing, gives_opened_folders_and_files_their_identity) {
    TemporaryFolder folder;
    ::CreateDirectoryA((folder.path() + "sub").c_str(), nullptr);
    write_file(folder.path() + "a.txt", "x");
    write_file(folder.path() + "other.txt", "x");
    ASSERT_TRUE(::CreateHardLinkA((folder.path() + "b.txt").c_str(),
                                  (folder.path() + "a.txt").c_str(), nullptr));
    // Stays open until the end, because the sub-folder and the files are opened by name relative
    // to it.
    OpenFolder opened;
    ASSERT_TRUE(open_chosen_folder(folder.path().c_str(), opened));
    OpenFolder sub;
    ASSERT_TRUE(open_sub_folder(opened, "sub", sub));
    close_folder(sub);
    EXPECT_TRUE(same_file(sub.identity, folder_identity(folder.path() + "sub\\")));
    OpenedFile a, b, other;
    ASSERT_TRUE(open_file(opened, "a.txt", a));
    ASSERT_TRUE(open_file(opened, "b.txt", b));
    ASSERT_TRUE(open_file(opened, "other.txt", other));
    // a.txt and b.txt are two names of one file, while other.txt has the same content but is a
    // separate file, so equal content alone must not match.
    EXPECT_TRUE(same_file(a.as_opened.identity, b.as_opened.identity));
    EXPECT_FALSE(same_file(a.as_opened.identity, other.as_opened.identity));
    for (OpenedFile* file : {&a, &b, &other}) {
        close_file(*file);
    }
    close_folder(opened);
}

TEST(folder_listing, fails_on_what_cannot_be_listed) {
    TemporaryFolder folder;
    write_file(folder.path() + "a.txt", "x");
    // One path does not exist; the other names a file as if it were a folder.
    for (const std::string& path : {folder.path() + "missing\\", folder.path() + "a.txt\\"}) {
        // Starts with one record, so an empty vector afterwards shows that the old one was dropped
        // and the failed call added none.
        std::vector<ListingRecord> entries(1);
        EXPECT_FALSE(list_path(path, entries)) << path;
        EXPECT_TRUE(entries.empty());
    }
}

TEST(folder_listing, knows_a_folder_under_two_spellings) {
    TemporaryFolder folder;
    ::CreateDirectoryA((folder.path() + "sub").c_str(), nullptr);
    const FileIdentity direct = folder_identity(folder.path());
    // Goes into sub and back out, so the text differs from the direct path and only the identity
    // can show that it is the same folder.
    const FileIdentity round_about = folder_identity(folder.path() + "sub\\..\\");
    const FileIdentity sub = folder_identity(folder.path() + "sub\\");
    EXPECT_TRUE(same_file(direct, round_about));
    // Checked first, because an identity from a failed open could also differ from direct and let
    // the next line pass for the wrong reason.
    EXPECT_TRUE(sub.known);
    EXPECT_FALSE(same_file(direct, sub));
    EXPECT_FALSE(folder_identity(folder.path() + "missing\\").known);
}

TEST(path_exists, is_true_for_files_and_folders_only) {
    TemporaryFolder folder;
    write_file(folder.path() + "a.txt", "x");
    // The folder is asked for with its trailing backslash, the file without one.
    EXPECT_TRUE(path_exists(folder.path().c_str()));
    EXPECT_TRUE(path_exists((folder.path() + "a.txt").c_str()));
    EXPECT_FALSE(path_exists((folder.path() + "missing").c_str()));
}

}  // namespace
