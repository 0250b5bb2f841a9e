// Every byte that enters the text store passes through here, so the store
// only ever sees CR LF breaks, blanks instead of tabs and no NUL bytes. A
// lone CR or LF left in the store would make line ends and offsets slip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vespra::editor {

enum class NulHandling {
  PairsToBlanks,  // a file: each NUL pair becomes two blanks, single NULs go
  EachToBlank,    // the clipboard: each NUL becomes a blank
};

struct NormaliseOptions {
  int tabWidth = 4;        // blanks per tab (not up to a tab stop)
  NulHandling nuls = NulHandling::EachToBlank;
  bool collapseCrCrLf = false;  // pasted CR CR LF is one break, not two
  uint64_t maxLength = UINT32_MAX;
};

// CR LF, a lone CR and a lone LF each become one CR LF. Returns nothing
// when the result would be longer than maxLength.
std::optional<std::string> normaliseText(std::string_view raw, const NormaliseOptions& options);

}  // namespace vespra::editor
