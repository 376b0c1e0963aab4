#include "engine/pattern_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/linear_search.h"
#include "platform/fold_character.h"

namespace {

using FoldTable = ByteKeys;

// Every byte's key as a character of one byte, asked once, so that runs of
// such characters cost a table look-up per byte instead of a call.
const FoldTable& fold_table() {
    static const FoldTable table = [] {
        FoldTable filled{};
        for (unsigned value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            filled[value] = static_cast<unsigned char>(fold_character(&byte, 1).key);
        }
        return filled;
    }();
    return table;
}

// The bytes one call has compared at length. Past kWorkPerByte for every
// byte scanned and every byte of the pattern, candidates are being compared
// at length again and again (a periodic pattern over periodic text), and the
// call is finished by a matcher linear in the worst case
// (engine/linear_search.h); ordinary text never comes near. A comparison that
// stops within its first kShortAgreement bytes is not counted: it costs at
// most a constant per candidate, so the search stays linear, and the common
// path does not pay for the count.
constexpr std::uint64_t kWorkPerByte = 4;
constexpr std::uint32_t kShortAgreement = 16;

struct Work {
    const unsigned char* first_candidate;
    std::uint64_t allowed_before_scanning;
    std::uint64_t done = 0;
    bool given_up = false;

    Work(const unsigned char* first, std::uint32_t pattern_length)
        : first_candidate(first), allowed_before_scanning(kWorkPerByte * pattern_length) {}

    // Counts a comparison of the candidate at `at` that went `agreeing` bytes
    // before it failed; true, and `given_up` set, once the allowance is used up,
    // for the scan to stop there as if it had found an occurrence.
    bool spent(const unsigned char* at, std::uint32_t agreeing) {
        done += agreeing;
        const auto scanned = static_cast<std::uint64_t>(at - first_candidate);
        given_up = done > allowed_before_scanning + kWorkPerByte * scanned;
        return given_up;
    }
};

// Counts nothing: what find_exact scans a pattern of at most kShortAgreement
// bytes with, as no comparison of it would be counted. find_folded scans
// with Work always: its scan comes in more variants, and with each made
// twice the compiler stopped inlining the lane tests, which cost more than
// the count.
struct NoWork {
    static constexpr bool given_up = false;
    static bool spent(const unsigned char*, std::uint32_t) { return false; }
};

// How a scan's accepted candidates are taken. FirstOnly stops the scan at the
// first; Collecting notes each and lets the scan go on past it, so that a
// dense content costs one call and not one per occurrence. Both hand a call
// that gave up the plain scan to `linear(from)`, the first occurrence from
// `from` by a linear matcher.
struct FirstOnly {
    static constexpr bool scans_a_copy = false;

    template <typename Counted, typename Matches>
    static Matches wrap(const Counted&, Matches matches) {
        return matches;
    }

    template <typename Linear>
    static const unsigned char* finish(const unsigned char* from, const unsigned char*, Linear linear) {
        return linear(from);
    }
};

struct Collecting {
    static constexpr bool scans_a_copy = true;

    const unsigned char* content;
    std::uint32_t pattern_length;
    std::uint32_t* found;
    std::uint32_t capacity;
    std::uint32_t count = 0;
    const unsigned char* next_start;  // before it a candidate would overlap the last occurrence

    // True once full: the scan then stops.
    bool take(const unsigned char* at) {
        found[count++] = static_cast<std::uint32_t>(at - content);
        next_start = at + pattern_length;
        return count == capacity;
    }

    // Returns true for the scan to stop: full, or `work` given up at `at`.
    template <typename Counted, typename Matches>
    auto wrap(const Counted& work, Matches matches) {
        return [this, &work, matches](const unsigned char* at) mutable {
            if (at < next_start || !matches(at)) {
                return false;
            }
            return work.given_up || take(at);
        };
    }

