/*
 * Applies the single-byte case mappings to whole strings, and capitalises words using its own
 * rules for which bytes are letters and which continue a word.
 */
#include "text_case.h"

namespace vespra::editor {

namespace {
bool isLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 192 && b <= 214) || (b >= 216 && b <= 222) ||
         (b >= 224 && b <= 246) || b >= 248;
}
bool continuesWord(unsigned char b) { return b == '\'' || b == '-' || b == 146 || b == 180; }
}  // namespace

void toUpper(std::string& text) {
  for (char& c : text) c = upperByte(c);
}

void toLower(std::string& text) {
  for (char& c : text) c = lowerByte(c);
}

// A byte that upper-casing changes is raised; any other byte is lowered, so bytes without a case
// pair stay as they are.
void toggleCase(std::string& text) {
  for (char& c : text) {
    const char up = upperByte(c);
    c = up != c ? up : lowerByte(c);
  }
}

// inWord holds only across letters and continuing bytes: o'NEIL becomes O'neil and JEAN-LUC
// becomes Jean-luc.
void capitalise(std::string& text) {
  bool inWord = false;
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (isLetter(b)) {
      c = inWord ? lowerByte(c) : upperByte(c);
      inWord = true;
    } else {
      inWord = inWord && continuesWord(b);
    }
  }
}

}  // namespace vespra::editor
