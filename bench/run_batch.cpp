// Feeds start_run exactly what the window would and prints what the window
// would show: the caption line, then the text.
//   run_batch --path P --mask M --search-file F [--replace-file G]
//             [--mode replace|before|after] [--case] [--no-read-ahead]
//             [--ring auto|on|off]
// --no-read-ahead turns off opening and reading the next files ahead of the
// walk, so that a cold run can be compared with and without it; --ring on
// or off forces the read-ahead onto the submission ring or off it (auto:
// where it pays, as the program does).
// Exits 0 after a report, 1 after a validation error, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/run.h"
#include "platform/file_access.h"

namespace {

constexpr int kReported = 0;
constexpr int kRefused = 1;
constexpr int kBadArguments = 2;

struct Arguments {
    const char* path = nullptr;
    const char* mask = nullptr;
    const char* search_file = nullptr;
    const char* replace_file = nullptr;
    const char* mode = "replace";  // a fresh window has replace selected
    bool case_sensitive = false;
    bool read_ahead = true;
    const char* ring = "auto";
};

int usage() {
    std::fputs("usage: run_batch --path P --mask M --search-file F [--replace-file G]\n"
               "                 [--mode replace|before|after] [--case] [--no-read-ahead]\n"
               "                 [--ring auto|on|off]\n",
               stderr);
    return kBadArguments;
}

bool parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--case") {
            arguments.case_sensitive = true;
            continue;
        }
        if (option == "--no-read-ahead") {
            arguments.read_ahead = false;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (option == "--path") {
            arguments.path = value;
        } else if (option == "--mask") {
            arguments.mask = value;
        } else if (option == "--search-file") {
            arguments.search_file = value;
        } else if (option == "--replace-file") {
            arguments.replace_file = value;
        } else if (option == "--mode") {
            arguments.mode = value;
        } else if (option == "--ring") {
            arguments.ring = value;
        } else {
            return false;
        }
    }
    const std::string mode = arguments.mode;
    const bool known_mode = mode == "replace" || mode == "before" || mode == "after";
    const std::string ring = arguments.ring;
    const bool known_ring = ring == "auto" || ring == "on" || ring == "off";
    return known_mode && known_ring && arguments.path != nullptr && arguments.mask != nullptr &&
           arguments.search_file != nullptr;
}

// The pattern exactly as the field would hold it: every byte of the file.
bool read_pattern(const char* file_name, std::string& pattern) {
    std::FILE* file = std::fopen(file_name, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "run_batch: cannot read %s\n", file_name);
        return false;
    }
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        pattern.append(chunk, got);
    }
    const bool complete = std::ferror(file) == 0;
    std::fclose(file);
    return complete;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        return usage();
    }
    std::string search;
    std::string replace;
    if (!read_pattern(arguments.search_file, search) ||
        (arguments.replace_file != nullptr && !read_pattern(arguments.replace_file, replace))) {
        return kBadArguments;
    }
    const std::string mode = arguments.mode;
    const FormValues form{arguments.path,   arguments.mask,   search.c_str(),
                          search.size(),    replace.c_str(),  replace.size(),
                          mode == "replace", mode == "before", arguments.case_sensitive};
    if (!arguments.read_ahead) {
        set_read_ahead_depth(0);
    }
    const std::string ring = arguments.ring;
    if (ring != "auto") {
        set_ring_use(ring == "on" ? RingUse::ForcedOn : RingUse::ForcedOff);
    }
    const RunOutcome outcome = start_run(form);
    std::printf("%s\n%s\n", outcome_caption(outcome), outcome.text.c_str());
    release_run_settings();
    return outcome.is_error ? kRefused : kReported;
}
