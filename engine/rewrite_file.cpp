#include <cstring>

#include "engine/content_buffer.h"
#include "engine/pattern_search.h"
#include "engine/rewrite.h"
#include "platform/file_access.h"

namespace {

enum class EditOutcome : std::uint8_t { NothingFound, Edited, Failed };

// Joins folder and name into `path`; false when they do not fit.
bool join_path(const char* folder, const char* file_name, char (&path)[kPathLimit]) {
    const std::size_t folder_length = std::strlen(folder);
    const std::size_t name_length = std::strlen(file_name);
    if (folder_length + name_length >= kPathLimit) {
        return false;
    }
    std::memcpy(path, folder, folder_length);
    std::memcpy(path + folder_length, file_name, name_length + 1);
    return true;
}

void find_next(const ContentBuffer& content, std::uint32_t& position) {
    const auto* pattern = reinterpret_cast<const unsigned char*>(run_settings.search);
    if (run_settings.case_sensitive == 1) {
        find_exact(content.block, content.length, position, pattern, run_settings.search_length);
    } else {
        find_folded(content.block, content.length, position, pattern, run_settings.search_length);
    }
}

// Copies `byte_count` bytes to `destination + written` and returns the new end.
// The two may overlap when the content is edited within its own block.
std::uint32_t put_bytes(unsigned char* destination, std::uint32_t written,
                        const unsigned char* bytes, std::uint32_t byte_count) {
    if (destination + written != bytes && byte_count != 0) {
        std::memmove(destination + written, bytes, byte_count);
    }
    return written + byte_count;
}

// The one occurrence loop. Finds every occurrence that editing in place would
// find and returns how many there are; given a `destination`, also writes the
// edited content there, the untouched spans of `content` copied whole with the
// replace pattern between them. There, after each edit the search resumes
// where the bytes that followed the occurrence now stand, and those bytes are
// the same as in the original, so searching the original from just behind
// each occurrence meets the same ones. The destination may be the content's
// own block when the edit never lengthens it: every write then ends at or
// before the end of the occurrence just handled, so the search only ever
// reads bytes that were read from the file.
std::uint32_t edit_occurrences(const ContentBuffer& content, unsigned char* destination) {
    const auto* replace = reinterpret_cast<const unsigned char*>(run_settings.replace);
    const std::uint32_t search_length = run_settings.search_length;
    const EditMode mode = run_settings.mode;
    std::uint32_t occurrences = 0;
    std::uint32_t span_start = 0;  // first byte of `content` not yet copied
    std::uint32_t written = 0;
    std::uint32_t position = 0;
    for (;;) {
        find_next(content, position);
        if (position >= content.length) {
            break;
        }
        ++occurrences;
        const std::uint32_t behind = position + search_length;
        if (destination != nullptr) {
            const std::uint32_t span_end = mode == EditMode::InsertAfter ? behind : position;
            written = put_bytes(destination, written, content.block + span_start,
                                span_end - span_start);
            written = put_bytes(destination, written, replace, run_settings.replace_length);
            span_start = mode == EditMode::InsertBefore ? position : behind;
        }
        position = behind;
    }
    if (destination != nullptr) {
        put_bytes(destination, written, content.block + span_start, content.length - span_start);
    }
    return occurrences;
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

// Counts the occurrences first, so the edited content is written once into a
// block of exactly its size: growing a block at every edit copies it whole
// each time on allocators that cannot grow in place, which made long runs of
// insertions quadratic.
EditOutcome build_edited_content(const ContentBuffer& original, ContentBuffer& edited) {
    const std::uint32_t occurrences = edit_occurrences(original, nullptr);
    if (occurrences == 0) {
        return EditOutcome::NothingFound;
    }
    const std::uint64_t length = edited_length(original.length, occurrences);
    if (length > UINT32_MAX || !create_block(edited, static_cast<std::uint32_t>(length))) {
        return EditOutcome::Failed;
    }
    edit_occurrences(original, edited.block);
    return EditOutcome::Edited;
}

// Replacing by a text no longer than the search text never needs more room,
// so the edited content is built over the original, and a large file needs no
// second block of its size.
bool edits_within_original() {
    return run_settings.mode == EditMode::Replace &&
           run_settings.replace_length <= run_settings.search_length;
}

EditOutcome edit_within_original(ContentBuffer& content) {
    const std::uint32_t occurrences = edit_occurrences(content, content.block);
    if (occurrences == 0) {
        return EditOutcome::NothingFound;
    }
    // Cut the block to the edited length.
    const auto length = static_cast<std::uint32_t>(edited_length(content.length, occurrences));
    erase(content, length, content.length - length);
    return EditOutcome::Edited;
}

}  // namespace

FileIdentity rewrite_file(const char* folder, const char* file_name, const ListingRecord&) {
    ++run_statistics.files_by_mask;
    char path[kPathLimit];
    FileContent read;
    if (!join_path(folder, file_name, path) || !read_whole_file(path, read)) {
        ++run_statistics.io_errors;
        return {};
    }
    ContentBuffer original{read.data, read.length};
    ContentBuffer edited;
    EditOutcome outcome;
    if (edits_within_original()) {
        outcome = edit_within_original(original);
        edited = original;
    } else {
        outcome = build_edited_content(original, edited);
        release(original);
    }

    FileIdentity identity = read.identity;
    if (outcome == EditOutcome::Edited &&
        replace_file_content(path, edited.block, edited.length, identity)) {
        ++run_statistics.files_changed;
    } else if (outcome != EditOutcome::NothingFound) {
        // Out of memory, too long, or the write failed: the file is as it was.
        identity = read.identity;
        ++run_statistics.io_errors;
    }
    release(edited);
    return identity;
}
