#pragma once
// Giving a replacement file everything the original carries besides its
// bytes, so that a rename loses nothing the user set.
#include <sys/stat.h>

// The inode flags a user may set (chattr +A, +d, +C and the like), set on
// the replacement before any data is written to it (+C takes effect only on
// an empty file). True when there was nothing to carry. Each descriptor's
// device says whether its file system keeps flags at all.
bool carry_inode_flags(int original, dev_t original_device, int replacement,
                       dev_t replacement_device);

// Owner and group, extended attributes (ACLs among them) and mode. Until
// this is done the replacement is open to its owner only, so nobody the
// original's ACL denies can read the new content in between. `made` is
// the replacement's status as created.
bool carry_owner_attributes_and_mode(int original_fd, const struct stat& original,
                                     int replacement, const struct stat& made);

// True for a folder marked append-only (chattr +a): a name made there could
// never be removed again.
bool is_append_only_folder(int folder, dev_t device);
