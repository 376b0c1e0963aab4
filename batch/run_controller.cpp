#include <cstdlib>
#include <cstring>

#include "batch/run.h"
#include "platform/path_exists.h"

namespace {

// The longest path or mask a run takes. A longer text is refused, not cut:
// its first bytes may name another folder or match more names.
constexpr std::size_t kFieldLimit = 259;
// Pattern lengths are kept in 16 bits.
constexpr std::size_t kPatternLimit = 65535;

RunOutcome error(const char* text) { return RunOutcome{true, text}; }

// The first failing check decides the message; the order is the user's guide
// to what to fill in next.
const char* first_failed_check(const FormValues& form) {
    if (form.mask_text[0] == '\0') {
        return "MASK does not specify!\n\nExample: *.txt";
    }
    if (std::strlen(form.mask_text) > kFieldLimit) {
        return "MASK is too long!";
    }
    if (form.search_length == 0) {
        return "Search pattern does not specify!";
    }
    if (form.replace_length == 0 && !form.replace_selected) {
        return "Past text does not specify!";
    }
    if (std::strlen(form.path_text) > kFieldLimit || !path_exists(form.path_text)) {
        return "Path not found!";
    }
    if (form.search_length > kPatternLimit) {
        return "Search pattern is too long!";
    }
    if (form.replace_length > kPatternLimit) {
        return "Past text is too long!";
    }
    return nullptr;
}

char* copy_block(const char* text, std::size_t length) {
    auto* block = static_cast<char*>(std::malloc(length + 1));
    if (block != nullptr) {
        std::memcpy(block, text, length);
        block[length] = '\0';
    }
    return block;
}

EditMode mode_of(const FormValues& form) {
    if (form.replace_selected) {
        return EditMode::Replace;
    }
    return form.insert_before_selected ? EditMode::InsertBefore : EditMode::InsertAfter;
}

// Takes the form's texts as the current run's, releasing the previous run's
// only once the new ones are in hand.
bool capture_settings(const FormValues& form) {
    char* search = copy_block(form.search_text, form.search_length);
    char* replace = copy_block(form.replace_length == 0 ? "" : form.replace_text, form.replace_length);
    if (search == nullptr || replace == nullptr) {
        std::free(search);
        std::free(replace);
        return false;
    }
    release_run_settings();
    // Appended whether or not the path already ends with one: the system
    // takes a doubled separator as a single one.
    const std::size_t path_length = std::strlen(form.path_text);
    std::memcpy(run_settings.folder, form.path_text, path_length);
    run_settings.folder[path_length] = kPathSeparator;
    run_settings.folder[path_length + 1] = '\0';
    std::memcpy(run_settings.mask, form.mask_text, std::strlen(form.mask_text) + 1);
    run_settings.search = search;
    run_settings.search_length = static_cast<std::uint16_t>(form.search_length);
    run_settings.replace = replace;
    run_settings.replace_length = static_cast<std::uint16_t>(form.replace_length);
    run_settings.mode = mode_of(form);
    run_settings.case_sensitive = form.case_sensitive ? 1 : 0;
    return true;
}

}  // namespace

RunOutcome start_run(const FormValues& form) {
    if (const char* failure = first_failed_check(form)) {
        return error(failure);
    }
    if (!capture_settings(form)) {
        return error("Not enough memory!");
    }
    run_statistics = RunStatistics{};
    walk_folder(run_settings.folder, run_settings.mask);
    return RunOutcome{false, build_report(run_statistics)};
}

void release_run_settings() {
    std::free(run_settings.search);
    std::free(run_settings.replace);
    run_settings.search = nullptr;
    run_settings.replace = nullptr;
    run_settings.search_length = 0;
    run_settings.replace_length = 0;
}
