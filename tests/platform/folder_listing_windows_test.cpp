#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/path_exists.h"
#include "temporary_folder_windows.h"

namespace {

struct Seen {
    std::string name;
    EntryKind kind;
    bool size_known;
    std::uint64_t size;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.name << " kind " << static_cast<int>(seen.kind) << " size "
         << (seen.size_known ? std::to_string(seen.size) : "?");
}

std::vector<Seen> listed(const std::string& folder) {
    std::vector<ListingRecord> entries;
    EXPECT_TRUE(list_folder(folder.c_str(), entries));
    std::vector<Seen> seen;
    for (const ListingRecord& entry : entries) {
        seen.push_back({entry.name, entry.kind, entry.size_known,
                        entry.size_known ? entry.size : 0});
    }
    std::sort(seen.begin(), seen.end(),
              [](const Seen& a, const Seen& b) { return a.name < b.name; });
    return seen;
}

TEST(folder_listing, lists_every_entry_with_its_kind_and_size) {
    TemporaryFolder folder;
    write_file(folder.path() + "a.txt", "12345");
    write_file(folder.path() + "noext", "");
    write_file(folder.path() + "hidden.txt", "123");
    ::SetFileAttributesA((folder.path() + "hidden.txt").c_str(),
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    ::CreateDirectoryA((folder.path() + "sub.d").c_str(), nullptr);

    const std::vector<Seen> expected = {
        {".", EntryKind::Folder, false, 0},      {"..", EntryKind::Folder, false, 0},
        {"a.txt", EntryKind::File, true, 5},     {"hidden.txt", EntryKind::File, true, 3},
        {"noext", EntryKind::File, true, 0},     {"sub.d", EntryKind::Folder, false, 0},
    };
    EXPECT_EQ(listed(folder.path()), expected);
}

const ListingRecord* entry_named(const std::vector<ListingRecord>& entries, const char* name) {
    for (const ListingRecord& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// The walker meets a folder or file reached twice (links, hard links) only
// once, by its identity.
TEST(folder_listing, gives_entries_the_identity_of_what_they_lead_to) {
    TemporaryFolder folder;
    ::CreateDirectoryA((folder.path() + "sub").c_str(), nullptr);
    write_file(folder.path() + "a.txt", "x");
    write_file(folder.path() + "other.txt", "x");
    ASSERT_TRUE(::CreateHardLinkA((folder.path() + "b.txt").c_str(),
                                  (folder.path() + "a.txt").c_str(), nullptr));
    std::vector<ListingRecord> entries;
    ASSERT_TRUE(list_folder(folder.path().c_str(), entries));
    const ListingRecord* sub = entry_named(entries, "sub");
    const ListingRecord* a = entry_named(entries, "a.txt");
    const ListingRecord* b = entry_named(entries, "b.txt");
    const ListingRecord* other = entry_named(entries, "other.txt");
    ASSERT_TRUE(sub && a && b && other);
    EXPECT_TRUE(same_file(sub->identity, folder_identity((folder.path() + "sub\\").c_str())));
    EXPECT_TRUE(same_file(a->identity, b->identity));
    EXPECT_TRUE(other->identity.known);
    EXPECT_FALSE(same_file(a->identity, other->identity));
}

TEST(folder_listing, fails_on_what_cannot_be_listed) {
    TemporaryFolder folder;
    write_file(folder.path() + "a.txt", "x");
    for (const std::string& path : {folder.path() + "missing\\", folder.path() + "a.txt\\"}) {
        std::vector<ListingRecord> entries(1);
        EXPECT_FALSE(list_folder(path.c_str(), entries)) << path;
        EXPECT_TRUE(entries.empty());
    }
}

TEST(folder_listing, knows_a_folder_under_two_spellings) {
    TemporaryFolder folder;
    ::CreateDirectoryA((folder.path() + "sub").c_str(), nullptr);
    const FileIdentity direct = folder_identity(folder.path().c_str());
    const FileIdentity round_about = folder_identity((folder.path() + "sub\\..\\").c_str());
    const FileIdentity sub = folder_identity((folder.path() + "sub\\").c_str());
    EXPECT_TRUE(same_file(direct, round_about));
    EXPECT_TRUE(sub.known);
    EXPECT_FALSE(same_file(direct, sub));
    EXPECT_FALSE(folder_identity((folder.path() + "missing\\").c_str()).known);
}

TEST(path_exists, is_true_for_files_and_folders_only) {
    TemporaryFolder folder;
    write_file(folder.path() + "a.txt", "x");
    EXPECT_TRUE(path_exists(folder.path().c_str()));
    EXPECT_TRUE(path_exists((folder.path() + "a.txt").c_str()));
    EXPECT_FALSE(path_exists((folder.path() + "missing").c_str()));
}

}  // namespace
