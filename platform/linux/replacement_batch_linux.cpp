// The rule that keeps a power cut from emptying a file: a file's name is
// given to new content only once that content is on the disk.
//
// New content is written to an unnamed temporary (which vanishes if the
// process dies) and its writeback is started at once. It waits in a small
// batch, spanning folders, with its original and its folder open. When the
// batch is full, at the end of a walk, or before a file that cannot wait,
// every temporary's writeback is waited for, each with its own verdict
// (sync_file_range WAIT_BEFORE | WRITE | WAIT_AFTER reports that file's
// write errors), and then:
//  - on ext4 with a journal and on XFS, one fdatasync. Both end a page's
//    writeback only once the records that find its data (extents turned
//    from unwritten to written, the new size) are in the journal, and both
//    journals commit strictly in order, each commit first flushing the
//    drive's cache. So a rename, which is journaled after all of that, can
//    never reach the disk without the data it names. The fdatasync forces a
//    commit and a cache flush now, so the batch is durable before any name
//    changes; one suffices because a commit takes everything logged before;
//  - elsewhere (btrfs, which finishes its records after the writeback ends
//    and logs per file; ext2; network file systems), fdatasync on each;
//  - on tmpfs and ramfs nothing: nothing there survives a power cut.
// Only then is each temporary linked to a fresh name and renamed over its
// file, in walk order, each after its own last look at the file, with
// interrupting signals held only around that. Then every folder whose
// entries changed is synced (under a journal, the last one renamed in
// commits them all), so that a file counted as changed is durable when the
// report shows it. Never syncfs: it would wait for other programs'
// data and report their errors as ours.
#include "platform/linux/replacement_batch_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/descriptor_budget.h"
#include "platform/linux/device_facts_linux.h"
#include "platform/linux/in_place_linux.h"
#include "platform/linux/name_check_linux.h"
#include "platform/linux/signals_linux.h"
#include "platform/linux/stat_linux.h"
#include "platform/read_block.h"

namespace {

struct Batch {
    std::vector<WaitingReplacement> waiting;
    std::vector<bool> verdicts;  // settled, not yet handed out
};

Batch batch;

bool is_full(const WaitingReplacement& last) {
    const DescriptorBudget& budget = descriptor_budget();
    const auto highest = static_cast<std::size_t>(
        std::max(last.original, std::max(last.folder, last.temporary.fd)));
    return !last.temporary.name.empty() || batch.waiting.size() >= budget.waiting_replacements ||
           highest >= budget.waiting_ceiling;
}

// Written back and, by the rule above, durable: a verdict for each file.
void make_durable(std::vector<bool>& durable) {
    const WaitingReplacement* last_journaled = nullptr;
    for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
        const WaitingReplacement& each = batch.waiting[at];
        if (each.durability == Durability::InMemory) {
            continue;
        }
        durable[at] = wait_for_writeback(each.temporary.fd);
        if (each.durability == Durability::EachFile) {
            durable[at] = sync_data(each.temporary.fd) && durable[at];
        } else {
            last_journaled = &each;
        }
    }
    // A failed commit fails every file whose durability it was to seal.
    if (last_journaled != nullptr && !sync_data(last_journaled->temporary.fd)) {
        for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
            if (batch.waiting[at].durability == Durability::JournalOrders) {
                durable[at] = false;
            }
        }
    }
}

// Where the system refuses the rename (a sticky folder whose file belongs
// to another user, say) the file is written in place from the temporary.
bool rewrite_from_temporary(const WaitingReplacement& each) {
    struct stat original;
    struct stat made;
    unsigned char* content = nullptr;
    std::uint32_t length = 0;
    // Nothing has moved the temporary's offset: pwrite leaves it at 0.
    if (::fstat(each.original, &original) != 0 || ::fstat(each.temporary.fd, &made) != 0 ||
        !matches(original, each.as_opened) ||
        !read_to_end(each.temporary.fd, static_cast<std::uint64_t>(made.st_size), content, length)) {
        return false;
    }
    OpenedFile file;
    file.handle = each.original;
    file.folder = each.folder;
    file.name = each.name;
    file.as_opened = each.as_opened;
    const bool done = rewrite_in_place(file, original, content, length, each.durability);
    std::free(content);
    return done;
}

