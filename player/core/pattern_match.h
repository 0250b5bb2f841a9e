// The simple pattern matcher of regexpr: "." any character, "*", "?" and "+" after a character,
// "^" at the start anchors, "$" as the last character matches the end of the text.
#pragma once
#include <cstdint>
#include <string_view>

namespace vespra::text {

// What matchPattern answers when it would need more than its steps.
constexpr int32_t kPatternGaveUp = -1;

// The bounds regexpr keeps to (past either it raises 100): the pattern's length, which sets the
// matcher's memory (about 14 bytes a pattern byte; the text is only read), and the steps of one
// call, about a tenth of a second of work.
constexpr uint32_t kPatternMaxLength = 1u << 20;
constexpr uint64_t kPatternMaxSteps = uint64_t{1} << 25;

// The last 1-based position at which pattern matches text (length + 1 counts: an empty pattern
// matches there), or 1 for an anchored match at the start, or 0 for none. A step is one pattern
// element tried at one text position: ordinary patterns take a few per text character, and no
// pattern takes more than text length x pattern length. Past maxSteps the answer is
// kPatternGaveUp; `steps`, when given, receives the steps taken.
int32_t matchPattern(std::string_view text, std::string_view pattern, uint64_t maxSteps = UINT64_MAX,
                     uint64_t* steps = nullptr);

}  // namespace vespra::text
