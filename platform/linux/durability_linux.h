#pragma once
// How new content is made to survive a power cut on the file system that
// holds it, so that a file's name never leads to data that is not there yet.
#include <sys/types.h>

#include <cstdint>

#include "platform/linux/device_facts_linux.h"

enum class Durability : std::uint8_t {
    InMemory,       // tmpfs, ramfs: nothing survives a power cut, nothing to sync
    JournalOrders,  // ext4 with a journal, XFS: see replacement_batch_linux.cpp
    EachFile,       // anything else (btrfs, ext2, network file systems): fdatasync each
};

// Asked of the folder the new content is written in, once per device and
// walk (forget_known_devices, platform/linux/device_facts_linux.h).
Durability durability_of(int folder, dev_t device);

// Starts writing the file's data to the disk without waiting, so that the
// disk works on it while the run goes on.
void start_writeback(int fd);

// Waits until the file's data is on the disk, writing what is not yet; false
// when the file system reports that any of it could not be written.
bool wait_for_writeback(int fd);

// fdatasync, which also waits for what the file system needs to find the
// data and for the drive to have it out of its cache.
bool sync_data(int fd);

// The folder's entries, as renames left them, made durable.
bool sync_folder(int folder);
