/*
 * Pure functions on byte strings that build new strings or return views into their argument, so a
 * returned view lives only as long as the text it came from. Positions go through
 * normalisePosition and lengths through normaliseLength, which gives asc, mid, left and right one
 * shared rule for negative values. Case mapping works byte by byte through toUpper and toLower,
 * and isLetter decides where a word starts in mixedCase. The functions that can build long texts
 * (justify, replaceAll, repeatText) check fitsTextLimit before they allocate and return nullopt
 * when the size is too big.
 */
#include "core/text_rules.h"

#include <algorithm>

namespace vespra::text {

namespace {

// Windows-1252 letters above 127 whose case partner is outside the Latin-1 block pattern.
struct CasePair {
  uint8_t upper, lower;
};
constexpr CasePair kSpecialPairs[] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};

int64_t size64(std::string_view s) { return static_cast<int64_t>(s.size()); }

// 1-based position after the negative-from-the-end rule; 0 when it lies outside the text.
int64_t normalisePosition(std::string_view s, int64_t position) {
  const int64_t n = size64(s);
  // In "hello" (n = 5), position -1 becomes 5 and -5 becomes 1, while -6 becomes 0 and falls
  // outside; position 0 is always outside.
  if (position < 0) position = n + position + 1;
  return position >= 1 && position <= n ? position : 0;
}

// A length after the negative rule; -1 stands for "the whole rest".
int64_t normaliseLength(std::string_view s, int64_t length) {
  // With a 5-byte text, length -2 becomes 3, -5 becomes 0 (empty) and -7 stays negative, which
  // callers read as the whole rest.
  if (length < 0) length += size64(s);
  return length < 0 ? -1 : length;
}

}  // namespace

bool isLetter(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

uint8_t toUpper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  // Latin-1 small letters from 0xE0 sit 32 above their capitals; 0xF7 is skipped because isLetter
  // does not count it as a letter.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
  for (const CasePair& p : kSpecialPairs)
    if (c == p.lower) return p.upper;
  return c;  // includes 0xDF (sharp s) and 0xB5 (micro), which have no partner here
}

uint8_t toLower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  // This mirrors toUpper: capitals 0xC0 to 0xDE move 32 up, skipping 0xD7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 32);
  for (const CasePair& p : kSpecialPairs)
    if (c == p.upper) return p.lower;
  return c;
}

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(toUpper(static_cast<uint8_t>(c)));
  return out;
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(toLower(static_cast<uint8_t>(c)));
  return out;
}

std::string mixedCase(std::string_view s) {
  std::string out(s);
  bool afterLetter = false;
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    // isLetter is tested on the original byte, so the case change does not affect the next
    // decision: "hELLO wORLD" gives "Hello World", and "1st" gives "1St" because a digit is not a
    // letter.
    c = static_cast<char>(afterLetter ? toLower(b) : toUpper(b));
    afterLetter = isLetter(b);
  }
  return out;
}

int32_t charCodeAt(std::string_view s, int64_t position) {
  const int64_t p = normalisePosition(s, position);
  // An empty text has no valid position, so every call on it gives -1.
  return p ? static_cast<uint8_t>(s[p - 1]) : -1;
}

std::string_view midText(std::string_view s, int64_t position) {
  const int64_t p = normalisePosition(s, position);
  return p ? s.substr(p - 1) : std::string_view{};
}

std::string_view midText(std::string_view s, int64_t position, int64_t length) {
  const std::string_view rest = midText(s, position);
  const int64_t m = normaliseLength(s, length);
  // The negative length counts from the size of the whole text, not of the rest: midText("abcdef",
  // 2, -2) gives m = 4 and so "bcde", while length 3 gives "bcd".
  return m < 0 ? rest : rest.substr(0, static_cast<size_t>(std::min<int64_t>(m, size64(rest))));
}

std::string_view leftText(std::string_view s, int64_t length) { return midText(s, 1, length); }

std::string_view rightText(std::string_view s, int64_t length) {
  const int64_t m = normaliseLength(s, length);
  // A length at or past the size, or more negative than the size, returns the whole text;
  // rightText("abcdef", -2) gives m = 4 and so "cdef".
  if (m < 0 || m >= size64(s)) return s;
  return s.substr(s.size() - static_cast<size_t>(m));
}

