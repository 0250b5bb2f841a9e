// Byte classes of Windows-1252 text that the editing code asks about.
#pragma once

namespace vespra::editor {

// Letters and digits of the code page (the system's letter-or-digit test).
constexpr bool isAlphanumeric1252(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == 138 || b == 140 ||
         b == 142 || b == 154 || b == 156 || b == 158 || b == 159 || b == 170 || b == 181 || b == 186 ||
         (b >= 192 && b != 215 && b != 247);
}

// What ends a double-clicked word.
constexpr bool isWordDelimiter(unsigned char b) {
  return b <= 32 || b == 34 || (b >= 40 && b <= 44) || b == 46 || b == 47 || (b >= 58 && b <= 62) ||
         (b >= 91 && b <= 94) || (b >= 123 && b <= 191) || b == 215 || b == 247;
}

}  // namespace vespra::editor
