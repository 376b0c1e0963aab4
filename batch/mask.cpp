#include "batch/run.h"

// The tool's own rules, not the system's: a star stops at the next dot of the
// name, '?' may stand for nothing in front of the name's dot, and the mask only
// has to match a beginning of the name. Both strings are read up to their
// terminators and never past them. Each rule below is one step of a round;
// rounds go on until one of them decides.
namespace {

enum class Step { GoOn, Match, NoMatch };

// Where the matcher stands: the next byte of the name and of the mask.
struct Cursor {
    const char* name;
    const char* mask;
};

Step decided(bool match) { return match ? Step::Match : Step::NoMatch; }

// Star, any one character, star: every name, dot names included.
bool takes_every_name(const char* mask) { return mask[0] == '*' && mask[1] != '\0' && mask[2] == '*'; }

// The name used up: only '.', '?' and '*' may be left of the mask.
Step rest_of_mask(const char* mask) {
    while (*mask == '.' || *mask == '?' || *mask == '*') {
        ++mask;
    }
    return decided(*mask == '\0');
}

// Facing the name's dot, the mask's '?' may stand for nothing up to its own
// dot; anything else there fails.
Step dot_rule(Cursor& at) {
    if (*at.name != '.' || *at.mask == '.') {
        return Step::GoOn;
    }
    while (*at.mask == '?') {
        ++at.mask;
    }
    return *at.mask == '.' ? Step::GoOn : Step::NoMatch;
}

// A final star takes the rest of the name; any other star consumes the name
// up to its next dot, and when none follows the rest of the mask decides.
Step star_rule(Cursor& at) {
    if (*at.mask != '*') {
        return Step::GoOn;
    }
    if (at.mask[1] == '\0') {
        return Step::Match;
    }
    ++at.mask;
    while (*at.name != '.' && *at.name != '\0') {
        ++at.name;
    }
    return *at.name == '\0' ? rest_of_mask(at.mask) : Step::GoOn;
}

// '?' takes any one byte, any other mask byte must be the name's own; then
// both move on, and a mask used up has matched a beginning of the name.
Step compare_rule(Cursor& at) {
    if (*at.mask != '?' && *at.name != *at.mask) {
        return Step::NoMatch;
    }
    ++at.mask;
    ++at.name;
    return *at.mask == '\0' ? Step::Match : Step::GoOn;
}

Step one_round(Cursor& at) {
    if (*at.name == '\0') {
        return rest_of_mask(at.mask);
    }
    Step step = dot_rule(at);
    if (step == Step::GoOn) {
        step = star_rule(at);
    }
    if (step == Step::GoOn) {
        step = compare_rule(at);
    }
    return step;
}

}  // namespace

std::uint8_t match_mask(const char* file_name, const char* mask) {
    if (takes_every_name(mask)) {
        return 1;
    }
    Cursor at{file_name, mask};
    Step step = Step::GoOn;
    while (step == Step::GoOn) {
        step = one_round(at);
    }
    return step == Step::Match ? 1 : 0;
}
