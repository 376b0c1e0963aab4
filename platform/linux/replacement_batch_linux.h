#pragma once
// Replacements written to unnamed temporaries wait here, so that one wait
// for the disk makes many of them durable before any takes its file's name.
#include <string>

#include "platform/file_access.h"
#include "platform/linux/durability_linux.h"
#include "platform/linux/signals_linux.h"
#include "platform/linux/temporary_file_linux.h"

struct WaitingReplacement {
    int original = -1;      // the file, still open for reading as it was opened
    int folder = -1;        // the folder that holds it, the batch's own descriptor
    Temporary temporary;    // the new content, written; unnamed unless the system refused
    std::string name;       // the file's name in `folder`
    FileStamp as_opened;
    Durability durability = Durability::EachFile;
    bool on_ring = false;   // settled on the ring (platform/linux/write_ring_linux.h)
};

// Takes the replacement over, descriptors and all, and settles the batch
// when it is then full or its descriptors come near the limit, or at once
// for a temporary that has a name (which a killed run must not leave)
// unless the batch is settled on the ring. A named temporary's interrupts,
// `held` since before it was made, are then taken over by the batch, which
// gives them back once it is settled; `held` is left holding nothing.
void wait_in_batch(WaitingReplacement replacement, HeldInterrupts& held);

// Makes every waiting replacement durable, then gives each its file's name
// in the order they came, and records a verdict for each.
void settle_batch();

// Settles the batch and waits for what the settles left to the kernel's
// workers (the folders' syncs, the closes): before anything is reported.
void finish_batches();

// Settles the batch if it has held interrupts for its named temporaries a
// while (a quarter of a second): asked after every file of the walk.
void settle_batch_held_long();

// The verdicts recorded since the last call, oldest first.
SettledReplacements take_settled();

// The verdict settle_batch recorded last, taken away from those still to
// be handed out by take_settled.
bool take_last_verdict();
