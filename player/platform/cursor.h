// The mouse cursor and the desktop: show/hide counter, moving, confining, desktop size.
// Without a video subsystem (headless, or no screen opened yet) moving and confining do nothing.
#pragma once
#include <cstdint>

namespace vespra::platform {

// Adds 1 (show) or -1 (hide) to the display counter; the cursor shows while it is >= 0.
// Returns the new counter.
int32_t changeCursorDisplayCount(bool show);
void moveCursor(int32_t desktopX, int32_t desktopY);
// Confines the cursor to a desktop rectangle (as far as the focused window allows).
void confineCursor(int32_t left, int32_t top, int32_t right, int32_t bottom);
void releaseCursor();

// Size of the primary display in pixels; 0 when no display can be reached.
int32_t desktopWidth();
int32_t desktopHeight();

}  // namespace vespra::platform
