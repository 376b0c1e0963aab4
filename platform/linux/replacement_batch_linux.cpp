// The rule that keeps a power cut from emptying a file: a file's name is
// given to new content only once that content is on the disk.
//
// New content is written to an unnamed temporary (which vanishes if the
// process dies) and, unless the kernel's workers are to write it in their
// syncs (platform/linux/replace_file_linux.cpp), its writeback is started
// at once. It waits in a small batch, spanning folders, with its original
// and its folder open. When the batch is full, at the end of a walk, or
// before a file that cannot wait:
//  - on ext4 with a journal and on XFS, every temporary's writeback is
//    waited for, each with its own verdict (sync_file_range WAIT_BEFORE |
//    WRITE | WAIT_AFTER reports that file's write errors), then one
//    fdatasync. Both end a page's writeback only once the records that
//    find its data (extents turned from unwritten to written, the new
//    size) are in the journal, and both journals commit strictly in order,
//    each commit first flushing the drive's cache. So a rename, which is
//    journaled after all of that, can never reach the disk without the data
//    it names. The fdatasync forces a commit and a cache flush now, so the
//    batch is durable before any name changes; one suffices because a
//    commit takes everything logged before;
//  - elsewhere (btrfs, which finishes its records after the writeback ends
//    and logs per file; ext2; network file systems), fdatasync on each,
//    which writes what is left, waits and reports that file's errors;
//  - on tmpfs and ramfs nothing: nothing there survives a power cut.
// Only then is each temporary linked to a fresh name and renamed over its
// file, in walk order, each after its own last look at the file, with
// interrupting signals held only around that. Then every folder whose
// entries changed is synced (under a journal, the last one renamed in
// commits them all), so that a file counted as changed is durable when the
// report shows it: a folder's sync that fails fails every file whose rename
// it was to make durable, though its name may show the new content until a
// power cut. Never syncfs: it would wait for other programs'
// data and report their errors as ours.
//
// Behind latency (platform/linux/write_ring_linux.h) each of those steps is
// one round trip per file, so each is sent for every file of the batch at
// once on a ring: the temporaries' fdatasyncs, then their closes, then,
// after every last look, the renames, then the originals' closes. The
// renames are then in flight together and may reach the server in any
// order; that loses nothing there, since every one of them names content
// already durable, each file is old or new whole, and none is reported
// before every folder is synced. A temporary that has a name from the start
// (FUSE refuses unnamed ones) then waits in the batch too, with interrupts
// held from its making until the batch is settled, which is at the latest
// a quarter of a second later (settle_batch_held_long).
//
// On a local disk the steps stay plain calls but for the syncs where each
// file is synced on its own: the batch's fdatasyncs, and then its folders'
// fsyncs, go on the ring together, so the kernel's workers wait for them
// at once and the drive writes their inodes and flushes its cache for many
// instead of one after another (S1 on ext4 without a journal: bench/);
// and for the last closes, which free the replaced content. Nothing waits
// for the folders' syncs and the last closes but the next settle, which
// needs their descriptors (or this one, where the limit leaves no room for
// two batches), and the report (finish_batches): the walk goes on while
// the kernel's workers do them. A full batch of such files has its
// fdatasyncs sent the same way, and is settled (named, folders synced) when
// the next batch is full or anything else asks for a settle.
#include "platform/linux/replacement_batch_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/descriptor_budget.h"
#include "platform/linux/descriptor_budget_linux.h"
#include "platform/linux/device_facts_linux.h"
#include "platform/linux/in_place_linux.h"
#include "platform/linux/name_check_linux.h"
#include "platform/linux/signals_linux.h"
#include "platform/linux/stat_linux.h"
#include "platform/linux/write_ring_linux.h"
#include "platform/read_block.h"

