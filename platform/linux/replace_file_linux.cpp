// Replacing an opened file's content: by a temporary that waits in the batch
// (replacement_batch_linux.cpp) and is then renamed over it, where that
// loses nothing; otherwise in place.
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/device_facts_linux.h"
#include "platform/linux/durability_linux.h"
#include "platform/linux/file_attributes_linux.h"
#include "platform/linux/in_place_linux.h"
#include "platform/linux/name_check_linux.h"
#include "platform/linux/replacement_batch_linux.h"
#include "platform/linux/signals_linux.h"
#include "platform/linux/stat_linux.h"
#include "platform/linux/temporary_file_linux.h"
#include "platform/linux/write_all_linux.h"
#include "platform/linux/write_ring_linux.h"
#include "platform/read_block.h"

namespace {

// CannotReplaceWritten: as CannotReplace, the new content being in the
// temporary and, for a large file, no longer in the caller's block.
enum class Written : std::uint8_t { Done, Failed, CannotReplace, CannotReplaceWritten };

// Small files have their writeback started as soon as they are written, so
// the disk works on them while the walk goes on. A large one is left to the
// wait at the batch's end: started at once, 200 MB cost four times the
// system time (0.48 s against 0.12 s, ext4 on a loop device) and the run
// took longer, with nothing left to overlap with.
constexpr std::uint32_t kStartedAtOnceUpTo = 8u << 20;

// Where each file is synced on its own and the batch's syncs go on the ring
// together, the kernel's workers write the data themselves at the settle:
// started here, the run's thread would queue every file's writes to the
// disk itself (S1, ext4 without a journal, medians of 25 runs taking turns:
// 0.272 s against 0.282 s, and 0.330 s against 0.352 s in a slower hour).
bool starts_writeback_at_once(Durability durability, std::uint32_t length) {
    if (durability == Durability::InMemory || length > kStartedAtOnceUpTo) {
        return false;
    }
    return durability != Durability::EachFile || !write_path_may_use_ring();
}

void drop_temporary(int folder, Temporary& temporary) {
    ::close(temporary.fd);
    temporary.fd = -1;
    if (!temporary.name.empty()) {
        ::unlinkat(folder, temporary.name.c_str(), 0);
    }
}

// Writes the new content to the temporary and gives it everything the
// original carries. Failed: the write failed. CannotReplace(Written): the
// replacement could not be made faithful; the original is untouched.
// `made` is the temporary as created: its identity and owner are all that
// is asked of it, and neither changes with what is written.
Written write_temporary(const OpenedFile& file, const struct stat& original,
                        const unsigned char* data, std::uint32_t length,
                        const Temporary& temporary, struct stat& made) {
    const int original_fd = static_cast<int>(file.handle);
    if (::fstat(temporary.fd, &made) != 0 ||
        !carry_inode_flags(original_fd, original.st_dev, temporary.fd, made.st_dev)) {
        return Written::CannotReplace;
    }
    if (!write_all_giving_back(temporary.fd, data, length)) {
        return Written::Failed;
    }
    if (!carry_owner_attributes_and_mode(original_fd, original, temporary.fd, made)) {
        return Written::CannotReplaceWritten;
    }
    return Written::Done;
}

// A folder descriptor of the batch's own, the batch settled first to free
// some when the process has none left.
int folder_for_batch(const OpenedFile& file) {
    const int folder = static_cast<int>(file.folder);
    if (file.owns_folder) {
        return folder;
    }
    int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        settle_batch();
        copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    }
    return copy;
}

// The batch takes the original and the folder over; the opened file is
// left holding nothing.
WaitingReplacement hand_to_batch(OpenedFile& file, int folder, const Temporary& temporary,
                                 Durability durability) {
    WaitingReplacement waiting;
    waiting.original = static_cast<int>(file.handle);
    waiting.folder = folder;
    waiting.temporary = temporary;
    waiting.name = file.name;
    waiting.as_opened = file.as_opened;
    waiting.durability = durability;
    waiting.on_ring = write_path_on_ring();
    file.handle = -1;
    if (file.owns_folder) {
        file.folder = -1;
        file.owns_folder = false;
    }
    return waiting;
}

// A replacement that could not be made faithful is written in place
// instead, from the caller's block, or, where writing the temporary gave that
// block's pages back, from what the temporary holds, read into `read_back`.
Written take_back_written(const Temporary& temporary, std::uint32_t length,
                          unsigned char*& read_back) {
    if (!gives_back(length)) {
        return Written::CannotReplace;
    }
    std::uint32_t got = 0;
    // Nothing has moved the temporary's offset: pwrite leaves it at 0.
    if (!read_to_end(temporary.fd, length, read_back, got) || got != length) {
        std::free(read_back);
        read_back = nullptr;
        return Written::Failed;
    }
    return Written::CannotReplace;
}

