#include <cstring>

#include "engine/content_buffer.h"
#include "engine/pattern_search.h"
#include "engine/rewrite.h"
#include "platform/file_access.h"

namespace {

enum class EditOutcome : std::uint8_t { NothingFound, Edited, Failed };

void find_next(const ContentBuffer& content, std::uint32_t& position) {
    const auto* pattern = reinterpret_cast<const unsigned char*>(run_settings.search);
    if (run_settings.case_sensitive == 1) {
        find_exact(content.block, content.length, position, pattern, run_settings.search_length);
    } else {
        find_folded(content.block, content.length, position, pattern, run_settings.search_length);
    }
}

bool append_span(ContentBuffer& edited, const ContentBuffer& original, std::uint32_t from,
                 std::uint32_t to) {
    return append(edited, original.block + from, to - from);
}

bool append_replace_pattern(ContentBuffer& edited) {
    return append(edited, reinterpret_cast<const unsigned char*>(run_settings.replace),
                  run_settings.replace_length);
}

// Applies the edit mode at every occurrence in one pass: the untouched spans of
// `original` and the replace pattern are appended to `edited`, so no byte is
// ever moved twice. The occurrences are those that editing in place would find:
// there, after each edit the search resumes where the bytes that followed the
// occurrence now stand, and those bytes are the same as in the original, so
// searching the original from just behind each occurrence meets the same ones.
EditOutcome build_edited_content(const ContentBuffer& original, ContentBuffer& edited) {
    const std::uint32_t search_length = run_settings.search_length;
    std::uint32_t span_start = 0;  // first original byte not yet appended
    std::uint32_t position = 0;
    bool found = false;
    for (;;) {
        find_next(original, position);
        if (position >= original.length) {
            break;
        }
        found = true;
        const std::uint32_t behind = position + search_length;
        bool appended = true;
        switch (run_settings.mode) {
        case EditMode::Replace:
            appended = append_span(edited, original, span_start, position) &&
                       append_replace_pattern(edited);
            span_start = behind;
            break;
        case EditMode::InsertBefore:
            appended = append_span(edited, original, span_start, position) &&
                       append_replace_pattern(edited);
            span_start = position;
            break;
        case EditMode::InsertAfter:
            appended = append_span(edited, original, span_start, behind) &&
                       append_replace_pattern(edited);
            span_start = behind;
            break;
        }
        if (!appended) {
            return EditOutcome::Failed;
        }
        position = behind;
    }
    if (!found) {
        return EditOutcome::NothingFound;
    }
    if (!append_span(edited, original, span_start, original.length)) {
        return EditOutcome::Failed;
    }
    return EditOutcome::Edited;
}

// Replacing by a text no longer than the search text never needs more room,
// so the edited content is built over the original, left to right: each span
// moves down and the replace pattern follows it, and every write ends at or
// before the end of the occurrence just handled, so the search always reads
// original bytes and meets the occurrences the second buffer would. A large
// file then needs no second block of its size.
bool edits_within_original() {
    return run_settings.mode == EditMode::Replace &&
           run_settings.replace_length <= run_settings.search_length;
}

EditOutcome edit_within_original(ContentBuffer& content) {
    const std::uint32_t search_length = run_settings.search_length;
    const std::uint32_t replace_length = run_settings.replace_length;
    std::uint32_t written = 0;     // end of the edited content so far
    std::uint32_t span_start = 0;  // first original byte not yet moved
    std::uint32_t position = 0;
    bool found = false;
    for (;;) {
        find_next(content, position);
        if (position >= content.length) {
            break;
        }
        found = true;
        const std::uint32_t span_length = position - span_start;
        if (written != span_start) {
            std::memmove(content.block + written, content.block + span_start, span_length);
        }
        written += span_length;
        if (replace_length != 0) {
            std::memcpy(content.block + written, run_settings.replace, replace_length);
        }
        written += replace_length;
        position += search_length;
        span_start = position;
    }
    if (!found) {
        return EditOutcome::NothingFound;
    }
    const std::uint32_t tail_length = content.length - span_start;
    if (written != span_start) {
        std::memmove(content.block + written, content.block + span_start, tail_length);
    }
    written += tail_length;
    // Cut the block to the edited length.
    erase(content, written, content.length - written);
    return EditOutcome::Edited;
}

// Reads, edits and, when something was found, replaces the file's content.
FileOutcome edit_file(OpenedFile& file, FileIdentity& identity) {
    ContentBuffer original;
    if (!read_opened_file(file, original.block, original.length)) {
        return FileOutcome::Failed;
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
    FileOutcome counted = FileOutcome::Unchanged;
    if (outcome == EditOutcome::Edited &&
        replace_opened_file(file, edited.block, edited.length, identity)) {
        counted = FileOutcome::Changed;
    } else if (outcome != EditOutcome::NothingFound) {
        // Out of memory, too long, changed meanwhile, or the write failed: the
        // file is as it is now.
        identity = file.as_opened.identity;
        counted = FileOutcome::Failed;
    }
    release(edited);
    return counted;
}

}  // namespace

FileIdentity rewrite_file(OpenedFile& file) {
    FileIdentity identity = file.as_opened.identity;
    const FileOutcome outcome = edit_file(file, identity);
    close_file(file);
    count_file(outcome);
    return identity;
}
