// The loader: turns a .vsx executable into a program object with its script classes registered.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace vespra {

struct Runtime;

// Results other than a program handle (> 0).
constexpr int32_t kLoadCorrupt = 0;
constexpr int32_t kLoadNotFound = -1;
constexpr int32_t kLoadNeedsNewerPlayer = -2;

// The name of the scratch file in the player's directory. This loader unpacks in memory; it only makes
// sure no scratch file (say, one left by an interrupted older player) survives a load.
constexpr std::string_view kScratchFileName = "furthur";

// Loads the executable at path (relative to the current directory) and answers the program handle or
// one of the results above. argumentText is handed to the program unchanged.
int32_t loadProgram(Runtime& rt, std::string_view path, std::string_view argumentText);

}  // namespace vespra
