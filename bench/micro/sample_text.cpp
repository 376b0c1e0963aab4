/*
 * Builds repeatable benchmark text by drawing filler words from a fixed-seed generator and
 * planting needles among them. Both public functions hand one shared loop a word source and a
 * needle source; the loop alone decides spacing, line breaks and final length.
 */
#include "sample_text.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "bench/splitmix64.h"

namespace {

// Parts of the needle such as "sand" and "piper" occur here, but the separator after each word
// keeps them from joining into a whole one.
constexpr std::string_view kWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with",
    "be", "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which",
    "sand", "pipe", "spring", "stone", "river", "shore", "salt", "wind", "piper",
    "signal", "system", "sample", "second", "season", "marsh", "heron", "tide",
};

// Words of three scripts, none holding the letter ef that begins the needle.
constexpr std::string_view kMixedWords[] = {
    "дом", "мир", "река", "город", "слово", "человек", "ёлка", "και", "του", "θάλασσα",
    "Αθήνα", "νερό", "café", "Müller", "über", "señor", "the", "and",
};
constexpr std::string_view kMixedNeedles[] = {"фото", "ФОТО", "Фото", "фОтО"};

// Words with a needle every `every` bytes, lines of about 70 bytes.
template <typename Word, typename Needle>
std::string planted_text(std::size_t bytes, std::size_t every, Word word, Needle needle) {
    std::string text;
    text.reserve(bytes + 64);
    std::size_t next_needle = every;
    std::size_t line_start = 0;
    while (text.size() < bytes) {
        if (every != 0 && text.size() >= next_needle) {
            text += needle();
            // Counts from the previous threshold, not from the current size, so overshoot does not
            // add up: with `every` 100 the thresholds stay 100, 200, 300.
            next_needle += every;
        } else {
            text += word();
        }
        if (text.size() - line_start > 70) {
            text += '\n';
            line_start = text.size();
        } else {
            text += ' ';
        }
    }
    // The loop ends at or past `bytes`, so this only cuts, possibly inside a word, a needle or a
    // multi-byte character.
    text.resize(bytes);
    return text;
}

}  // namespace

std::string sample_text(std::size_t bytes, std::size_t every, bool mixed_case) {
    std::uint64_t state = 7;
    return planted_text(
        bytes, every, [&] { return kWords[splitmix64(state) % std::size(kWords)]; },
        [&] {
            std::string needle = kNeedle;
            for (char& c : needle) {
                // Without mixed_case nothing is drawn here, so the filler after the first needle
                // differs between the two settings.
                if (mixed_case && (splitmix64(state) & 1) != 0) c = static_cast<char>(c - 'a' + 'A');
            }
            return needle;
        });
}

std::string sample_mixed_text(std::size_t bytes, std::size_t every) {
    std::uint64_t state = 7;
    std::size_t planted = 0;
    return planted_text(
        bytes, every, [&] { return kMixedWords[splitmix64(state) % std::size(kMixedWords)]; },
        [&] { return kMixedNeedles[planted++ % std::size(kMixedNeedles)]; });
}