int32_t findText(std::string_view a, std::string_view b, int64_t from) {
  const int64_t n = size64(a);
  // An empty a finds nothing, even an empty b.
  if (n == 0) return 0;
  if (from >= 0) {
    // Start 0 acts as start 1, except that an empty b gives 0 here rather than 1.
    if (from == 0) {
      if (b.empty()) return 0;
      from = 1;
    }
    if (from > n) return 0;
    // An empty b matches at the start position itself, so from 3 gives 3.
    if (b.empty()) return static_cast<int32_t>(from);
    const size_t at = a.find(b, static_cast<size_t>(from - 1));
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
  }
  // In "abcabc" with from -1, end is 6 and rfind("bc", 4) gives 5; with from -2, end is 5 and the
  // match found is at 2.
  const int64_t end = n + from + 1;  // the last position an occurrence may cover
  if (end < 1) return 0;
  if (b.empty()) return static_cast<int32_t>(end);
  // A b longer than the prefix being searched cannot fit, and end minus its size would go
  // negative.
  if (size64(b) > end) return 0;
  const size_t at = a.rfind(b, static_cast<size_t>(end - size64(b)));
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

// An empty a gives false even for an empty b, because findText returns 0 for an empty a.
bool startsWith(std::string_view a, std::string_view b) { return findText(a, b, 1) == 1; }

bool endsWith(std::string_view a, std::string_view b) {
  return b.size() <= a.size() && a.substr(a.size() - b.size()) == b;
}

std::optional<std::string> justify(std::string_view s, int64_t width, Justify how) {
  if (width <= 0) return std::string();
  if (!fitsTextLimit(static_cast<uint64_t>(width))) return std::nullopt;
  // A text at least as wide as the field is cut to its first width bytes.
  if (size64(s) >= width) return std::string(s.substr(0, static_cast<size_t>(width)));
  const size_t pad = static_cast<size_t>(width) - s.size();
  // Centring puts the odd extra space on the right: a pad of 3 gives 1 space on the left and 2 on
  // the right.
  const size_t left = how == Justify::Left ? 0 : how == Justify::Right ? pad : pad / 2;
  std::string out(left, ' ');
  out.append(s);
  out.append(pad - left, ' ');
  return out;
}

std::string_view trimLeft(std::string_view s) {
  // Tabs and line breaks are kept, and a text made only of spaces gives an empty view.
  const size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view trimRight(std::string_view s) {
  const size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

std::string_view trimBoth(std::string_view s) { return trimRight(trimLeft(s)); }

std::optional<std::string> replaceAll(std::string_view s, std::string_view find, std::string_view by) {
  if (find.empty()) return std::string(s);
  uint64_t count = 0;
  // The first pass counts matches so that the result length is known and checked before anything
  // is allocated. Each search resumes after the previous match, so "aa" in "aaa" counts once.
  for (size_t at = s.find(find); at != std::string_view::npos; at = s.find(find, at + find.size()))
    ++count;
  // For "a-b-c", replacing "-" by "--" gives 5 - 2 + 4 = 7 bytes.
  const uint64_t length = s.size() - count * find.size() + count * by.size();
  if (!fitsTextLimit(length)) return std::nullopt;
  std::string out;
  out.reserve(length);
  size_t from = 0;
  for (size_t at = s.find(find); at != std::string_view::npos; at = s.find(find, from)) {
    out.append(s.substr(from, at - from));
    out.append(by);
    from = at + find.size();
  }
  out.append(s.substr(from));
  return out;
}

std::optional<std::string> repeatText(std::string_view s, int64_t times) {
  if (times <= 0 || s.empty()) return std::string();
  if (!fitsTextLimit(static_cast<uint64_t>(times) * s.size())) return std::nullopt;
  std::string out;
  out.reserve(static_cast<size_t>(times) * s.size());
  for (int64_t i = 0; i < times; ++i) out.append(s);
  return out;
}

std::string insertText(std::string_view a, std::string_view b, int64_t before) {
  std::string out(a);
  // A before outside 1..size appends b at the end; insertText("abc", "X", 2) gives "aXbc".
  if (before < 1 || before > size64(a))
    out.append(b);
  else
    out.insert(static_cast<size_t>(before - 1), b);
  return out;
}

std::string deleteText(std::string_view a, int64_t position, int64_t count) {
  std::string out(a);
  if (position < 1 || position > size64(a) || count <= 0) return out;
  // erase stops at the end of the text, so a count past the end deletes to the end;
  // deleteText("abcdef", 3, 2) gives "abef".
  out.erase(static_cast<size_t>(position - 1), static_cast<size_t>(std::min(count, size64(a))));
  return out;
}

std::string binToBlob(std::string_view bytes) {
  // Digits are upper case, two per byte between X' and the closing quote; an empty input gives
  // X''.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  out.reserve(bytes.size() * 2 + 3);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  out.push_back('\'');
  return out;
}

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string blobToBin(std::string_view blob) {
  // The pair count comes from the length minus the three quoting bytes: "X'4142'" is 7 bytes,
  // giving 2 pairs. The prefix and quotes are not checked, and inputs under 5 bytes give an empty
  // result.
  const int64_t n = (size64(blob) - 3) / 2;  // truncates toward zero
  std::string out;
  if (n <= 0) return out;
  out.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    // Two characters read as a hexadecimal number: the digits up to the first non-digit.
    int value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const int d = hexDigit(blob[static_cast<size_t>(2 + 2 * i) + k]);
      // A pair such as "4Z" gives 4, and "Z4" gives 0.
      if (d < 0) break;
      value = value * 16 + d;
    }
    out.push_back(static_cast<char>(value));
  }
  return out;
}

}  // namespace vespra::text
