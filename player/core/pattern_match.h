// The simple pattern matcher of regexpr: "." any character, "*", "?" and "+" after a character,
// "^" at the start anchors, "$" as the last character matches the end of the text.
#pragma once
#include <cstdint>
#include <string_view>

namespace vespra::text {

// The last 1-based position at which pattern matches text (length + 1 counts: an empty pattern
// matches there), or 1 for an anchored match at the start, or 0 for none.
int32_t matchPattern(std::string_view text, std::string_view pattern);

}  // namespace vespra::text
