/*
 * Rewrites raw bytes into the store's form in one pass. In file mode it first removes NULs; then
 * tabs and any NULs left become blanks, and every break form becomes CR LF. Output goes through
 * put, which refuses to pass maxLength, and any refusal discards the whole result.
 */
#include "text_normalise.h"

#include <algorithm>

namespace vespra::editor {

namespace {
// Files lose their NULs before anything else, so CR NUL LF is one break.
std::string dropNulPairs(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  // A NUL pair becomes two blanks and a lone NUL is dropped: a, three NULs, b gives a, two blanks,
  // b.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\0') {
      out.push_back(raw[i]);
    } else if (i + 1 < raw.size() && raw[i + 1] == '\0') {
      out.append("  ");
      ++i;
    }
  }
  return out;
}
}  // namespace

std::optional<std::string> normaliseText(std::string_view raw, const NormaliseOptions& o) {
  std::string cleaned;
  if (o.nuls == NulHandling::PairsToBlanks && raw.find('\0') != std::string_view::npos) {
    cleaned = dropNulPairs(raw);
    raw = cleaned;
  }
  // A negative tabWidth gives no blanks, so tabs are then removed.
  const size_t tab = static_cast<size_t>(std::max(0, o.tabWidth));
  std::string out;
  out.reserve(std::min<uint64_t>(raw.size() + raw.size() / 8, o.maxLength));
  const auto put = [&](std::string_view s) {
    if (out.size() + s.size() > o.maxLength) return false;
    out.append(s);
    return true;
  };
  const std::string blanks(tab, ' ');

  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    bool ok = true;
    if (c == '\0') {
      ok = put(" ");
    } else if (c == '\t') {
      ok = put(blanks);
    } else if (c == '\r') {
      // With collapse on, CR CR LF skips its first CR and the rest is one break; with it off, the
      // same bytes give two breaks.
      if (o.collapseCrCrLf && raw.substr(i, 3) == "\r\r\n") ++i;
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      ok = put("\r\n");
    } else if (c == '\n') {
      ok = put("\r\n");
    } else {
      ok = put(std::string_view(&raw[i], 1));
    }
    if (!ok) return std::nullopt;
  }
  return out;
}

}  // namespace vespra::editor
