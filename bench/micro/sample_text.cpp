#include "sample_text.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr std::string_view kWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with",
    "be", "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which",
    "sand", "pipe", "spring", "stone", "river", "shore", "salt", "wind", "piper",
    "signal", "system", "sample", "second", "season", "marsh", "heron", "tide",
};

std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::string sample_text(std::size_t bytes, std::size_t every, bool mixed_case) {
    std::uint64_t state = 7;
    std::string text;
    text.reserve(bytes + 64);
    std::size_t next_needle = every;
    std::size_t line_start = 0;
    while (text.size() < bytes) {
        if (every != 0 && text.size() >= next_needle) {
            std::string needle = kNeedle;
            for (char& c : needle) {
                if (mixed_case && (next_random(state) & 1) != 0) c = static_cast<char>(c - 'a' + 'A');
            }
            text += needle;
            next_needle += every;
        } else {
            text += kWords[next_random(state) % std::size(kWords)];
        }
        if (text.size() - line_start > 70) {
            text += '\n';
            line_start = text.size();
        } else {
            text += ' ';
        }
    }
    text.resize(bytes);
    return text;
}
