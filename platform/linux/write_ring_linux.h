#pragma once
// Behind latency the steps of settling a batch (the temporaries' syncs and
// closes, the last looks by name, the renames, the originals' closes) are
// each one round trip per file. On a ring of the batches' own they are sent
// together, one step for every file at once, from the run's one thread. The
// read-ahead's ring is left to the read-ahead: its completions never mix
// with these. On a local disk only the syncs of files synced each on its
// own go there, so that they are waited for together.
#include <liburing.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Kept in `results` for a request the ring did not do (no ring, a kind the
// kernel lacks or refused): the caller makes the plain call instead.
constexpr int kNotOnRing = -0x7fffffff;

// Whether the batch's steps go on the ring: behind latency, where the
// read-ahead runs on the ring, or wherever the ring is forced on.
bool write_path_on_ring();

// Whether any step may go on the ring: anywhere unless the ring is forced
// off (the syncs of files synced each on its own go there on a local disk).
bool write_path_may_use_ring();

// Fills `results` with each request's result (a negative errno on failure):
// `prepare` fills the request for entry `at`, of kind `op` (IORING_OP_...).
// Entries for which `wanted` is false are left as they are in `results`.
void run_on_ring(int op, const std::vector<bool>& wanted,
                 const std::function<void(io_uring_sqe*, std::size_t)>& prepare,
                 std::vector<int>& results);

// Sends a folder's sync, after which the folder is closed, a file's data
// sync, after which the file stays open, or a close, for the kernel's
// workers to do while the walk goes on. Returns the request's ticket, under
// which wait_for_unwaited gives its result, or kNotSent where the ring does
// not take it: the caller does it.
enum class Unwaited : std::uint8_t { Close, FolderSync, DataSync };
constexpr std::ptrdiff_t kNotSent = -1;
std::ptrdiff_t send_unwaited(int fd, Unwaited kind);
void submit_unwaited();

// Waits until every request sent by send_unwaited is done, and gives each
// one's result by its ticket: 0, or a negative errno (-EIO where the ring
// failed and whether it was done is not known).
std::vector<int> wait_for_unwaited();

// Waits for what is in flight, then ends the ring, if one was started.
void stop_write_ring();
