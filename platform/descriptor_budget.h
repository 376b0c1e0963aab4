#pragma once
// The descriptors a walk may keep open at once, shared out between the
// folders it keeps open, the replacements waiting to be made durable
// together and the files read ahead, after what one file at hand needs.
#include <cstddef>

struct DescriptorBudget {
    std::size_t kept_folder_levels = 32;  // at least 2: the chosen folder and one below
    std::size_t waiting_replacements = 1; // files, at least 1
    std::size_t files_read_ahead = 32;
    std::size_t waiting_ceiling = 1016;   // no descriptor at or above it is kept waiting
};

// Taken at the start of each walk from the process's limit and what it has
// open already, so that a small limit costs reopening folders by name and
// smaller batches, never a file that cannot be opened.
DescriptorBudget share_descriptors_for_walk();

// The budget the last call shared out.
const DescriptorBudget& descriptor_budget();
