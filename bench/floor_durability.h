#pragma once
// The durability calls the floors make with --sync, by the program's rule:
// new content is written back and synced before it takes the file's name,
// many files waiting for one sync where the file system's journal orders a
// rename after the data it names (ext4 with a journal, XFS), each file
// synced on its own elsewhere, nothing on file systems in memory; the
// folders whose entries changed are synced after the renames.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/durability_linux.h"

enum class FloorDurability { None, JournalOrders, EachFile };

// Asked once per run of the folder the files are written in, by the
// program's own rule (an ext4 made without a journal syncs each file).
inline FloorDurability floor_durability(int folder, bool synced) {
    struct stat about {};
    if (!synced) {
        return FloorDurability::None;
    }
    if (::fstat(folder, &about) != 0) {
        return FloorDurability::EachFile;
    }
    switch (durability_of(folder, about.st_dev)) {
        case Durability::InMemory: return FloorDurability::None;
        case Durability::JournalOrders: return FloorDurability::JournalOrders;
        case Durability::EachFile: break;
    }
    return FloorDurability::EachFile;
}

// As soon as a temporary is written: the disk starts on it meanwhile.
inline void floor_start_writeback(int fd, FloorDurability durability) {
    if (durability != FloorDurability::None) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

// For each waiting temporary, before any takes its name; `last` says
// whether it is the last of its batch, whose sync seals a journaled batch.
inline bool floor_make_durable(int fd, FloorDurability durability, bool last) {
    if (durability == FloorDurability::None) {
        return true;
    }
    if (durability == FloorDurability::EachFile) {
        return ::fdatasync(fd) == 0;
    }
    bool durable = ::sync_file_range(fd, 0, 0,
                                     SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                         SYNC_FILE_RANGE_WAIT_AFTER) == 0;
    if (last) {
        durable = ::fdatasync(fd) == 0 && durable;
    }
    return durable;
}

// Once per folder whose entries the batch changed.
inline void floor_sync_folder(int folder, FloorDurability durability) {
    if (durability != FloorDurability::None) {
        ::fsync(folder);
    }
}
