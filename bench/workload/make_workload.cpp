// Writes the benchmark workloads, the same bytes on every machine:
//   s1  20,000 files of about 4 KiB in 4 levels of folders, 90 % named *.txt,
//       2 % of the .txt files (and of the others) holding the search text a
//       few times
//   s2  one 200 MB .txt file with one occurrence near its end
//   s3  one .txt file (20 MB unless --size-mb says) with an occurrence about
//       every 100 bytes
//   s4  s1 with every occurrence in mixed case
//   s5  one .txt file (20 MB unless --size-mb says) of Cyrillic, Greek and
//       accented Latin words with "фото" in four case forms about every 75
//       bytes; NEEDLE is ignored
//   scale  s1 ten times over: 200,000 files, 50 top folders instead of 5,
//       the same folders and files below each
// --size-mb also sizes s2 (200 MB unless it says).
// Usage: make_workload s1|s2|s3|s4|s5|scale FOLDER NEEDLE [--size-mb N]
// The filler is words of lower-case letters that never contain NEEDLE in any
// case; every file is checked for that before it is written.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "bench/splitmix64.h"

namespace {

struct Random {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64(state); }
    // A value in [low, high].
    std::size_t between(std::size_t low, std::size_t high) {
        return low + static_cast<std::size_t>(next() % (high - low + 1));
    }
};

// Common words, so the first byte of a typical needle is a frequent candidate.
constexpr std::string_view kWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with",
    "be", "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which",
    "but", "have", "an", "had", "they", "you", "were", "their", "one", "all", "we",
    "can", "her", "has", "there", "been", "if", "more", "when", "will", "would",
    "who", "so", "no", "some", "sand", "pipe", "spring", "stone", "river", "shore",
    "salt", "wind", "piper", "signal", "system", "sample", "second", "season",
    "marsh", "heron", "tide", "water", "bird", "flight", "north", "south",
};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t count_folded(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = 0; at + needle.size() <= text.size();) {
        bool equal = true;
        for (std::size_t k = 0; k < needle.size() && equal; ++k) {
            equal = fold(text[at + k]) == fold(needle[k]);
        }
        if (equal) {
            ++count;
            at += needle.size();
        } else {
            ++at;
        }
    }
    return count;
}

// Exactly `bytes` bytes of words separated by single spaces, no line break.
void append_words(std::string& out, std::size_t bytes, Random& random) {
    const std::size_t end = out.size() + bytes;
    bool first = true;
    while (out.size() < end) {
        if (!first) out += ' ';
        first = false;
        const std::string_view word = kWords[random.next() % std::size(kWords)];
        out.append(word.substr(0, std::min(word.size(), end - std::min(end, out.size()))));
    }
    out.resize(end);
}

// Lines of random words, each line `low`..`high` bytes including its '\n'.
void append_filler(std::string& out, std::size_t bytes, Random& random,
                   std::size_t low = 40, std::size_t high = 100) {
    const std::size_t end = out.size() + bytes;
    while (out.size() < end) {
        const std::size_t line = std::min(end - out.size(), random.between(low, high));
        append_words(out, line - 1, random);
        out += '\n';
    }
}

