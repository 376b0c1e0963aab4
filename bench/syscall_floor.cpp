// The floor a run over a tree is measured against: only the system calls the
// job needs. Each folder is opened relative to its parent, listed with
// getdents64 and closed; each file whose name ends in SUFFIX is opened
// relative to its folder, sized with fstat, read in one read and closed;
// a file that holds NEEDLE gets its new content (every occurrence replaced)
// in an unnamed temporary, which is linked to a name, looked at by the
// file's name once more (fstatat: still the file that was read?) and
// renamed over it. With --sync the durability calls of floor_durability.h
// are added: the changed files wait in a batch of up to 128, as many as the
// program keeps waiting. Nothing else: no mask matching beyond the suffix,
// no identity set, no attributes carried, no signals held.
//   syscall_floor [--sync] FOLDER SUFFIX NEEDLE REPLACEMENT
// Prints the files read and the files changed; exits 1 on any failure.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor_durability.h"

namespace {

struct Job {
    std::string_view suffix;
    std::string_view needle;
    std::string_view replacement;
    FloorDurability durability = FloorDurability::None;
};

struct Waiting {
    int temporary;
    int folder;           // a duplicate: the walk closes its own
    std::size_t folder_number;
    std::string name;
    std::string temporary_name;  // empty while the temporary is unnamed
    dev_t device;
    ino_t inode;
};

constexpr std::size_t kBatch = 128;

Job job;
std::vector<char> content;
std::string edited;
std::vector<Waiting> batch;
std::size_t files_read = 0;
std::size_t files_changed = 0;
std::size_t folders_opened = 0;
std::size_t temporaries_named = 0;
bool failed = false;

bool ends_with(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// False when the needle is not there; otherwise `edited` holds the new content.
bool edit(std::string_view text) {
    const char* at = static_cast<const char*>(
        ::memmem(text.data(), text.size(), job.needle.data(), job.needle.size()));
    if (at == nullptr) {
        return false;
    }
    edited.clear();
    std::size_t from = 0;
    while (at != nullptr) {
        const auto found = static_cast<std::size_t>(at - text.data());
        edited.append(text.data() + from, found - from);
        edited.append(job.replacement);
        from = found + job.needle.size();
        at = static_cast<const char*>(::memmem(text.data() + from, text.size() - from,
                                                job.needle.data(), job.needle.size()));
    }
    edited.append(text.data() + from, text.size() - from);
    return true;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// An unnamed temporary where the file system has them (not on FUSE or NFS),
// otherwise one named at once.
int create_temporary(int folder, mode_t mode, std::string& name) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        return fd;
    }
    name = ".floor-" + std::to_string(temporaries_named++);
    return ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
}

bool put_in_place(const Waiting& each) {
    std::string temporary = each.temporary_name;
    const std::string& name = each.name;
    bool done = true;
    if (temporary.empty()) {
        temporary = ".floor-" + std::to_string(temporaries_named++);
        done = ::linkat(each.temporary, "", each.folder, temporary.c_str(), AT_EMPTY_PATH) == 0;
    }
    done = ::close(each.temporary) == 0 && done;
    struct stat now {};
    done = done && ::fstatat(each.folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == each.device && now.st_ino == each.inode;
    done = done && ::renameat(each.folder, temporary.c_str(), each.folder, name.c_str()) == 0;
    files_changed += done;
    return done;
}

void settle_batch() {
    for (std::size_t at = 0; at < batch.size(); ++at) {
        failed |= !floor_make_durable(batch[at].temporary, job.durability, at + 1 == batch.size());
    }
    std::size_t last_synced_folder = static_cast<std::size_t>(-1);
    for (const Waiting& each : batch) {
        failed |= !put_in_place(each);
    }
    for (const Waiting& each : batch) {
        if (each.folder_number != last_synced_folder) {
            floor_sync_folder(each.folder, job.durability);
            last_synced_folder = each.folder_number;
        }
        if (job.durability != FloorDurability::None) {
            ::close(each.folder);
        }
    }
    batch.clear();
}

void replace(int folder, std::size_t folder_number, const char* name, const struct stat& original) {
    std::string temporary_name;
    const int temporary = create_temporary(folder, original.st_mode & 07777, temporary_name);
    if (temporary < 0 || !write_all(temporary, edited)) {
        failed = true;
        return;
    }
    floor_start_writeback(temporary, job.durability);
    const int batch_folder =
        job.durability == FloorDurability::None ? folder : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    batch.push_back({temporary, batch_folder, folder_number, name, temporary_name,
                     original.st_dev, original.st_ino});
    if (job.durability == FloorDurability::None || batch.size() >= kBatch) {
        settle_batch();
    }
}

void visit_file(int folder, std::size_t folder_number, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOATIME | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        failed = true;
        return;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (content.size() < size) {
        content.resize(size);
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, content.data() + done, size - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    ++files_read;
    if (edit(std::string_view(content.data(), done))) {
        replace(folder, folder_number, name, status);
    }
}

void visit_folder(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        failed = true;
        return;
    }
    const std::size_t folder_number = folders_opened++;
    std::vector<std::string> sub_folders;
    alignas(8) char listing[32768];
    for (;;) {
        const ssize_t got = ::getdents64(folder, listing, sizeof listing);
        if (got <= 0) {
            failed |= got < 0;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            if (entry->d_name[0] == '.') {
                continue;
            }
            if (entry->d_type == DT_DIR) {
                sub_folders.emplace_back(entry->d_name);
            } else if (entry->d_type == DT_REG && ends_with(entry->d_name, job.suffix)) {
                visit_file(folder, folder_number, entry->d_name);
            }
        }
    }
    for (const std::string& sub_folder : sub_folders) {
        visit_folder(folder, sub_folder.c_str());
    }
    // Without --sync every replacement is settled at once, so none waits
    // on this folder's descriptor.
    ::close(folder);
}

}  // namespace

int main(int argc, char** argv) {
    bool synced = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
    if (argc != 5 + synced || std::strlen(argv[3 + synced]) == 0) {
        std::fputs("usage: syscall_floor [--sync] FOLDER SUFFIX NEEDLE REPLACEMENT\n", stderr);
        return 2;
    }
    job.suffix = argv[2 + synced];
    job.needle = argv[3 + synced];
    job.replacement = argv[4 + synced];
    ::umask(0);
    const int root = ::open(argv[1 + synced], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1 + synced]);
        return 1;
    }
    job.durability = floor_durability(root, synced);
    visit_folder(root, ".");
    settle_batch();
    std::printf("%zu files read, %zu changed\n", files_read, files_changed);
    return failed ? 1 : 0;
}
