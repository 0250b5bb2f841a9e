/*
 * Splits argument text into arguments and stores them as one string with a NUL after each;
 * argumentCount and argumentAt read that stored list back by counting and walking the NULs.
 */
#include "core/program_args.h"

namespace vespra {

namespace {
bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> parseArguments(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 33) {  // blanks, control characters and NUL between arguments
      ++i;
      continue;
    }
    std::string arg;
    // For `x "a b"` this branch yields `a b` without its quotes; a quote that is never closed
    // takes the rest of the text.
    if (c == '"') {
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] != '\0') arg.push_back(text[i]);
      if (i < n) ++i;  // the closing quote
    } else {
      // A bare argument ends only at a tab or space, so in `a"b c` the quote stays inside the
      // first argument.
      for (; i < n && !isBlank(static_cast<unsigned char>(text[i])); ++i)
        if (text[i] != '\0') arg.push_back(text[i]);
    }
    out.push_back(std::move(arg));
  }
  return out;
}

std::string argumentList(std::string_view text) {
  std::string list;
  for (const std::string& a : parseArguments(text)) {
    list += a;
    list.push_back('\0');
  }
  return list;
}

int32_t argumentCount(std::string_view list) {
  int32_t count = 0;
  for (char c : list)
    if (c == '\0') ++count;
  return count;
}

std::optional<std::string_view> argumentAt(std::string_view list, int32_t n) {
  if (n < 1) return std::nullopt;
  size_t start = 0;
  for (int32_t i = 1;; ++i) {
    const size_t end = list.find('\0', start);
    if (end == std::string_view::npos) return std::nullopt;
    if (i == n) return list.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace vespra
