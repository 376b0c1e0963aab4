#pragma once
// A power cut at an exact moment: the test binary that links
// power_cut_seam_posix.cpp wraps renameat at link time, so that a file
// system can be shut down, as a power cut leaves it, right after the N-th
// rename a run makes. The program itself has no seam.
#include <string>

// After the `renames`-th rename from now, shuts down the file system
// mounted at `mount` (0: never), as cut_power does.
void cut_power_after_renames(int renames, const std::string& mount,
                             bool journal_reached_the_disk = true);

// Shuts the file system down as a power cut does (the shutdown ioctl):
// what nobody synced is lost. With `journal_reached_the_disk` the journal
// is written out first, as when the cut comes just after a commit, so that
// every rename made so far survives; without, only what was committed
// does. False where the kernel has no such ioctl for the file system.
bool cut_power(const std::string& mount, bool journal_reached_the_disk);
