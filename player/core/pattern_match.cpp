#include "core/pattern_match.h"

#include <vector>

namespace vespra::text {

// Whether the pattern from index p matches at text index t depends only on (p, t), and only on
// rows p + 1 and p + 2 and on (p, t + 1). Filling the table row by row from the end of the pattern
// gives the backtracking matcher's answers for every start position at once, in time
// pattern × text and memory of three text-length rows, with no recursion a hostile pattern could
// drive deep or exponential.
int32_t matchPattern(std::string_view text, std::string_view pattern) {
  const size_t n = text.size();
  const size_t m = pattern.size();
  auto equals = [](char patternChar, char textChar) {
    return patternChar == '.' || patternChar == textChar;
  };
  // rows[k % 3][t]: the pattern from index k matches at text index t.
  std::vector<uint8_t> rows[3];
  for (auto& r : rows) r.assign(n + 1, 0);
  auto row = [&](size_t k) -> std::vector<uint8_t>& { return rows[k % 3]; };
  std::fill(row(m).begin(), row(m).end(), 1);  // the end of the pattern matches everywhere

  bool anchoredMatch = false;
  for (size_t k = m; k-- > 0;) {
    std::vector<uint8_t>& cur = row(k);
    const char c = pattern[k];
    const char next = k + 1 < m ? pattern[k + 1] : '\0';
    const bool quantified = k + 1 < m && (next == '*' || next == '?' || next == '+');
    if (quantified) {
      const std::vector<uint8_t>& rest = row(k + 2);
      if (next == '*') {
        cur[n] = rest[n];
        for (size_t t = n; t-- > 0;) cur[t] = rest[t] || (equals(c, text[t]) && cur[t + 1]);
      } else if (next == '?') {
        cur[n] = rest[n];
        for (size_t t = 0; t < n; ++t) cur[t] = rest[t] || (equals(c, text[t]) && rest[t + 1]);
      } else {  // '+': the longest run, no backtracking
        cur[n] = 0;
        size_t runEnd = n;
        for (size_t t = n; t-- > 0;) {
          if (!equals(c, text[t])) {
            cur[t] = 0;
            runEnd = t;
          } else {
            cur[t] = rest[runEnd];
          }
        }
      }
    } else if (c == '$' && k + 1 == m) {
      for (size_t t = 0; t <= n; ++t) cur[t] = t == n;
    } else {
      const std::vector<uint8_t>& rest = row(k + 1);
      cur[n] = 0;
      for (size_t t = 0; t < n; ++t) cur[t] = equals(c, text[t]) && rest[t + 1];
    }
    if (k == 1 && pattern[0] == '^') anchoredMatch = cur[0];
  }
  if (m == 1 && pattern[0] == '^') anchoredMatch = true;  // "^" alone: the empty rest matches

  int32_t result = anchoredMatch ? 1 : 0;
  for (size_t t = n + 1; t-- > 0;)
    if (row(0)[t]) return static_cast<int32_t>(t + 1);
  return result;
}

}  // namespace vespra::text
