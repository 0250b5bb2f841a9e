// Syntax colouring of one line: which stretches of it are keywords,
// comments and strings in each colour mode. The scan never looks beyond the
// line, so a line's colours depend on its own bytes only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "editor_state.h"

namespace vespra::editor {

enum class TextRole : uint8_t { Plain, Keyword, Comment, String };
enum class FontStyle : uint8_t { Normal, Bold, Italic };

struct ColourRun {
  int32_t column = 0;
  int32_t length = 0;
  TextRole role = TextRole::Plain;
  FontStyle font = FontStyle::Normal;
  bool keywordCase = false;  // drawn in the form keywordCase asks for
  friend bool operator==(const ColourRun&, const ColourRun&) = default;
};

// Appends the coloured stretches of line, left to right and without
// overlap, to runs (plain text in between is not listed). Plain mode gives
// nothing.
void scanLine(std::string_view line, ColourMode mode, std::vector<ColourRun>& runs);

}  // namespace vespra::editor