namespace {

struct Batch {
    std::vector<WaitingReplacement> waiting;
    // A full batch whose temporaries' syncs are in flight while the next one
    // fills, and each one's ticket and then result (write_ring_linux.h).
    std::vector<WaitingReplacement> syncing;
    std::vector<std::ptrdiff_t> sync_tickets;
    std::vector<int> sync_results;
    std::vector<bool> verdicts;  // settled, not yet handed out
    // The last settle's verdicts, held back until the folders' syncs that
    // make them durable are done, and the ticket of each one's sync
    // (write_ring_linux.h) where one is still in flight.
    std::vector<bool> unsynced;
    std::vector<std::ptrdiff_t> synced_by;
    HeldInterrupts held;         // while named temporaries wait on the ring
    std::int64_t held_since = 0; // ns on the monotonic clock
};

// A named temporary keeps interrupts held while the walk goes on; a batch
// that has held them this long is settled at the next file, so that Ctrl+C
// or a polite kill is answered within about this much plus one settle.
constexpr std::int64_t kLongestHold = 250 * 1000000LL;

std::int64_t now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Batch batch;

std::size_t highest_descriptor_of(const WaitingReplacement& last) {
    return static_cast<std::size_t>(
        std::max(last.original, std::max(last.folder, last.temporary.fd)));
}

bool is_full(const WaitingReplacement& last) {
    const DescriptorBudget& budget = descriptor_budget();
    const std::size_t highest = highest_descriptor_of(last);
    return (!last.temporary.name.empty() && !last.on_ring) ||
           batch.waiting.size() >= budget.waiting_replacements ||
           highest >= budget.waiting_ceiling;
}

bool on_ring(std::size_t at) { return batch.waiting[at].on_ring; }

// A result from the ring, or from the plain call where the ring did not
// take the request: 0 or a negative errno either way.
template <typename PlainCall>
int result_of(int from_ring, PlainCall plain_call) {
    if (from_ring != kNotOnRing) {
        return from_ring;
    }
    return plain_call() ? 0 : -errno;
}

std::ptrdiff_t waiting_with(Durability durability) {
    return std::count_if(batch.waiting.begin(), batch.waiting.end(),
                         [durability](const WaitingReplacement& each) {
                             return each.durability == durability;
                         });
}

// The temporaries that are synced each on its own, all at once on the ring
// where there are several (see above).
void sync_each_file(std::vector<bool>& durable) {
    const bool many = waiting_with(Durability::EachFile) > 1 && write_path_may_use_ring();
    std::vector<bool> wanted(batch.waiting.size());
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        wanted[at] = batch.waiting[at].durability == Durability::EachFile && (on_ring(at) || many);
    }
    std::vector<int> results(wanted.size(), kNotOnRing);
    if (batch.sync_results.size() == wanted.size()) {
        results = batch.sync_results;  // sent ahead (send_syncs_ahead)
    } else {
        run_on_ring(IORING_OP_FSYNC, wanted, [](io_uring_sqe* request, std::size_t at) {
            io_uring_prep_fsync(request, batch.waiting[at].temporary.fd, IORING_FSYNC_DATASYNC);
        }, results);
    }
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        if (batch.waiting[at].durability != Durability::EachFile) {
            continue;
        }
        const int fd = batch.waiting[at].temporary.fd;
        durable[at] = result_of(results[at], [fd] { return sync_data(fd); }) == 0 && durable[at];
    }
}

// Written back and, by the rule above, durable: a verdict for each file.
void make_durable(std::vector<bool>& durable) {
    const WaitingReplacement* last_journaled = nullptr;
    for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
        const WaitingReplacement& each = batch.waiting[at];
        if (each.durability == Durability::InMemory || each.durability == Durability::EachFile) {
            continue;
        }
        durable[at] = wait_for_writeback(each.temporary.fd);
        if (each.durability == Durability::JournalOrders) {
            last_journaled = &each;
        }
    }
    sync_each_file(durable);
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

// After a rename, or after the failure to give the name: the temporary's
// own name removed unless the file has it now, and a refused rename made
// good by writing in place.
bool finish(WaitingReplacement& each, Named named) {
    if (named == Named::Done) {
        each.temporary.name.clear();
    } else if (!each.temporary.name.empty()) {
        ::unlinkat(each.folder, each.temporary.name.c_str(), 0);
    }
    if (named == Named::Refused && each.temporary.fd >= 0) {
        return rewrite_from_temporary(each);
    }
    return named == Named::Done;
}

bool put_in_place(WaitingReplacement& each) {
    const HeldInterrupts held = hold_interrupts();
    const bool done = finish(each, give_file_its_name(each));
    release_interrupts(held);
    return done;
}

