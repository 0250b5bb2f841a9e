// The three word lists that colouring looks words up in. Each is kept as
// upper-case words sorted by byte value in one block, with the range of
// words for each first-character class, so that a lookup compares only the
// words that begin alike.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::editor {

class KeywordTable {
 public:
  explicit KeywordTable(std::initializer_list<std::string_view> words);

  // Exact membership of a word that is already upper case.
  bool containsUpper(std::string_view upperWord) const;
  // Membership regardless of letter case.
  bool contains(std::string_view word) const;
  size_t size() const { return starts_.size() - 1; }

 private:
  // The class of a word is its first byte - 64 from "A" on, else 0; words
  // whose class is 30 or more are never looked up.
  static constexpr int kClasses = 30;
  static int classOf(unsigned char first) { return first >= 64 ? first - 64 : 0; }
  std::string_view word(size_t i) const { return std::string_view(block_).substr(starts_[i], starts_[i + 1] - starts_[i]); }

  std::string block_;
  std::vector<uint32_t> starts_;              // one more than there are words
  std::array<int32_t, kClasses> first_{};     // index of the class's first word
  std::array<int32_t, kClasses> last_{};      // index of its last word, first - 1 when none
};

const KeywordTable& scriptKeywords();
const KeywordTable& htmlWords();
const KeywordTable& resourceScriptWords();

}  // namespace vespra::editor
