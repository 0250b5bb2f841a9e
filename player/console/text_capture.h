// The text screen of a captured console frame, written beside the frame's picture as
// frame-NNNNNN.txt: one row per line (trailing blanks kept), bytes above 127 read as Windows-1252 and
// written in UTF-8.
#pragma once
#include <cstdint>
#include <string>

namespace vespra {

struct TextmapState;

// The file's text for a text map.
std::string textScreen(const TextmapState& t);

// Writes the text screen of frame `frame` when the headless capture lists that frame; a file that
// cannot be written is reported on standard error and the program goes on.
void captureTextScreen(const TextmapState& t, int64_t frame);

}  // namespace vespra
