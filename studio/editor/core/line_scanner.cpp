#include "line_scanner.h"

#include <array>
#include <string>

#include "keyword_tables.h"
#include "text_case.h"

namespace vespra::editor {

namespace {

// Word characters after upper-casing: "A"-"Z", "#", "$", "%", "&", digits,
// "?" and "_"; HTML adds "-". Lower-case letters count because the scan
// looks at the upper-case copy; accented capitals end a word.
constexpr std::array<bool, 256> wordTable(bool html) {
  std::array<bool, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (char c : {'#', '$', '%', '&', '?', '_'}) t[static_cast<unsigned char>(c)] = true;
  if (html) t['-'] = true;
  return t;
}
constexpr auto kWord = wordTable(false);
constexpr auto kHtmlWord = wordTable(true);

class Scanner {
 public:
  Scanner(std::string_view line, std::vector<ColourRun>& runs) : line_(line), runs_(runs) {}

  void script() {
    for (size_t i = 0; i <= line_.size(); ++i) {
      const char c = at(i);
      if (i < line_.size() && kWord[byte(c)]) {
        startWord(i);
      } else if (c == ';') {
        add(i, line_.size(), TextRole::Comment, FontStyle::Italic);
        return;
      } else if (c == '"') {
        word_ = npos;  // touching a quote: not a keyword
        if (!string(i)) return;
      } else {
        endWord(i, scriptKeywords(), FontStyle::Bold, true);
      }
    }
  }

  void html() {
    bool inTag = false;
    for (size_t i = 0; i <= line_.size(); ++i) {
      const char c = at(i);
      if (i < line_.size() && kHtmlWord[byte(c)]) {
        if (inTag) startWord(i);
      } else if (c == '"' && inTag) {
        word_ = npos;
        if (!string(i)) return;
      } else {
        endWord(i, htmlWords(), FontStyle::Bold, true);
        if (c == '<') inTag = true;
        if (c == '>') inTag = false;
      }
    }
  }

  void resourceScript() {
    for (size_t i = 0; i <= line_.size(); ++i) {
      const char c = at(i);
      if (i < line_.size() && kWord[byte(c)]) {
        startWord(i);
      } else if (c == '/') {
        if (at(i + 1) == '/') {
          add(i, line_.size(), TextRole::Comment, FontStyle::Normal);
          return;
        }
        // A single slash neither ends nor starts a word.
      } else if (c == '"') {
        word_ = npos;
        if (!string(i)) return;
      } else {
        endWord(i, resourceScriptWords(), FontStyle::Normal, false);
      }
    }
  }

 private:
  static constexpr size_t npos = std::string_view::npos;
  static unsigned char byte(char c) { return static_cast<unsigned char>(c); }
  // Past the end stands one virtual delimiter.
  char at(size_t i) const { return i < line_.size() ? line_[i] : '\0'; }

  void startWord(size_t i) {
    if (word_ == npos) word_ = i;
  }

  void endWord(size_t i, const KeywordTable& table, FontStyle font, bool keywordCase) {
    if (word_ == npos) return;
    const size_t start = word_;
    word_ = npos;
    upper_.assign(line_.substr(start, i - start));
    toUpper(upper_);
    if (table.containsUpper(upper_)) add(start, i, TextRole::Keyword, font, keywordCase);
  }

  // A string from the quote at i to the next quote inclusive; false when
  // it runs to the end of the line (the scan ends there).
  bool string(size_t& i) {
    const size_t close = line_.find('"', i + 1);
    if (close == npos) {
      add(i, line_.size(), TextRole::String, FontStyle::Normal);
      return false;
    }
    add(i, close + 1, TextRole::String, FontStyle::Normal);
    i = close;
    return true;
  }

  void add(size_t from, size_t to, TextRole role, FontStyle font, bool keywordCase = false) {
    if (to > from)
      runs_.push_back({static_cast<int32_t>(from), static_cast<int32_t>(to - from), role, font, keywordCase});
  }

  std::string_view line_;
  std::vector<ColourRun>& runs_;
  size_t word_ = npos;
  std::string upper_;
};

}  // namespace

void scanLine(std::string_view line, ColourMode mode, std::vector<ColourRun>& runs) {
  Scanner scanner(line, runs);
  switch (mode) {
    case ColourMode::Script: scanner.script(); break;
    case ColourMode::Html: scanner.html(); break;
    case ColourMode::ResourceScript: scanner.resourceScript(); break;
    case ColourMode::Plain: break;
  }
}

}  // namespace vespra::editor
