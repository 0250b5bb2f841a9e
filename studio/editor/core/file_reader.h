// Reading a source file for the editor, and the colour mode its name implies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor_state.h"

namespace vespra::editor {

enum class ReadResult { Ok, CannotOpen, TooLarge };

// Reads the whole file. A trailing separator is ignored when looking the
// file up; a file longer than maxBytes is not read at all.
ReadResult readWholeFile(std::string_view path, uint64_t maxBytes, std::string& out);

// From the last four characters of the name, ignoring case.
ColourMode colourModeForPath(std::string_view path);

}  // namespace vespra::editor