std::string spelled(std::string_view needle, bool mixed_case, Random& random) {
    std::string text(needle);
    if (mixed_case) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z' && (random.next() & 1) != 0) c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Filler of about `bytes` with `occurrences` copies of the needle placed
// between words at random line starts.
std::string make_text(std::size_t bytes, std::size_t occurrences, std::string_view needle,
                      bool mixed_case, Random& random) {
    std::string out;
    out.reserve(bytes + occurrences * (needle.size() + 2));
    if (occurrences == 0) {
        append_filler(out, bytes, random);
        return out;
    }
    const std::size_t span = bytes / occurrences;
    for (std::size_t k = 0; k < occurrences; ++k) {
        const std::size_t before = random.between(0, span / 2);
        append_filler(out, before, random);
        out += spelled(needle, mixed_case, random);
        out += ' ';
        append_filler(out, span - before, random);
    }
    return out;
}

bool write_file(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool make_folder(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool checked_write(const std::string& path, const std::string& text, std::string_view needle,
                   std::size_t expected) {
    const std::size_t found = count_folded(text, needle);
    if (found != expected) {
        std::fprintf(stderr, "%s: %zu occurrences, planted %zu: pick another needle\n",
                     path.c_str(), found, expected);
        return false;
    }
    if (!write_file(path, text)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Exactly `count` of `total` indices, chosen by a partial shuffle.
std::vector<bool> choose(std::size_t total, std::size_t count, Random& random) {
    std::vector<std::size_t> order(total);
    for (std::size_t k = 0; k < total; ++k) order[k] = k;
    std::vector<bool> chosen(total, false);
    for (std::size_t k = 0; k < count; ++k) {
        std::swap(order[k], order[random.between(k, total - 1)]);
        chosen[order[k]] = true;
    }
    return chosen;
}

constexpr std::size_t kFanOut = 5;                  // 5^4 = 625 leaf folders
constexpr std::size_t kFilesPerLeaf = 32;           // 20,000 files
constexpr std::size_t kLevels = 4;
constexpr std::string_view kOtherExtensions[] = {".log", ".md", ".csv", ".dat"};

// `top_folders` folders at the first level, kFanOut below each at the others.
bool make_tree(const std::string& root, std::string_view needle, bool mixed_case,
               std::size_t top_folders = kFanOut) {
    const std::size_t leaves = top_folders * kFanOut * kFanOut * kFanOut;
    const std::size_t files = leaves * kFilesPerLeaf;
    Random random{mixed_case ? 4u : 1u};
    // Every tenth file is not a .txt file.
    const std::size_t text_files = files - files / 10;
    const std::vector<bool> planted_text = choose(text_files, text_files / 50, random);
    const std::vector<bool> planted_other = choose(files / 10, files / 500, random);
    std::size_t text_index = 0;
    std::size_t other_index = 0;
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        std::string folder = root;
        for (std::size_t level = 0, rest = leaf; level < kLevels; ++level) {
            const std::size_t fan_out = level == 0 ? top_folders : kFanOut;
            folder += "/level" + std::to_string(level + 1) + "_" + std::to_string(rest % fan_out);
            rest /= fan_out;
            if (!make_folder(folder)) return false;
        }
        for (std::size_t k = 0; k < kFilesPerLeaf; ++k) {
            const std::size_t number = leaf * kFilesPerLeaf + k;
            const bool is_text = number % 10 != 9;
            const bool planted = is_text ? planted_text[text_index++] : planted_other[other_index++];
            const std::size_t occurrences = planted ? random.between(2, 5) : 0;
            const std::string extension(is_text ? std::string_view(".txt")
                                                : kOtherExtensions[number % std::size(kOtherExtensions)]);
            const std::string path = folder + "/note_" + std::to_string(number) + extension;
            const std::string text =
                make_text(random.between(3072, 5120), occurrences, needle, mixed_case, random);
            if (!checked_write(path, text, needle, occurrences)) return false;
        }
    }
    return true;
}

bool make_one_near_end(const std::string& root, std::string_view needle, std::size_t megabytes) {
    Random random{2};
    std::string text;
    const std::size_t total = megabytes * 1000u * 1000u;
    text.reserve(total);
    append_filler(text, total - 4096, random);
    text += needle;
    text += ' ';
    append_filler(text, total - text.size(), random);
    return checked_write(root + "/big.txt", text, needle, 1);
}

bool make_dense(const std::string& root, std::string_view needle, std::size_t megabytes) {
    Random random{3};
    const std::size_t total = megabytes * 1000u * 1000u;
    const std::size_t occurrences = total / 100;
    std::string text;
    text.reserve(total + 128);
    for (std::size_t k = 0; k < occurrences; ++k) {
        // One line of 100 bytes with the needle somewhere in it.
        const std::size_t before = random.between(1, 60);
        append_words(text, before, random);
        text += ' ';
        text += needle;
        text += ' ';
        append_words(text, 100 - 3 - before - needle.size(), random);
        text += '\n';
    }
    return checked_write(root + "/dense.txt", text, needle, occurrences);
}

// Words of three scripts whose letters keep their byte length in every case,
// and without the letter ef, so the planted forms are the only occurrences.
constexpr std::string_view kMixedWords[] = {
    "дом", "Дом", "мир", "река", "город", "Москва", "время", "человек", "слово", "жизнь",
    "ёлка", "Ёж", "щука", "και", "του", "είναι", "θάλασσα", "Αθήνα", "ήλιος", "νερό",
    "ΣΟΦΙΑ", "λόγος", "café", "Müller", "Ärger", "señor", "garçon", "über", "élan",
    "Œuvre", "ÉTÉ", "the", "and", "photo",
};
constexpr std::string_view kNeedleForms[] = {"фото", "ФОТО", "Фото", "фОтО"};

std::size_t count_exact(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

bool make_mixed(const std::string& root, std::size_t megabytes) {
    Random random{5};
    const std::size_t total = megabytes * 1000u * 1000u;
    std::string text;
    text.reserve(total + 128);
    std::size_t planted = 0;
    std::size_t next_needle = random.between(40, 85);
    std::size_t line_start = 0;
    while (text.size() < total) {
        if (text.size() >= next_needle) {
            text += kNeedleForms[planted++ % std::size(kNeedleForms)];
            next_needle = text.size() + random.between(40, 85);
        } else {
            text += kMixedWords[random.next() % std::size(kMixedWords)];
        }
        if (text.size() - line_start > 70) {
            text += '\n';
            line_start = text.size();
        } else {
            text += ' ';
        }
    }
    // Every occurrence in any case begins with the letter ef, planted only
    // with the needle.
    std::size_t forms = 0;
    for (std::string_view form : kNeedleForms) forms += count_exact(text, form);
    const std::size_t efs = count_exact(text, "ф") + count_exact(text, "Ф");
    if (forms != planted || efs != planted) {
        std::fprintf(stderr, "s5: %zu forms and %zu efs for %zu planted\n", forms, efs, planted);
        return false;
    }
    return write_file(root + "/mixed.txt", text);
}

int usage() {
    std::fputs("usage: make_workload s1|s2|s3|s4|s5|scale FOLDER NEEDLE [--size-mb N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) return usage();
    const std::string_view scenario = argv[1];
    const std::string root = argv[2];
    const std::string_view needle = argv[3];
    std::size_t megabytes = scenario == "s2" ? 200 : 20;
    if (argc == 6) {
        if (std::string_view(argv[4]) != "--size-mb") return usage();
        megabytes = std::strtoul(argv[5], nullptr, 10);
        if (megabytes == 0) return usage();
    }
    // A dense line holds the needle and at least a few words around it.
    if (needle.empty() || needle.size() > 30 || !make_folder(root)) return usage();
    bool made = false;
    if (scenario == "s1") made = make_tree(root, needle, false);
    else if (scenario == "s2") made = make_one_near_end(root, needle, megabytes);
    else if (scenario == "s3") made = make_dense(root, needle, megabytes);
    else if (scenario == "s4") made = make_tree(root, needle, true);
    else if (scenario == "s5") made = make_mixed(root, megabytes);
    else if (scenario == "scale") made = make_tree(root, needle, false, 10 * kFanOut);
    else return usage();
    return made ? 0 : 1;
}
