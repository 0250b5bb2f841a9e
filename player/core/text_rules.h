// Pure text rules shared by the global text functions: Windows-1252 letter classes and case mapping,
// text positions and lengths, search, padding and trimming. Texts are byte strings; positions count
// from 1 and a negative position counts from the end.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vespra::text {

// The longest text the text functions build. A script asking for more gets error 100, never a
// multi-gigabyte allocation.
constexpr uint64_t kMaxTextLength = uint64_t{256} << 20;
inline bool fitsTextLimit(uint64_t n) { return n <= kMaxTextLength; }

// Windows-1252 letters and case pairs (ASCII plus the accented and special letters of 128-255).
bool isLetter(uint8_t c);
uint8_t toUpper(uint8_t c);
uint8_t toLower(uint8_t c);
std::string upperCase(std::string_view s);
std::string lowerCase(std::string_view s);
// Upper case after a non-letter (or at the start), lower case elsewhere.
std::string mixedCase(std::string_view s);

// Position and length rules of asc, left, mid and right.
int32_t charCodeAt(std::string_view s, int64_t position);  // -1 outside the text
std::string_view midText(std::string_view s, int64_t position);
std::string_view midText(std::string_view s, int64_t position, int64_t length);
std::string_view leftText(std::string_view s, int64_t length);
std::string_view rightText(std::string_view s, int64_t length);

// instr: position of b in a searching from position c (backwards for c < 0); 0 when absent.
int32_t findText(std::string_view a, std::string_view b, int64_t from);
bool startsWith(std::string_view a, std::string_view b);
bool endsWith(std::string_view a, std::string_view b);

// Justification in a field of width bytes (empty for width <= 0; a longer text keeps its start).
// nullopt when width is beyond kMaxTextLength.
enum class Justify { Left, Right, Centre };
std::optional<std::string> justify(std::string_view s, int64_t width, Justify how);

std::string_view trimLeft(std::string_view s);   // spaces (code 32) only
std::string_view trimRight(std::string_view s);
std::string_view trimBoth(std::string_view s);

// Every non-overlapping occurrence of find replaced by by, left to right (none when find is
// empty); nullopt when the result would pass kMaxTextLength.
std::optional<std::string> replaceAll(std::string_view s, std::string_view find, std::string_view by);
std::optional<std::string> repeatText(std::string_view s, int64_t times);

// strinsert, strdelete
std::string insertText(std::string_view a, std::string_view b, int64_t before);
std::string deleteText(std::string_view a, int64_t position, int64_t count);

// SQL blob literals: X'4142' and back.
std::string binToBlob(std::string_view bytes);
std::string blobToBin(std::string_view blob);

}  // namespace vespra::text
