#include "engine/linear_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/fold_character.h"

// Knuth, Morris and Pratt: the text is read once, and after a mismatch the
// pattern moves on by what it already knows of the bytes read, so no byte of
// the text is compared more than twice on average.

namespace {

// borders[q]: the length of the longest proper prefix of the first q symbols
// that is also their suffix, which is how far a match of q symbols falls back
// on a mismatch.
template <typename Symbol, typename Same>
std::vector<std::uint32_t> borders_of(const std::vector<Symbol>& symbols, Same same) {
    std::vector<std::uint32_t> borders(symbols.size() + 1, 0);
    std::uint32_t border = 0;
    for (std::uint32_t q = 1; q < symbols.size(); ++q) {
        while (border > 0 && !same(symbols[q], symbols[border])) {
            border = borders[border];
        }
        if (same(symbols[q], symbols[border])) {
            ++border;
        }
        borders[q + 1] = border;
    }
    return borders;
}

// The pattern's symbols and their borders, and how many of them end at the
// text read so far.
template <typename Symbol, typename Same>
struct Matcher {
    std::vector<Symbol> symbols;
    std::vector<std::uint32_t> borders;
    Same same;
    std::uint32_t matched = 0;

    Matcher(std::vector<Symbol> of, Same compare)
        : symbols(std::move(of)), borders(borders_of(symbols, compare)), same(compare) {}

    // Reads one more symbol of the text; true when the whole pattern ends there.
    bool read(const Symbol& next) {
        if (matched == symbols.size()) {
            matched = borders[matched];
        }
        while (matched > 0 && !same(next, symbols[matched])) {
            matched = borders[matched];
        }
        if (same(next, symbols[matched])) {
            ++matched;
        }
        return matched == symbols.size();
    }
};

template <typename Symbol, typename Same>
Matcher<Symbol, Same> matcher(std::vector<Symbol> symbols, Same same) {
    return Matcher<Symbol, Same>(std::move(symbols), same);
}

bool same_character(FoldedCharacter a, FoldedCharacter b) {
    return a.key == b.key && a.length == b.length;
}

// Characters of several bytes are UTF-8 sequences (platform/fold_character.h):
// a continuation byte is the only kind that may lie inside one, and on its
// own it is a character of one byte that matches only itself.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The pattern's characters as a candidate is judged by them, in three spans.
// A candidate may begin inside a character of the content, but only at
// continuation bytes, which the pattern's leading continuation bytes match
// byte for byte. The first other byte of an occurrence is the start of a
// character of the content however the content is read from before it, and
// from there the content's own characters are the occurrence's, up to the
// last few bytes, where a candidate's character is judged within the
// pattern's length and may be cut short where the content's is not.
struct CharacterSpans {
    std::vector<FoldedCharacter> characters;
    std::vector<std::uint32_t> offsets;  // one more than characters: the pattern's length
    std::uint32_t leading = 0;           // characters, each one continuation byte
    std::uint32_t end_from = 0;          // the first character judged within the length
};

CharacterSpans spans_of(const unsigned char* pattern, std::uint32_t pattern_length) {
    CharacterSpans spans;
    for (std::uint32_t i = 0; i < pattern_length; i += spans.characters.back().length) {
        spans.offsets.push_back(i);
        spans.characters.push_back(fold_character(pattern + i, pattern_length - i));
    }
    spans.offsets.push_back(pattern_length);
    const auto count = static_cast<std::uint32_t>(spans.characters.size());
    while (spans.leading < count && spans.characters[spans.leading].length == 1 &&
           is_continuation(pattern[spans.leading])) {
        ++spans.leading;
    }
    std::uint32_t cut_from = 0;
    while (cut_from < count && spans.offsets[cut_from] + kMaxCharacterBytes <= pattern_length) {
        ++cut_from;
    }
    spans.end_from = std::max(spans.leading, cut_from);
    return spans;
}

// The characters from `end_from` on, judged at `candidate` as the plain scan
// judges them.
bool end_matches(const CharacterSpans& spans, const unsigned char* candidate,
                 std::uint32_t pattern_length) {
    for (std::size_t j = spans.end_from; j < spans.characters.size(); ++j) {
        const std::uint32_t offset = spans.offsets[j];
        if (!same_character(fold_character(candidate + offset, pattern_length - offset),
                            spans.characters[j])) {
            return false;
        }
    }
    return true;
}

// Compared from the last byte back: the bytes compared are continuation bytes
// just before a byte of another kind, so across all candidates of a call each
// byte of the content is compared here at most once.
bool leading_matches(const CharacterSpans& spans, const unsigned char* candidate,
                     const unsigned char* pattern) {
    for (std::uint32_t i = spans.leading; i > 0; --i) {
        if (candidate[i - 1] != pattern[i - 1]) {
            return false;
        }
    }
    return true;
}

}  // namespace

const ByteKeys& exact_keys() {
    static const ByteKeys keys = [] {
        ByteKeys filled{};
        for (unsigned value = 0; value < 256; ++value) {
            filled[value] = static_cast<unsigned char>(value);
        }
        return filled;
    }();
    return keys;
}

const unsigned char* find_bytes_linear(const unsigned char* candidate,
                                       const unsigned char* starts_end,
                                       const unsigned char* pattern,
                                       std::uint32_t pattern_length, const ByteKeys& keys) {
    std::vector<unsigned char> symbols(pattern, pattern + pattern_length);
    for (unsigned char& each : symbols) {
        each = keys[each];
    }
    auto bytes = matcher(std::move(symbols), [](unsigned char a, unsigned char b) { return a == b; });
    const unsigned char* content_end = starts_end + (pattern_length - 1);
    for (const unsigned char* at = candidate; at < content_end; ++at) {
        if (bytes.read(keys[*at])) {
            return at + 1 - pattern_length;
        }
    }
    return starts_end;
}

const unsigned char* find_characters_linear(const unsigned char* candidate,
                                            const unsigned char* starts_end,
                                            const unsigned char* pattern,
                                            std::uint32_t pattern_length) {
    const CharacterSpans spans = spans_of(pattern, pattern_length);
    const std::uint32_t leading = spans.leading;
    const unsigned char* content_end = starts_end + (pattern_length - 1);
    // `at` is where the first byte after the leading ones would be.
    const auto accepted = [&](const unsigned char* at) {
        return end_matches(spans, at - leading, pattern_length) &&
               leading_matches(spans, at - leading, pattern);
    };
    if (spans.end_from == leading) {
        for (const unsigned char* at = candidate + leading; at < starts_end + leading; ++at) {
            if (!is_continuation(*at) && accepted(at)) {
                return at - leading;
            }
        }
        return starts_end;
    }
    const std::uint32_t middle_bytes = spans.offsets[spans.end_from] - leading;
    auto middle = matcher(std::vector<FoldedCharacter>(spans.characters.begin() + leading,
                                                       spans.characters.begin() + spans.end_from),
                          same_character);
    for (const unsigned char* at = candidate + leading; at < content_end;) {
        const FoldedCharacter read = fold_character(at, static_cast<std::size_t>(content_end - at));
        at += read.length;
        if (!middle.read(read)) {
            continue;
        }
        const unsigned char* middle_start = at - middle_bytes;
        if (middle_start >= starts_end + leading) {
            break;
        }
        if (accepted(middle_start)) {
            return middle_start - leading;
        }
    }
    return starts_end;
}