    // Goes on with the linear matcher to the end of the content or until full.
    template <typename Linear>
    const unsigned char* finish(const unsigned char* from, const unsigned char* starts_end,
                                Linear linear) {
        while (from < starts_end) {
            const unsigned char* at = linear(from);
            if (at == starts_end || take(at)) {
                return at;
            }
            from = next_start;
        }
        return starts_end;
    }
};

// Whether a candidate whose first byte is known to agree matches the whole
// pattern, each byte compared by its key, or has used up `work`.
template <typename Key, typename Counted>
bool bytes_match(const unsigned char* at, const unsigned char* pattern,
                 std::uint32_t pattern_length, Key key, Counted& work) {
    for (std::uint32_t i = 1; i < pattern_length; ++i) {
        if (key(at[i]) != key(pattern[i])) {
            return i >= kShortAgreement && work.spent(at, i);
        }
    }
    return true;
}

unsigned char as_it_is(unsigned char byte) { return byte; }

// The byte values that may stand at one place of an occurrence. Mostly one
// or two; more than four happens only with unusual mappings.
constexpr unsigned kClassWidth = 4;
constexpr unsigned kTooMany = kClassWidth + 1;

struct ByteClass {
    unsigned char values[kClassWidth] = {0, 0, 0, 0};
    unsigned count = 0;  // kTooMany means "more than kClassWidth"
};

void add_to_class(ByteClass& found, unsigned char value) {
    for (unsigned k = 0; k < found.count && k < kClassWidth; ++k) {
        if (found.values[k] == value) {
            return;
        }
    }
    if (found.count >= kClassWidth) {
        found.count = kTooMany;
        return;
    }
    found.values[found.count++] = value;
}

// Unused places repeat the first value, so comparing with all of them is
// still right.
ByteClass padded(ByteClass found) {
    for (unsigned k = found.count; k < kClassWidth; ++k) {
        found.values[k] = found.values[0];
    }
    return found;
}

ByteClass bytes_folding_like(const FoldTable& fold, unsigned char byte) {
    ByteClass found;
    for (unsigned value = 0; value < 256 && found.count != kTooMany; ++value) {
        if (fold[value] == fold[byte]) {
            add_to_class(found, static_cast<unsigned char>(value));
        }
    }
    return padded(found);
}

// Worked out once for every byte, as the scan is called once per occurrence.
const ByteClass& folded_class(unsigned char byte) {
    static const std::array<ByteClass, 256> table = [] {
        std::array<ByteClass, 256> filled{};
        for (unsigned value = 0; value < 256; ++value) {
            filled[value] = bytes_folding_like(fold_table(), static_cast<unsigned char>(value));
        }
        return filled;
    }();
    return table[byte];
}

ByteClass exact_class(unsigned char byte) { return padded(ByteClass{{byte}, 1}); }

// Sixteen candidate starts side by side. A lane is kept when its first byte may
// start an occurrence and the byte where that occurrence would end may end
// one; kept lanes are then compared in full, lowest first, so every candidate
// is still met in order, left to right, and the first occurrence is the one
// found. Plain vector arithmetic, so every compiler target gets it.
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kLaneCount = 16;

Lanes load_lanes(const unsigned char* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

// Only the first `Width` values of a class are compared: one for an exact
// byte, two for a byte and its other case, four for characters with more
// forms.
template <unsigned Width>
Lanes lanes_in(Lanes bytes, const ByteClass& wanted) {
    if constexpr (Width == 4) {
        return static_cast<Lanes>((bytes == wanted.values[0]) | (bytes == wanted.values[1]) |
                                  (bytes == wanted.values[2]) | (bytes == wanted.values[3]));
    } else if constexpr (Width == 1) {
        return static_cast<Lanes>(bytes == wanted.values[0]);
    } else {
        return static_cast<Lanes>((bytes == wanted.values[0]) | (bytes == wanted.values[1]));
    }
}

template <unsigned Width>
bool in_class(unsigned char byte, const ByteClass& wanted) {
    bool in = byte == wanted.values[0] || (Width > 1 && byte == wanted.values[1]);
    if constexpr (Width == 4) {
        in = in || byte == wanted.values[2] || byte == wanted.values[3];
    }
    return in;
}

// The lowest kept lane of an eight-lane half, whose lanes are its bytes in
// memory order.
unsigned lowest_lane(std::uint64_t kept) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<unsigned>(std::countr_zero(kept)) / 8;
    } else {
        return static_cast<unsigned>(std::countl_zero(kept)) / 8;
    }
}

