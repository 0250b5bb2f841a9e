// The frame of a scene program: begin and end of a 2D or 3D frame, and `flip`, the frame loop.
//
// A frame runs: [begin] program draws [end] -> messages, timers, deletions -> pick -> window
// messages -> tooltip -> debug overlay -> capture + swap -> frame rate -> clear -> [begin] ...
// Without a screen every GL step is skipped; the message, timer and deletion services, the frame
// count and the plasma cycle still run, so a scene program's logic runs without a window.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace vespra {

struct Runtime;
struct AppState;

void beginFrame(Runtime& rt, ObjectHandle app, AppState& s);
void endFrame(Runtime& rt, ObjectHandle app, AppState& s);
// The 2D state every 2D frame starts with (also the debug overlay's).
void reset2dState();
void flipFrame(Runtime& rt, ObjectHandle app, AppState& s);

// Steps every program class's frame runs (the console's frame step as well as flip).
void clearWithPaper(uint32_t paper);  // colour, depth and stencil; the paper's alpha is not used
void pickStep(Runtime& rt);
void drawDebugOverlay(Runtime& rt);
void countFrameRate();  // counts a swapped frame for the frames-per-second figure
void sampleMouseForNextFrame(Runtime& rt);

// Frames counted by flip since the program started (with or without a screen).
int64_t flipCount();

// The debug overlay's text: bitmap glyphs of a small sans face (characters 32..127), drawn with the
// raster position at the baseline; made on first use and kept until the process ends.
void drawOverlayText(int32_t x, int32_t baselineY, const char* text);

}  // namespace vespra
