#include <cstring>

#include "engine/content_buffer.h"
#include "engine/kept_positions.h"
#include "engine/pattern_search.h"
#include "engine/rewrite.h"
#include "platform/file_access.h"

namespace {

enum class EditOutcome : std::uint8_t { NothingFound, Edited, Failed };

// The occurrences are asked for this many at a time, so that a dense file
// costs one search call per batch rather than one per occurrence.
constexpr std::uint32_t kOccurrenceBatch = 1024;

std::uint32_t find_batch(const ContentBuffer& content, std::uint32_t& position,
                         std::uint32_t* found) {
    const auto* pattern = reinterpret_cast<const unsigned char*>(run_settings.search);
    if (run_settings.case_sensitive == 1) {
        return find_each_exact(content.block, content.length, position, pattern,
                               run_settings.search_length, found, kOccurrenceBatch);
    }
    return find_each_folded(content.block, content.length, position, pattern,
                            run_settings.search_length, found, kOccurrenceBatch);
}

// The one occurrence loop: calls `visit(index, position)` for every occurrence
// that editing in place would find, in order, and returns how many there are.
// There, after each edit the search resumes where the bytes that followed the
// occurrence now stand, and those bytes are the same as in the original, so
// searching the original from just behind each occurrence meets the same ones.
template <typename Visit>
std::uint32_t for_each_occurrence(const ContentBuffer& content, Visit visit) {
    std::uint32_t batch[kOccurrenceBatch];
    std::uint32_t occurrences = 0;
    for (std::uint32_t position = 0; position != NOT_FOUND;) {
        const std::uint32_t found = find_batch(content, position, batch);
        for (std::uint32_t each = 0; each < found; ++each) {
            visit(occurrences++, batch[each]);
        }
    }
    return occurrences;
}

// Where the bytes of the original resume after the occurrence at `position`,
// and where those before it end: the occurrence stays in the insert modes, on
// the side the replace pattern does not take.
std::uint32_t span_after(std::uint32_t position) {
    return run_settings.mode == EditMode::InsertBefore ? position
                                                       : position + run_settings.search_length;
}

std::uint32_t span_before_end(std::uint32_t position) {
    return run_settings.mode == EditMode::InsertAfter ? position + run_settings.search_length
                                                      : position;
}

void move_bytes(unsigned char* to, const unsigned char* from, std::uint32_t byte_count) {
    if (to != from && byte_count != 0) {
        std::memmove(to, from, byte_count);
    }
}

// Where a front-to-back edit has got to.
struct ForwardEdit {
    const unsigned char* source;
    unsigned char* destination;
    std::uint32_t span_start = 0;  // first source byte not yet copied
    std::uint32_t written = 0;
};

void put_forward(ForwardEdit& edit, const unsigned char* bytes, std::uint32_t byte_count) {
    move_bytes(edit.destination + edit.written, bytes, byte_count);
    edit.written += byte_count;
}

void edit_forward(ForwardEdit& edit, std::uint32_t position) {
    put_forward(edit, edit.source + edit.span_start, span_before_end(position) - edit.span_start);
    put_forward(edit, reinterpret_cast<const unsigned char*>(run_settings.replace),
                run_settings.replace_length);
    edit.span_start = span_after(position);
}

// Writes the edited content front to back: the untouched spans of `source`
// copied whole, the replace pattern between them. The destination may be the
// source's own block when the edit never lengthens the content: every write
// then ends at or before the end of the occurrence just handled, so the
// search only ever reads bytes that were read from the file. Returns the
// number of occurrences; with none, nothing is moved.
std::uint32_t write_forward(const ContentBuffer& source, unsigned char* destination) {
    ForwardEdit edit{source.block, destination};
    const std::uint32_t occurrences =
        for_each_occurrence(source, [&](std::uint32_t, std::uint32_t position) {
            edit_forward(edit, position);
        });
    put_forward(edit, source.block + edit.span_start, source.length - edit.span_start);
    return occurrences;
}

// Makes a lengthening edit within the block that was read: grown once at its
// end, then filled from the back, each span moved once to its final place.
// The write position stays ahead of every byte not yet moved, since the
// growth still to come lies between them.
bool write_backward(ContentBuffer& content, std::uint32_t edited_length,
                    const KeptPositions& positions) {
    const std::uint32_t original_length = content.length;
    if (!open_gap(content, original_length, edited_length - original_length)) {
        return false;
    }
    std::uint32_t source_end = original_length;
    std::uint32_t written_start = edited_length;
    for_each_kept_backward(positions, [&](std::uint32_t position) {
        const std::uint32_t span_start = span_after(position);
        written_start -= source_end - span_start;
        move_bytes(content.block + written_start, content.block + span_start,
                   source_end - span_start);
        written_start -= run_settings.replace_length;
        std::memcpy(content.block + written_start, run_settings.replace,
                    run_settings.replace_length);
        source_end = span_before_end(position);
    });
    return true;
}

// The length of `original_length` bytes once `occurrences` were edited.
std::uint64_t edited_length(std::uint32_t original_length, std::uint32_t occurrences) {
    std::uint64_t length = std::uint64_t{original_length} +
                           std::uint64_t{occurrences} * run_settings.replace_length;
    if (run_settings.mode == EditMode::Replace) {
        length -= std::uint64_t{occurrences} * run_settings.search_length;
    }
    return length;
}

// The positions kept from the counting pass may take 1 MiB, and beyond that
// as much as the edit lengthens the content: then the grown block and the
// positions together stay within twice the edited length (even where growing
// the block copies it) plus that 1 MiB. A replacement at least four bytes
// longer than the search text keeps every position; a file with more than
// the allowance is edited into a second block in a second pass.
constexpr std::uint64_t kPositionsAllowance = std::uint64_t{1} << 20;

std::uint64_t growth_per_occurrence() {
    return run_settings.mode == EditMode::Replace
               ? run_settings.replace_length - run_settings.search_length
               : run_settings.replace_length;
}

// Whether one more chunk of positions stays within the allowance, with the
// `count`th occurrence the first it will hold.
bool chunk_allowed(const KeptPositions& kept, std::uint32_t count) {
    const std::uint64_t allowed =
        kPositionsAllowance + (count + std::uint64_t{1}) * growth_per_occurrence();
    return kept.bytes_held + sizeof(PositionChunk) <= allowed;
}

// Keeps the occurrence at `position`, the `count`th, while the allowance and
// the memory last; once either ends, every kept position is released and
// `positions_complete` cleared for good.
void keep_within_allowance(KeptPositions& kept, bool& positions_complete, std::uint32_t count,
                           std::uint32_t position) {
    if (!positions_complete) {
        return;
    }
    if ((needs_chunk(kept) && !chunk_allowed(kept, count)) || !keep_position(kept, position)) {
        release_positions(kept);
        positions_complete = false;
    }
}

// Counts the occurrences first, so the edited content is written once into a
// block of exactly its size: growing a block at every edit copies it whole
// each time on allocators that cannot grow in place, which made long runs of
// insertions quadratic. When every position was kept, the block that was read
// is grown and becomes the edited content, so the file is searched once and
// no second block of its size has to be faulted in.
EditOutcome build_edited_content(ContentBuffer& original, ContentBuffer& edited) {
    KeptPositions kept;
    bool positions_complete = true;
    const std::uint32_t occurrences =
        for_each_occurrence(original, [&](std::uint32_t index, std::uint32_t position) {
            keep_within_allowance(kept, positions_complete, index, position);
        });
    const std::uint64_t length = edited_length(original.length, occurrences);
    EditOutcome outcome = EditOutcome::Edited;
    if (occurrences == 0) {
        outcome = EditOutcome::NothingFound;
    } else if (length > UINT32_MAX) {
        outcome = EditOutcome::Failed;
    } else if (positions_complete) {
        if (write_backward(original, static_cast<std::uint32_t>(length), kept)) {
            edited = original;
            original = ContentBuffer{};
        } else {
            outcome = EditOutcome::Failed;
        }
    } else if (create_block(edited, static_cast<std::uint32_t>(length))) {
        write_forward(original, edited.block);
    } else {
        outcome = EditOutcome::Failed;
    }
    release_positions(kept);
    return outcome;
}

// Replacing by a text no longer than the search text never needs more room,
// so the edited content is built over the original, and a large file needs no
// second block of its size.
bool edits_within_original() {
    return run_settings.mode == EditMode::Replace &&
           run_settings.replace_length <= run_settings.search_length;
}

EditOutcome edit_within_original(ContentBuffer& content) {
    const std::uint32_t occurrences = write_forward(content, content.block);
    if (occurrences == 0) {
        return EditOutcome::NothingFound;
    }
    // Cut the block to the edited length.
    const auto length = static_cast<std::uint32_t>(edited_length(content.length, occurrences));
    erase(content, length, content.length - length);
    return EditOutcome::Edited;
}

// How a file's edit went: counted now, or when its replacement is settled.
enum class Edited : std::uint8_t { Unchanged, Changed, Failed, Waiting };

// Reads, edits and, when something was found, replaces the file's content.
Edited edit_file(OpenedFile& file, FileIdentity& identity) {
    ContentBuffer original;
    if (!read_opened_file(file, original.block, original.length)) {
        return Edited::Failed;
    }
    ContentBuffer edited;
    EditOutcome outcome;
    if (edits_within_original()) {
        outcome = edit_within_original(original);
        edited = original;
    } else {
        outcome = build_edited_content(original, edited);
        release(original);
    }
    Edited result = outcome == EditOutcome::NothingFound ? Edited::Unchanged : Edited::Failed;
    if (outcome == EditOutcome::Edited) {
        switch (replace_or_wait(file, edited.block, edited.length, identity)) {
            case Replacement::Done: result = Edited::Changed; break;
            case Replacement::Waiting: result = Edited::Waiting; break;
            case Replacement::Failed: break;
        }
    }
    if (result == Edited::Failed) {
        // Out of memory, too long, changed meanwhile, or the write failed: the
        // file is as it is now.
        identity = file.as_opened.identity;
    }
    release(edited);
    return result;
}

void count_settled(const SettledReplacements& settled) {
    for (std::uint32_t each = 0; each < settled.replaced; ++each) {
        count_file(FileOutcome::Changed);
    }
    for (std::uint32_t each = 0; each < settled.failed; ++each) {
        count_file(FileOutcome::Failed);
    }
}

}  // namespace

FileIdentity rewrite_file(OpenedFile& file) {
    FileIdentity identity = file.as_opened.identity;
    const Edited edited = edit_file(file, identity);
    close_file(file);
    switch (edited) {
        case Edited::Unchanged: count_file(FileOutcome::Unchanged); break;
        case Edited::Changed: count_file(FileOutcome::Changed); break;
        case Edited::Failed: count_file(FileOutcome::Failed); break;
        case Edited::Waiting: break;
    }
    count_settled(take_settled_replacements(false));
    return identity;
}

void settle_rewritten_files() {
    count_settled(take_settled_replacements(true));
}