std::uint64_t without_lane(std::uint64_t kept, unsigned lane) {
    const unsigned shift = std::endian::native == std::endian::little ? lane * 8 : 56 - lane * 8;
    return kept & ~(std::uint64_t{0xFF} << shift);
}

// What a lane must show to be kept: its first byte in `first` and the byte
// where the occurrence would end in `last`; for a pattern that begins with a
// character of several bytes, its second byte in `second` too (count 0 when
// unused), as lead bytes are frequent in text of one script.
struct Classes {
    ByteClass first;
    ByteClass last;
    ByteClass second;
};

// Always inlined: past two scan variants the compiler made this a call, and the
// call cost more than the test.
template <unsigned Width, bool Second>
[[gnu::always_inline]] inline Lanes kept_lanes(const unsigned char* candidate, std::uint32_t last_offset, const Classes& classes) {
    Lanes kept = lanes_in<Width>(load_lanes(candidate), classes.first) &
                 lanes_in<Width>(load_lanes(candidate + last_offset), classes.last);
    if constexpr (Second) {
        kept &= lanes_in<Width>(load_lanes(candidate + 1), classes.second);
    }
    return kept;
}

template <unsigned Width, bool Second>
bool kept(const unsigned char* candidate, std::uint32_t last_offset, const Classes& classes) {
    return in_class<Width>(candidate[0], classes.first) &&
           in_class<Width>(candidate[last_offset], classes.last) &&
           (!Second || in_class<Width>(candidate[1], classes.second));
}