// give_file_its_name for every file of the batch at once: each step (the
// closes, the last looks, the renames) is sent for all of them before the
// next, the closes and renames together on the ring.
void close_temporaries(const std::vector<bool>& wanted, std::vector<Named>& named) {
    std::vector<int> results(wanted.size(), kNotOnRing);
    run_on_ring(IORING_OP_CLOSE, wanted, [](io_uring_sqe* request, std::size_t at) {
        io_uring_prep_close(request, batch.waiting[at].temporary.fd);
    }, results);
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        if (!wanted[at]) {
            continue;
        }
        const int fd = batch.waiting[at].temporary.fd;
        batch.waiting[at].temporary.fd = -1;
        if (result_of(results[at], [fd] { return ::close(fd) == 0; }) != 0) {
            named[at] = Named::Failed;
        }
    }
}

void rename_temporaries(const std::vector<bool>& wanted, std::vector<Named>& named) {
    std::vector<int> results(wanted.size(), kNotOnRing);
    run_on_ring(IORING_OP_RENAMEAT, wanted, [](io_uring_sqe* request, std::size_t at) {
        const WaitingReplacement& each = batch.waiting[at];
        io_uring_prep_renameat(request, each.folder, each.temporary.name.c_str(), each.folder,
                               each.name.c_str(), 0);
    }, results);
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        if (!wanted[at]) {
            continue;
        }
        WaitingReplacement& each = batch.waiting[at];
        const char* temporary = each.temporary.name.c_str();
        const int renamed = result_of(results[at], [&each, temporary] {
            return ::renameat(each.folder, temporary, each.folder, each.name.c_str()) == 0;
        });
        if (renamed == 0) {
            named[at] = Named::Done;
            continue;
        }
        each.temporary.fd =
            ::openat(each.folder, temporary, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        named[at] = Named::Refused;
    }
}

// The last look stays a plain call: it is answered from what the client
// knows of the file, with no round trip, and the renames follow it at once.
void put_all_in_place(std::vector<bool>& done) {
    const std::size_t count = batch.waiting.size();
    std::vector<Named> named(count, Named::Failed);
    std::vector<bool> wanted(count, false);
    const HeldInterrupts held = hold_interrupts();
    for (std::size_t at = 0; at < count; ++at) {
        if (done[at]) {
            const bool has_name = give_name(batch.waiting[at].folder, batch.waiting[at].temporary);
            named[at] = has_name ? Named::Done : Named::Refused;
            wanted[at] = has_name;
        }
    }
    close_temporaries(wanted, named);
    for (std::size_t at = 0; at < count; ++at) {
        const WaitingReplacement& each = batch.waiting[at];
        wanted[at] = wanted[at] && named[at] == Named::Done &&
                     name_is_as_opened(each.folder, each.name.c_str(), &each.as_opened);
        if (done[at] && named[at] == Named::Done && !wanted[at]) {
            named[at] = Named::Failed;
        }
    }
    rename_temporaries(wanted, named);
    for (std::size_t at = 0; at < count; ++at) {
        done[at] = done[at] && finish(batch.waiting[at], named[at]);
    }
    release_interrupts(held);
}

FileIdentity identity_of_folder(int folder) {
    FileIdentity identity;
    return identity_of_descriptor(folder, identity) ? identity : FileIdentity{};
}

constexpr std::size_t kNoFolderSync = static_cast<std::size_t>(-1);

// Where a journal orders them, syncing the folder of the last file renamed
// on a device commits every rename made before it there; elsewhere each
// folder is synced once, however many of its files the batch renamed.
// Gives, for each entry, the index of the sync that makes its rename
// durable in `folders`, the entries whose folders are synced.
std::vector<std::size_t> folder_syncs(const std::vector<bool>& renamed,
                                      std::vector<std::size_t>& folders) {
    std::vector<std::size_t> covered_by(batch.waiting.size(), kNoFolderSync);
    std::vector<FileIdentity> synced;
    for (std::size_t at = batch.waiting.size(); at-- > 0;) {
        const WaitingReplacement& each = batch.waiting[at];
        if (!renamed[at] || each.durability == Durability::InMemory) {
            continue;
        }
        const FileIdentity folder = identity_of_folder(each.folder);
        for (std::size_t sync = 0; sync < synced.size() && covered_by[at] == kNoFolderSync;
             ++sync) {
            if (same_file(synced[sync], folder) ||
                (each.durability == Durability::JournalOrders &&
                 synced[sync].device == folder.device)) {
                covered_by[at] = sync;
            }
        }
        if (covered_by[at] == kNoFolderSync) {
            covered_by[at] = folders.size();
            folders.push_back(at);
            synced.push_back(folder);
        }
    }
    return covered_by;
}

