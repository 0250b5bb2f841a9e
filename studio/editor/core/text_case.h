// Letter case of single Windows-1252 bytes, as the control applies it to
// keywords on screen and to selected text.
#pragma once

#include <string>
#include <string_view>

namespace vespra::editor {

// "a"-"z", 224-246 and 248-254 lose 32; every other byte stays.
constexpr char upperByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 224 && b <= 246) || (b >= 248 && b <= 254) ? static_cast<char>(b - 32) : c;
}
// "A"-"Z", 192-214 and 216-222 gain 32.
constexpr char lowerByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 192 && b <= 214) || (b >= 216 && b <= 222) ? static_cast<char>(b + 32) : c;
}

void toUpper(std::string& text);
void toLower(std::string& text);
void toggleCase(std::string& text);
// Each word's letters lowered and its first letter raised. Apostrophe,
// hyphen, 146 and 180 continue a word but never start one.
void capitalise(std::string& text);

}  // namespace vespra::editor
