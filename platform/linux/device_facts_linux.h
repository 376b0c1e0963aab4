#pragma once
// What the write path learns of a file system once per device and walk
// rather than once per changed file: a device's numbers may be given to
// another file system once it is unmounted, so nothing is kept longer.
#include <sys/types.h>

#include <cstdint>

#include "platform/file_access.h"

struct DeviceFacts {
    dev_t device = 0;
    bool durability_known = false;
    std::uint8_t durability = 0;      // a Durability, once known
    bool keeps_no_inode_flags = false;  // FS_IOC_GETFLAGS refused as unknown there
};

// The facts of `device`, an empty record the first time it is asked.
DeviceFacts& facts_of(dev_t device);

// Whatever was learnt is asked afresh (at each walk).
void forget_known_devices();

// The device and inode of an opened descriptor, which never change while it
// is open: asked without making a network or user-space file system fetch
// fresh attributes (AT_STATX_DONT_SYNC), so that it costs no round trip.
bool identity_of_descriptor(int fd, FileIdentity& identity);