// A folder the system offers no sync for (EINVAL) has nothing to wait for,
// as in memory; any other failure leaves its renames maybe undone by a
// power cut, and the files it was to make durable are not counted changed.
bool folder_sync_failed(int result) { return result != 0 && result != -EINVAL; }

// Where the ring may be used the folders are synced together, as the files
// were, by the kernel's workers while the walk goes on: their files'
// verdicts wait for them (settle_folder_syncs), and each folder's
// descriptor is closed once its sync is done.
void sync_changed_folders(std::vector<bool>& done) {
    std::vector<std::size_t> folders;
    const std::vector<std::size_t> covered_by = folder_syncs(done, folders);
    const bool together = folders.size() > 1 && write_path_may_use_ring();
    std::vector<std::ptrdiff_t> tickets(folders.size(), kNotSent);
    std::vector<bool> failed(folders.size(), false);
    for (std::size_t sync = 0; sync < folders.size(); ++sync) {
        int& folder = batch.waiting[folders[sync]].folder;
        tickets[sync] = together ? send_unwaited(folder, Unwaited::FolderSync) : kNotSent;
        if (tickets[sync] != kNotSent) {
            folder = -1;  // closed once its sync is done (write_ring_linux)
        } else {
            failed[sync] = folder_sync_failed(sync_folder(folder) ? 0 : -errno);
        }
    }
    for (std::size_t at = 0; at < done.size(); ++at) {
        const std::size_t sync = covered_by[at];
        batch.synced_by.push_back(sync == kNoFolderSync ? kNotSent : tickets[sync]);
        done[at] = done[at] && (sync == kNoFolderSync || !failed[sync]);
    }
}

// The result of each sync sent ahead, kNotOnRing where it was not sent.
void take_sync_results(const std::vector<int>& results) {
    batch.sync_results.assign(batch.sync_tickets.size(), kNotOnRing);
    for (std::size_t at = 0; at < batch.sync_tickets.size(); ++at) {
        const std::ptrdiff_t ticket = batch.sync_tickets[at];
        if (ticket != kNotSent) {
            batch.sync_results[at] = static_cast<std::size_t>(ticket) < results.size()
                                         ? results[static_cast<std::size_t>(ticket)]
                                         : -EIO;
        }
    }
    batch.sync_tickets.clear();
}

// The verdicts of the last settle, handed out once its folders' syncs are
// done, and the results of the syncs sent ahead.
void settle_folder_syncs() {
    const std::vector<int> results = wait_for_unwaited();
    take_sync_results(results);
    for (std::size_t at = 0; at < batch.unsynced.size(); ++at) {
        const std::ptrdiff_t ticket = batch.synced_by[at];
        const bool failed = ticket != kNotSent &&
                            (static_cast<std::size_t>(ticket) >= results.size() ||
                             folder_sync_failed(results[static_cast<std::size_t>(ticket)]));
        batch.verdicts.push_back(batch.unsynced[at] && !failed);
    }
    batch.unsynced.clear();
    batch.synced_by.clear();
}

void close_descriptors(WaitingReplacement& each) {
    for (int* fd : {&each.original, &each.folder, &each.temporary.fd}) {
        if (*fd >= 0) {
            ::close(*fd);
        }
        *fd = -1;
    }
}

// Behind latency closing an original is a round trip (a flush); on a local
// disk, closing one whose name went to the new content frees the old
// content (about 0.15 ms a small file on ext4, more where the file system
// discards the freed blocks at once). Either way the batch's descriptors
// are closed by the kernel's workers while the walk goes on.
void close_all_on_ring() {
    for (WaitingReplacement& each : batch.waiting) {
        for (int* fd : {&each.original, &each.folder, &each.temporary.fd}) {
            if (*fd >= 0 && send_unwaited(*fd, Unwaited::Close) == kNotSent) {
                ::close(*fd);
            }
            *fd = -1;
        }
    }
}

// In memory the closes cost too little to pay for the kernel's workers
// (S4 in /dev/shm: 0.216 s on the ring against 0.208 s).
bool closes_go_to_workers() {
    const auto on_a_disk = static_cast<std::ptrdiff_t>(batch.waiting.size()) -
                           waiting_with(Durability::InMemory);
    return on_a_disk > 1 && write_path_may_use_ring();
}

