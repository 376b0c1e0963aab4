/*
 * Keeps a process-wide list of device records that callers fill in through the returned reference,
 * and separately reads an open descriptor's identity.
 */
#include "platform/linux/device_facts_linux.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "platform/linux/stat_linux.h"

namespace {

std::vector<DeviceFacts> known_devices;

}  // namespace

DeviceFacts& facts_of(dev_t device) {
    for (DeviceFacts& known : known_devices) {
        if (known.device == device) {
            return known;
        }
    }
    DeviceFacts facts;
    facts.device = device;
    // Growth may move the records, invalidating references from earlier calls.
    known_devices.push_back(facts);
    return known_devices.back();
}

void forget_known_devices() { known_devices.clear(); }

bool identity_of_descriptor(int fd, FileIdentity& identity) {
    struct statx info;
    // The mask names only the inode because statx fills in device numbers regardless.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO,
                &info) != 0) {
        return false;
    }
    identity = identity_of(info);
    return true;
}