enum class Named : std::uint8_t { Done, Failed, Refused };

// Network file systems report a failed write at close: the new content
// takes the name only once its close has succeeded. A refused rename opens
// the temporary again by its name, to be read back.
Named give_file_its_name(WaitingReplacement& each) {
    if (!give_name(each.folder, each.temporary)) {
        return Named::Refused;
    }
    const int fd = each.temporary.fd;
    each.temporary.fd = -1;
    if (::close(fd) != 0 || !name_is_as_opened(each.folder, each.name.c_str(), &each.as_opened)) {
        return Named::Failed;
    }
    const char* temporary = each.temporary.name.c_str();
    if (::renameat(each.folder, temporary, each.folder, each.name.c_str()) == 0) {
        return Named::Done;
    }
    each.temporary.fd =
        ::openat(each.folder, temporary, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return Named::Refused;
}

bool put_in_place(WaitingReplacement& each) {
    const HeldInterrupts held = hold_interrupts();
    Named named = give_file_its_name(each);
    if (named == Named::Done) {
        each.temporary.name.clear();
    } else if (!each.temporary.name.empty()) {
        ::unlinkat(each.folder, each.temporary.name.c_str(), 0);
    }
    bool done = named == Named::Done;
    if (named == Named::Refused && each.temporary.fd >= 0) {
        done = rewrite_from_temporary(each);
    }
    release_interrupts(held);
    return done;
}

FileIdentity identity_of_folder(int folder) {
    FileIdentity identity;
    return identity_of_descriptor(folder, identity) ? identity : FileIdentity{};
}

// Where a journal orders them, syncing the folder of the last file renamed
// on a device commits every rename made before it there; elsewhere each
// folder is synced once, however many of its files the batch renamed.
void sync_changed_folders(const std::vector<bool>& renamed) {
    std::vector<FileIdentity> synced;
    for (std::size_t at = batch.waiting.size(); at-- > 0;) {
        const WaitingReplacement& each = batch.waiting[at];
        if (!renamed[at] || each.durability == Durability::InMemory) {
            continue;
        }
        const FileIdentity folder = identity_of_folder(each.folder);
        bool covered = false;
        for (const FileIdentity& done : synced) {
            covered = covered || same_file(done, folder) ||
                      (each.durability == Durability::JournalOrders &&
                       done.device == folder.device);
        }
        if (!covered) {
            sync_folder(each.folder);
            synced.push_back(folder);
        }
    }
}

void close_descriptors(WaitingReplacement& each) {
    for (int* fd : {&each.original, &each.folder, &each.temporary.fd}) {
        if (*fd >= 0) {
            ::close(*fd);
        }
        *fd = -1;
    }
}

}  // namespace

void wait_in_batch(WaitingReplacement replacement) {
    batch.waiting.push_back(std::move(replacement));
    if (is_full(batch.waiting.back())) {
        settle_batch();
    }
}

void settle_batch() {
    if (batch.waiting.empty()) {
        return;
    }
    std::vector<bool> done(batch.waiting.size(), true);
    make_durable(done);
    for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
        WaitingReplacement& each = batch.waiting[at];
        if (!done[at] && !each.temporary.name.empty()) {
            ::unlinkat(each.folder, each.temporary.name.c_str(), 0);
        }
        done[at] = done[at] && put_in_place(each);
    }
    sync_changed_folders(done);
    for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
        close_descriptors(batch.waiting[at]);
        batch.verdicts.push_back(done[at]);
    }
    batch.waiting.clear();
}

SettledReplacements take_settled() {
    SettledReplacements settled;
    for (const bool done : batch.verdicts) {
        ++(done ? settled.replaced : settled.failed);
    }
    batch.verdicts.clear();
    return settled;
}

bool take_last_verdict() {
    const bool done = !batch.verdicts.empty() && batch.verdicts.back();
    if (!batch.verdicts.empty()) {
        batch.verdicts.pop_back();
    }
    return done;
}
