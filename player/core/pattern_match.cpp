#include "core/pattern_match.h"

#include <algorithm>
#include <vector>

namespace vespra::text {

namespace {

enum class Kind : uint8_t { kOne, kStar, kOptional, kPlus, kEnd };

struct Element {
  Kind kind;
  char c;  // '.' stands for any character
};

// The pattern as a list of elements: a character with its repeat mark, or "$" at the very end.
std::vector<Element> elementsOf(std::string_view p) {
  std::vector<Element> out;
  out.reserve(p.size());
  for (size_t k = 0; k < p.size();) {
    const char c = p[k];
    const char next = k + 1 < p.size() ? p[k + 1] : '\0';
    if (k + 1 < p.size() && (next == '*' || next == '?' || next == '+')) {
      out.push_back({next == '*' ? Kind::kStar : next == '?' ? Kind::kOptional : Kind::kPlus, c});
      k += 2;
    } else {
      out.push_back({c == '$' && k + 1 == p.size() ? Kind::kEnd : Kind::kOne, c});
      ++k;
    }
  }
  return out;
}

// Whether the elements from k on match at text position t depends only on the same question at
// t + 1 and, through "*" and "?" (which may match nothing), on k + 1 at t: "+" takes the longest run
// and so goes on at t + 1 exactly when the run goes on there. The matcher walks the text from its
// end to its start keeping the set of elements that match at the current position (a backward
// Thompson simulation): the first position whose set holds element 0 is the last match. Sets are
// kept sparse, so a step is spent only on an element that can still match, and a long literal
// pattern costs little more than its length at each near-match.
class Matcher {
 public:
  Matcher(std::string_view text, std::vector<Element> elements, uint64_t maxSteps)
      : text_(text), es_(std::move(elements)), maxSteps_(maxSteps), stamp_(es_.size() + 1, 0) {}

  // The highest position at which element `from` matches, or with `startOnly` 0 when it matches
  // at position 0; -1 for none, -2 when the steps ran out.
  int64_t lastMatch(size_t from, bool startOnly = false) {
    const size_t count = es_.size();
    const size_t n = text_.size();
    std::vector<uint32_t> next, cur;
    for (size_t t = n + 1; t-- > 0;) {
      nextGeneration();
      cur.clear();
      if (t < n) {
        const auto at = static_cast<unsigned char>(text_[t]);
        const bool more = t + 1 < n;
        const auto after = more ? static_cast<unsigned char>(text_[t + 1]) : 0;
        for (const uint32_t j : next) {
          if (j >= 1) {  // element j - 1 takes text[t] and leaves the rest to j at t + 1
            const Element& e = es_[j - 1];
            const bool here = equals(e.c, at);
            if (here && (e.kind == Kind::kOne || e.kind == Kind::kOptional ||
                         (e.kind == Kind::kPlus && !(more && equals(e.c, after)))))
              add(cur, j - 1);
          }
          if (j < count) {  // element j takes text[t] and goes on at t + 1
            const Element& e = es_[j];
            if ((e.kind == Kind::kStar && equals(e.c, at)) ||
                (e.kind == Kind::kPlus && equals(e.c, at) && more && equals(e.c, after)))
              add(cur, j);
          }
        }
      } else if (count > 0 && es_[count - 1].kind == Kind::kEnd) {
        add(cur, static_cast<uint32_t>(count - 1));
      }
      add(cur, static_cast<uint32_t>(count));  // the end of the pattern matches everywhere
      // "*" and "?" may match nothing: they match wherever the element after them does.
      for (size_t i = 0; i < cur.size(); ++i) {
        const uint32_t k = cur[i];
        if (k >= 1 && (es_[k - 1].kind == Kind::kStar || es_[k - 1].kind == Kind::kOptional))
          add(cur, k - 1);
      }
      steps_ += 1 + next.size() + cur.size();
      if (steps_ > maxSteps_) return -2;
      if (stamp_[from] == generation_ && (!startOnly || t == 0)) return static_cast<int64_t>(t);
      next.swap(cur);
    }
    return -1;
  }

  uint64_t steps() const { return steps_; }

 private:
  static bool equals(char patternChar, unsigned char textChar) {
    return patternChar == '.' || static_cast<unsigned char>(patternChar) == textChar;
  }
  void nextGeneration() {
    if (++generation_ == 0) {  // wrapped after 2^32 positions: old stamps must not count
      std::fill(stamp_.begin(), stamp_.end(), 0);
      generation_ = 1;
    }
  }
  void add(std::vector<uint32_t>& set, uint32_t k) {
    if (stamp_[k] == generation_) return;
    stamp_[k] = generation_;
    set.push_back(k);
  }

  std::string_view text_;
  std::vector<Element> es_;
  uint64_t maxSteps_;
  uint64_t steps_ = 0;
  std::vector<uint32_t> stamp_;  // the generation (text position) an element was last added in
  uint32_t generation_ = 0;
};

}  // namespace

int32_t matchPattern(std::string_view text, std::string_view pattern, uint64_t maxSteps, uint64_t* steps) {
  Matcher scan(text, elementsOf(pattern), maxSteps);
  int64_t last = scan.lastMatch(0);
  uint64_t taken = scan.steps();
  int32_t result = last >= 0 ? static_cast<int32_t>(last + 1) : 0;
  if (last == -1 && !pattern.empty() && pattern[0] == '^') {
    // No match anywhere: an anchored one at the start still answers 1. The scan treats "^" as an
    // ordinary character; here it is dropped and only position 0 counts.
    Matcher anchored(text, elementsOf(pattern.substr(1)), maxSteps - taken);
    last = anchored.lastMatch(0, true);
    taken += anchored.steps();
    result = last == 0 ? 1 : 0;
  }
  if (steps) *steps = taken;
  return last == -2 ? kPatternGaveUp : result;
}

}  // namespace vespra::text
