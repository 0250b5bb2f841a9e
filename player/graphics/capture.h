// Headless capture, a contract with the tests and outside tools (docs/capture.md):
//   VESPRA_CAPTURE=DIR            write DIR/frame-NNNNNN.png for the frames listed in
//   VESPRA_CAPTURE_FRAMES=1,5,10  (frame numbers count every swap of the process's screens from 1)
//   VESPRA_EXIT_AFTER_FRAME=N     queue a close request for the window right after frame N's swap
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

struct CaptureSettings {
  std::string directory;       // empty: no capture
  std::set<int64_t> frames;
  int64_t exitAfterFrame = 0;  // 0: never
};

// Read from the environment once, on first use.
const CaptureSettings& captureSettings();
// Parses a comma-separated frame list; entries that are not positive whole numbers are skipped.
std::set<int64_t> parseFrameList(std::string_view text);
// "frame-000042.png"
std::string captureFileName(int64_t frame);

// Writes an 8-bit RGBA PNG, rows top first; the file appears whole (written beside, then renamed).
bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

// Writes a captured file so that it appears whole (written beside as PATH.part, then renamed); the
// directory is made when missing.
bool writeCaptureFile(const std::string& path, std::string_view bytes);

// The frame loop's part, around the swap: the number the coming swap gives the frame, the capture of
// the back buffer before it, and the close request after it.
int64_t framesSwapped();
void beforeSwap(int32_t width, int32_t height);  // counts the frame; captures it when listed
void afterSwap();                                // queues the close request after the exit frame

}  // namespace vespra
