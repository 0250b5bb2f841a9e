// The file SDL's "disk" audio driver writes the device output to: one per test process, chosen before
// the device opens and removed at exit.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vespra::test {

inline const std::string& soundDiskFile() {
  static const std::string path = [] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("vespra_sound_" + std::to_string(getpid()) + ".raw")).string();
    std::remove(p.c_str());  // a file left by an earlier process of the same number would skew mark()
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", p.c_str(), 1);
    return p;
  }();
  // Registered once the path is made, so that it runs before the path is destroyed.
  static const bool removedAtExit = std::atexit([] { std::remove(soundDiskFile().c_str()); }) == 0;
  (void)removedAtExit;
  return path;
}

}  // namespace vespra::test