bool any_on_ring() {
    for (const WaitingReplacement& each : batch.waiting) {
        if (each.on_ring) {
            return true;
        }
    }
    return false;
}

void remove_failed_temporaries(const std::vector<bool>& done) {
    for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
        WaitingReplacement& each = batch.waiting[at];
        if (!done[at] && !each.temporary.name.empty()) {
            ::unlinkat(each.folder, each.temporary.name.c_str(), 0);
        }
    }
}

// Settles what is in batch.waiting, as described at the top; the
// interrupts held for its named temporaries are the caller's to give back.
void settle_waiting() {
    // What the last settle left in flight holds descriptors this one needs.
    settle_folder_syncs();
    const bool ring = any_on_ring();
    std::vector<bool> done(batch.waiting.size(), true);
    make_durable(done);
    batch.sync_results.clear();
    remove_failed_temporaries(done);
    if (ring) {
        put_all_in_place(done);
    } else {
        for (std::size_t at = 0; at < batch.waiting.size(); ++at) {
            done[at] = done[at] && put_in_place(batch.waiting[at]);
        }
    }
    sync_changed_folders(done);
    if (ring || closes_go_to_workers()) {
        close_all_on_ring();
    } else {
        for (WaitingReplacement& each : batch.waiting) {
            close_descriptors(each);
        }
    }
    submit_unwaited();
    batch.unsynced = done;
    if (!room_for_batches(2)) {
        settle_folder_syncs();
    }
    batch.waiting.clear();
}

// The batch sent ahead is settled, its temporaries' syncs being done.
void settle_syncing() {
    if (batch.syncing.empty()) {
        return;
    }
    std::vector<WaitingReplacement> filling = std::move(batch.waiting);
    batch.waiting = std::move(batch.syncing);
    batch.syncing.clear();
    settle_waiting();
    batch.waiting = std::move(filling);
}

// A full batch of files on a local disk, each synced on its own and with
// no name of its own, can have its syncs in flight while the next one fills
// (the run's thread waited about 7 ms a batch on 200,000 files otherwise),
// where the limit leaves room for the descriptors of three batches: this
// one, the next, and the last one's being closed. Nothing takes a name
// before it is settled, so a killed run leaves the same files either way.
bool can_send_syncs_ahead() {
    if (batch.waiting.size() < 2 || !write_path_may_use_ring() || !room_for_batches(3)) {
        return false;
    }
    for (const WaitingReplacement& each : batch.waiting) {
        if (each.durability != Durability::EachFile || each.on_ring ||
            !each.temporary.name.empty()) {
            return false;
        }
    }
    return true;
}

void send_syncs_ahead() {
    settle_syncing();
    batch.syncing = std::move(batch.waiting);
    batch.waiting.clear();
    batch.sync_tickets.clear();
    for (const WaitingReplacement& each : batch.syncing) {
        batch.sync_tickets.push_back(send_unwaited(each.temporary.fd, Unwaited::DataSync));
    }
    submit_unwaited();
}

void settle_full_batch() {
    const std::size_t highest = highest_descriptor_of(batch.waiting.back());
    if (highest < descriptor_budget().waiting_ceiling && can_send_syncs_ahead()) {
        send_syncs_ahead();
    } else {
        settle_batch();
    }
}

}  // namespace

void wait_in_batch(WaitingReplacement replacement, HeldInterrupts& held) {
    const bool named = !replacement.temporary.name.empty();
    batch.waiting.push_back(std::move(replacement));
    if (named && held.held && !batch.held.held) {
        batch.held = held;
        batch.held_since = now_ns();
        held.held = false;
    }
    if (is_full(batch.waiting.back())) {
        settle_full_batch();
    }
}

void settle_batch() {
    settle_syncing();
    if (!batch.waiting.empty()) {
        settle_waiting();
    }
    const HeldInterrupts held = batch.held;
    batch.held = HeldInterrupts{};
    release_interrupts(held);
}

void finish_batches() {
    settle_batch();
    settle_folder_syncs();
    stop_write_ring();
}

void settle_batch_held_long() {
    if (batch.held.held && now_ns() - batch.held_since >= kLongestHold) {
        settle_batch();
    }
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