// Where the temporary has a name from the start, interrupts are held from
// before it is made until it is renamed or removed.
Written replace_by_rename(OpenedFile& file, const struct stat& original,
                          const unsigned char* data, std::uint32_t length,
                          Durability durability, FileIdentity& identity_after,
                          unsigned char*& read_back) {
    const int folder = static_cast<int>(file.folder);
    HeldInterrupts held = hold_interrupts();
    Temporary temporary;
    if (!create_temporary(folder, temporary)) {
        release_interrupts(held);
        return Written::CannotReplace;
    }
    const bool named = !temporary.name.empty();
    if (!named) {
        release_interrupts(held);
    }
    struct stat made;
    Written written = write_temporary(file, original, data, length, temporary, made);
    if (written == Written::CannotReplaceWritten) {
        written = take_back_written(temporary, length, read_back);
    }
    const int batch_folder = written == Written::Done ? folder_for_batch(file) : -1;
    if (written == Written::Done && batch_folder < 0) {
        written = Written::Failed;
    }
    if (written == Written::Done) {
        if (starts_writeback_at_once(durability, length)) {
            start_writeback(temporary.fd);
        }
        identity_after = identity_of(made);
        wait_in_batch(hand_to_batch(file, batch_folder, temporary, durability), held);
    } else {
        drop_temporary(folder, temporary);
    }
    if (named) {
        release_interrupts(held);
    }
    return written;
}

// The original as the write path needs it: its stamp, mode, links and
// owner, but not its access time, which behind latency every read makes
// stale, so that a full fstat would be one round trip more.
bool look_at_original(int fd, struct stat& info) {
    constexpr unsigned kAsked = kStampMask | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID;
    struct statx look;
    if (!look_at(fd, kAsked, look) || (look.stx_mask & kAsked) != kAsked) {
        return ::fstat(fd, &info) == 0;
    }
    info = {};
    info.st_dev = makedev(look.stx_dev_major, look.stx_dev_minor);
    info.st_ino = look.stx_ino;
    info.st_mode = look.stx_mode;
    info.st_nlink = look.stx_nlink;
    info.st_uid = look.stx_uid;
    info.st_gid = look.stx_gid;
    info.st_size = static_cast<off_t>(look.stx_size);
    info.st_mtim = {look.stx_mtime.tv_sec, look.stx_mtime.tv_nsec};
    info.st_ctim = {look.stx_ctime.tv_sec, look.stx_ctime.tv_nsec};
    return true;
}

bool has_write_bit(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Asks, without opening the file for writing (which on an overlay mount
// would copy it up into a new file), whether this user may write it.
bool may_write(int folder, const char* name) {
    return ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// Written in place after every replacement before it is settled, so that
// files are still written in walk order; interrupts wait until it is whole.
bool rewrite_now_in_place(const OpenedFile& file, const struct stat& original,
                          const unsigned char* data, std::uint32_t length,
                          Durability durability) {
    settle_batch();
    const HeldInterrupts held = hold_interrupts();
    const bool done = rewrite_in_place(file, original, data, length, durability);
    release_interrupts(held);
    return done;
}

}  // namespace

Replacement replace_or_wait(OpenedFile& file, const unsigned char* data, std::uint32_t length,
                            FileIdentity& identity_after) {
    let_size_limit_fail_writes();
    const int folder = static_cast<int>(file.folder);
    struct stat original;
    // A file without any write bit is read-only for everyone, root included.
    if (!name_is_as_opened(folder, file.name.c_str(), &file.as_opened) ||
        !look_at_original(static_cast<int>(file.handle), original) ||
        !matches(original, file.as_opened) || !has_write_bit(original) ||
        !may_write(folder, file.name.c_str())) {
        return Replacement::Failed;
    }
    identity_after = identity_of(original);
    FileIdentity folder_identity;
    if (!identity_of_descriptor(folder, folder_identity)) {
        return Replacement::Failed;
    }
    const auto folder_device = static_cast<dev_t>(folder_identity.device);
    const Durability durability = durability_of(folder, folder_device);
    // A rename would split a file with several names into two; in an
    // append-only folder the temporary's name could never be removed.
    const bool in_place =
        original.st_nlink > 1 || is_append_only_folder(folder, folder_device);
    unsigned char* read_back = nullptr;
    const Written written = in_place ? Written::CannotReplace
                                     : replace_by_rename(file, original, data, length,
                                                         durability, identity_after, read_back);
    if (written == Written::CannotReplace) {
        const bool done = rewrite_now_in_place(
            file, original, read_back != nullptr ? read_back : data, length, durability);
        std::free(read_back);
        return done ? Replacement::Done : Replacement::Failed;
    }
    return written == Written::Done ? Replacement::Waiting : Replacement::Failed;
}

bool replace_opened_file(OpenedFile& file, const unsigned char* data, std::uint32_t length,
                         FileIdentity& identity_after) {
    const Replacement replacement = replace_or_wait(file, data, length, identity_after);
    if (replacement != Replacement::Waiting) {
        return replacement == Replacement::Done;
    }
    finish_batches();
    return take_last_verdict();
}

SettledReplacements take_settled_replacements(bool all) {
    if (all) {
        finish_batches();
    } else {
        settle_batch_held_long();
    }
    return take_settled();
}
