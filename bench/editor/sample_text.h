// A script source of n lines shaped like real code: keywords, strings,
// comments and indentation, written to a temporary file for loading.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace vespra::bench {

inline std::string sampleScript(int lines) {
  static const char* kLines[] = {
      "function update(x as int, y as float) as int",
      "    ; move every entity one step and count the ones that left the screen",
      "    if x > 100 and not done then",
      "        print \"entity \" + str(x) + \" left; score \" + str(score)",
      "    elseif y < 0.5 then",
      "        count = count + 1",
      "    end if",
      "    for i = 0 to 63 step 2 : total = total + table[i] : next",
      "    return count",
      "end function",
      "",
  };
  std::string text;
  text.reserve(static_cast<size_t>(lines) * 48);
  for (int i = 0; i < lines; ++i) {
    text += kLines[i % (sizeof kLines / sizeof *kLines)];
    text += '\n';
  }
  return text;
}

inline std::string writeSample(int lines) {
  const auto path = std::filesystem::temp_directory_path() / ("vespra_bench_" + std::to_string(getpid()) + ".vss");
  std::ofstream(path, std::ios::binary) << sampleScript(lines);
  return path.string();
}

}  // namespace vespra::bench