bool any_lane(Lanes kept) {
    std::uint64_t halves[2];
    std::memcpy(halves, &kept, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The first kept lane of the sixteen from `base` that `matches` accepts, or
// null. Always inlined: left to itself the compiler makes it a call once
// `matches` counts work, and the call costs more than the counting.
template <typename Matches>
[[gnu::always_inline]] inline const unsigned char* first_accepted(Lanes kept,
                                                                  const unsigned char* base,
                                                                  Matches& matches) {
    std::uint64_t halves[2];
    std::memcpy(halves, &kept, sizeof halves);
    for (unsigned half = 0; half < 2; ++half) {
        for (std::uint64_t left = halves[half]; left != 0;) {
            const unsigned lane = lowest_lane(left);
            const unsigned char* at = base + half * 8 + lane;
            if (matches(at)) {
                return at;
            }
            left = without_lane(left, lane);
        }
    }
    return nullptr;
}

// Runs `matches` on every candidate from `candidate` up to `starts_end` whose
// bytes are of the given classes, in order; returns the first it accepts, or
// `starts_end`. Most blocks keep no lane, so two blocks are tested together
// before either is looked into.
template <unsigned Width, bool Second, typename Matches>
const unsigned char* scan(const unsigned char* candidate, const unsigned char* starts_end,
                          std::uint32_t pattern_length, const Classes& classes, Matches matches) {
    const std::uint32_t last_offset = pattern_length - 1;
    for (; starts_end - candidate >= 2 * kLaneCount; candidate += 2 * kLaneCount) {
        const Lanes low = kept_lanes<Width, Second>(candidate, last_offset, classes);
        const Lanes high = kept_lanes<Width, Second>(candidate + kLaneCount, last_offset, classes);
        if (!any_lane(low | high)) {
            continue;
        }
        if (const unsigned char* at = first_accepted(low, candidate, matches)) {
            return at;
        }
        if (const unsigned char* at = first_accepted(high, candidate + kLaneCount, matches)) {
            return at;
        }
    }
    for (; starts_end - candidate >= kLaneCount; candidate += kLaneCount) {
        const Lanes kept = kept_lanes<Width, Second>(candidate, last_offset, classes);
        if (const unsigned char* at = first_accepted(kept, candidate, matches)) {
            return at;
        }
    }
    for (; candidate < starts_end; ++candidate) {
        if (kept<Width, Second>(candidate, last_offset, classes) && matches(candidate)) {
            return candidate;
        }
    }
    return starts_end;
}

template <bool Second, typename Matches>
const unsigned char* scan_by_width(const unsigned char* candidate, const unsigned char* starts_end,
                                   std::uint32_t pattern_length, const Classes& classes,
                                   unsigned widest, Matches matches) {
    if (widest <= 2) {
        return scan<2, Second>(candidate, starts_end, pattern_length, classes, matches);
    }
    return scan<kClassWidth, Second>(candidate, starts_end, pattern_length, classes, matches);
}

// The classes decide how many values the scan compares; past four it tries
// every candidate.
template <typename Matches>
const unsigned char* scan_by_classes(const unsigned char* candidate, const unsigned char* starts_end,
                                     std::uint32_t pattern_length, const Classes& classes,
                                     Matches matches) {
    const bool second = classes.second.count != 0;
    const unsigned widest = std::max({classes.first.count, classes.last.count, classes.second.count});
    if (widest > kClassWidth) {
        for (; candidate < starts_end; ++candidate) {
            if (matches(candidate)) {
                return candidate;
            }
        }
        return starts_end;
    }
    return second ? scan_by_width<true>(candidate, starts_end, pattern_length, classes, widest, matches)
                  : scan_by_width<false>(candidate, starts_end, pattern_length, classes, widest, matches);
}

// One character of the pattern and every form it may take in an occurrence,
// each form's bytes packed into one number, so that a candidate is compared
// without folding it. A character with more forms than listed is compared by
// folding the candidate's character instead (form_count 0).
struct PlannedCharacter {
    FoldedCharacter folded;
    std::uint32_t form_count;
    std::uint32_t forms[kClassWidth];
};

std::uint32_t packed(const unsigned char* at, std::uint32_t length) {
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < length; ++k) {
        value |= std::uint32_t{at[k]} << (8 * k);
    }
    return value;
}

PlannedCharacter planned(FoldedCharacter character) {
    PlannedCharacter made{character, 0, {}};
    CharacterBytes forms[kClassWidth];
    const std::size_t count = character_forms(character, forms, kClassWidth);
    if (count <= kClassWidth) {
        made.form_count = static_cast<std::uint32_t>(count);
        for (std::size_t k = 0; k < count; ++k) {
            made.forms[k] = packed(forms[k], character.length);
        }
    }
    return made;
}

bool character_matches(const PlannedCharacter& wanted, const unsigned char* at,
                       std::uint32_t available) {
    if (wanted.form_count == 0) {
        const FoldedCharacter found = fold_character(at, available);
        return found.key == wanted.folded.key && found.length == wanted.folded.length;
    }
    const std::uint32_t bytes = packed(at, wanted.folded.length);
    for (std::uint32_t k = 0; k < wanted.form_count; ++k) {
        if (wanted.forms[k] == bytes) {
            return true;
        }
    }
    return false;
}

// Character by character. The pattern's characters were judged within its
// length, and a form's bytes are a whole character, so an occurrence is
// always exactly as long as the pattern.
bool characters_match(const std::vector<PlannedCharacter>& characters, const unsigned char* at,
                      std::uint32_t pattern_length, Work& work) {
    std::uint32_t i = 0;
    for (const PlannedCharacter& each : characters) {
        if (!character_matches(each, at + i, pattern_length - i)) {
            return i >= kShortAgreement && work.spent(at, i);
        }
        i += each.folded.length;
    }
    return true;
}

// The bytes at `offset` of every form of a character.
ByteClass form_class(const PlannedCharacter& character, std::uint32_t offset) {
    ByteClass found;
    if (character.form_count == 0) {
        found.count = kTooMany;
        return found;
    }
    for (std::uint32_t k = 0; k < character.form_count; ++k) {
        add_to_class(found, static_cast<unsigned char>(character.forms[k] >> (8 * offset)));
    }
    return padded(found);
}

// What the folded scan works out from the pattern.
struct FoldedPlan {
    std::vector<PlannedCharacter> characters;
    bool one_byte_characters = true;  // always so with a single-byte code page
    Classes classes;
};

void make_plan(FoldedPlan& plan, const unsigned char* pattern, std::uint32_t pattern_length) {
    plan.characters.clear();
    plan.one_byte_characters = true;
    for (std::uint32_t i = 0; i < pattern_length && plan.one_byte_characters; ++i) {
        plan.one_byte_characters = fold_character(pattern + i, pattern_length - i).length == 1;
    }
    if (plan.one_byte_characters) {
        plan.classes = {folded_class(pattern[0]), folded_class(pattern[pattern_length - 1]), {}};
        return;
    }
    for (std::uint32_t i = 0; i < pattern_length; i += plan.characters.back().folded.length) {
        plan.characters.push_back(planned(fold_character(pattern + i, pattern_length - i)));
    }
    const PlannedCharacter& first = plan.characters.front();
    const PlannedCharacter& last = plan.characters.back();
    plan.classes = {form_class(first, 0), form_class(last, last.folded.length - 1),
                    first.folded.length > 1 ? form_class(first, 1) : ByteClass{}};
}

// The search is called once per occurrence with the same pattern, so the plan
// is kept for the next call: working it out again would cost more than the
// scan between two close occurrences. Always inlined: made a call once the
// collecting scan uses it too, it cost a tenth of find_folded's time in text
// with an occurrence every 100 bytes.
[[gnu::always_inline]] inline const FoldedPlan& cached_plan(const unsigned char* pattern, std::uint32_t pattern_length) {
    static std::basic_string<unsigned char> planned_for;
    static FoldedPlan plan;
    if (planned_for.size() != pattern_length ||
        std::memcmp(planned_for.data(), pattern, pattern_length) != 0) {
        make_plan(plan, pattern, pattern_length);
        planned_for.assign(pattern, pattern_length);
    }
    return plan;
}

// Returns the occurrence, `starts_end`, or the candidate at which `work` gave
// up.
template <typename Accept>
const unsigned char* scan_folded(const unsigned char* candidate, const unsigned char* starts_end,
                                 const unsigned char* pattern, std::uint32_t pattern_length,
                                 const FoldedPlan& plan, const Classes& classes, Work& work,
                                 Accept& accept) {
    const FoldTable& fold = fold_table();
    if (plan.one_byte_characters) {
        // Past four byte values a kept lane's first byte is not yet known to fold
        // like the pattern's.
        const unsigned char folded_first = fold[pattern[0]];
        return scan_by_classes(candidate, starts_end, pattern_length, classes,
                               accept.wrap(work, [&](const unsigned char* at) {
                                   return fold[*at] == folded_first &&
                                          bytes_match(
                                              at, pattern, pattern_length,
                                              [&](unsigned char byte) { return fold[byte]; }, work);
                               }));
    }
    return scan_by_classes(candidate, starts_end, pattern_length, classes,
                           accept.wrap(work, [&](const unsigned char* at) {
                               return characters_match(plan.characters, at, pattern_length, work);
                           }));
}

template <typename Counted, typename Accept>
const unsigned char* scan_exact(const unsigned char* candidate, const unsigned char* starts_end,
                                const unsigned char* pattern, std::uint32_t pattern_length,
                                Counted& work, Accept& accept) {
    const Classes classes{exact_class(pattern[0]), exact_class(pattern[pattern_length - 1]), {}};
    return scan<1, false>(candidate, starts_end, pattern_length, classes,
                          accept.wrap(work, [&](const unsigned char* at) {
                              return bytes_match(at, pattern, pattern_length, as_it_is, work);
                          }));
}

template <typename Word>
Word word_at(const unsigned char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// A pattern of one to two words compared as its first word and its last,
// which overlap when it is shorter than two: two loads per kept candidate and
// no loop. Its comparisons stop within kShortAgreement bytes, so none is
// counted.
template <typename Word, typename Accept>
const unsigned char* scan_exact_by_words(const unsigned char* candidate,
                                         const unsigned char* starts_end,
                                         const unsigned char* pattern,
                                         std::uint32_t pattern_length, Accept& accept) {
    const std::uint32_t last_word = pattern_length - static_cast<std::uint32_t>(sizeof(Word));
    const Word head = word_at<Word>(pattern);
    const Word tail = word_at<Word>(pattern + last_word);
    const Classes classes{exact_class(pattern[0]), exact_class(pattern[pattern_length - 1]), {}};
    const NoWork none;
    return scan<1, false>(candidate, starts_end, pattern_length, classes,
                          accept.wrap(none, [&](const unsigned char* at) {
                              return word_at<Word>(at) == head &&
                                     word_at<Word>(at + last_word) == tail;
                          }));
}

// Out of line, so that the scan of short patterns stays as compact as it was
// before there was a count.
template <typename Accept>
[[gnu::noinline]] const unsigned char* scan_exact_counting(const unsigned char* candidate,
                                                           const unsigned char* starts_end,
                                                           const unsigned char* pattern,
                                                           std::uint32_t pattern_length,
                                                           Accept& accept) {
    Work work(candidate, pattern_length);
    const unsigned char* found =
        scan_exact(candidate, starts_end, pattern, pattern_length, work, accept);
    if (!work.given_up) {
        return found;
    }
    return accept.finish(found, starts_end, [&](const unsigned char* from) {
        return find_bytes_linear(from, starts_end, pattern, pattern_length, exact_keys());
    });
}

template <typename Accept>
const unsigned char* scan_exact_any(const unsigned char* candidate, const unsigned char* starts_end,
                                    const unsigned char* pattern, std::uint32_t pattern_length,
                                    Accept& accept) {
    static_assert(kShortAgreement == 2 * sizeof(std::uint64_t));
    if (pattern_length > kShortAgreement) {
        return scan_exact_counting(candidate, starts_end, pattern, pattern_length, accept);
    }
    if (pattern_length >= sizeof(std::uint64_t)) {
        return scan_exact_by_words<std::uint64_t>(candidate, starts_end, pattern, pattern_length,
                                                  accept);
    }
    if (pattern_length >= sizeof(std::uint32_t)) {
        return scan_exact_by_words<std::uint32_t>(candidate, starts_end, pattern, pattern_length,
                                                  accept);
    }
    NoWork none;
    return scan_exact(candidate, starts_end, pattern, pattern_length, none, accept);
}

template <typename Accept>
const unsigned char* scan_folded_any(const unsigned char* candidate, const unsigned char* starts_end,
                                     const unsigned char* pattern, std::uint32_t pattern_length,
                                     Accept& accept) {
    const FoldedPlan& plan = cached_plan(pattern, pattern_length);
    // The collecting scan stores as it goes, which as far as the compiler
    // knows may change the plan, so it scans with a copy of the classes that
    // stays in registers. Made per call, the copy slowed the first-only scan
    // by a fifth between occurrences 100 bytes apart, so that one reads them
    // in place.
    const Classes copy = plan.classes;
    const Classes& classes = Accept::scans_a_copy ? copy : plan.classes;
    Work work(candidate, pattern_length);
    const unsigned char* found =
        scan_folded(candidate, starts_end, pattern, pattern_length, plan, classes, work, accept);
    if (!work.given_up) {
        return found;
    }
    return accept.finish(found, starts_end, [&](const unsigned char* from) {
        return plan.one_byte_characters
                   ? find_bytes_linear(from, starts_end, pattern, pattern_length, fold_table())
                   : find_characters_linear(from, starts_end, pattern, pattern_length);
    });
}

// The checks both searches open with, and the scan between: `scan_starts`
// gets the first start and one past the last start at which the pattern still
// fits, and returns the occurrence or that end.
template <typename ScanStarts>
void search(const unsigned char* content, std::uint32_t content_length, std::uint32_t& position,
            std::uint32_t pattern_length, ScanStarts scan_starts) {
    if (position > content_length || content_length - position < pattern_length) {
        position = NOT_FOUND;
        return;
    }
    const unsigned char* starts_end = content + (content_length - pattern_length) + 1;
    const unsigned char* found = scan_starts(content + position, starts_end);
    position = found == starts_end ? NOT_FOUND : static_cast<std::uint32_t>(found - content);
}

// One call of find_each_*: `scan_any(candidate, starts_end, accept)` runs the
// scan with `accept` collecting.
template <typename ScanAny>
std::uint32_t collect(const unsigned char* content, std::uint32_t content_length,
                      std::uint32_t& position, std::uint32_t pattern_length,
                      std::uint32_t* found, std::uint32_t capacity, ScanAny scan_any) {
    Collecting into{content, pattern_length, found, capacity, 0, content + position};
    search(content, content_length, position, pattern_length,
           [&](const unsigned char* candidate, const unsigned char* starts_end) {
               return scan_any(candidate, starts_end, into);
           });
    if (position != NOT_FOUND) {
        position = static_cast<std::uint32_t>(into.next_start - content);
    }
    return into.count;
}

}  // namespace

void find_exact(const unsigned char* content, std::uint32_t content_length,
                std::uint32_t& position, const unsigned char* pattern,
                std::uint32_t pattern_length) {
    search(content, content_length, position, pattern_length,
           [&](const unsigned char* candidate, const unsigned char* starts_end) {
               FirstOnly first;
               return scan_exact_any(candidate, starts_end, pattern, pattern_length, first);
           });
}


void find_folded(const unsigned char* content, std::uint32_t content_length,
                 std::uint32_t& position, const unsigned char* pattern,
                 std::uint32_t pattern_length) {
    search(content, content_length, position, pattern_length,
           [&](const unsigned char* candidate, const unsigned char* starts_end) {
               FirstOnly first;
               return scan_folded_any(candidate, starts_end, pattern, pattern_length, first);
           });
}

std::uint32_t find_each_exact(const unsigned char* content, std::uint32_t content_length,
                              std::uint32_t& position, const unsigned char* pattern,
                              std::uint32_t pattern_length, std::uint32_t* found,
                              std::uint32_t capacity) {
    return collect(content, content_length, position, pattern_length, found, capacity,
                   [&](const unsigned char* candidate, const unsigned char* starts_end,
                       Collecting& into) {
                       return scan_exact_any(candidate, starts_end, pattern, pattern_length, into);
                   });
}

std::uint32_t find_each_folded(const unsigned char* content, std::uint32_t content_length,
                               std::uint32_t& position, const unsigned char* pattern,
                               std::uint32_t pattern_length, std::uint32_t* found,
                               std::uint32_t capacity) {
    return collect(content, content_length, position, pattern_length, found, capacity,
                   [&](const unsigned char* candidate, const unsigned char* starts_end,
                       Collecting& into) {
                       return scan_folded_any(candidate, starts_end, pattern, pattern_length, into);
                   });
}
