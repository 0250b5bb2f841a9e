/*
 * Keeps a show/hide counter for the cursor and passes moves, confinement and desktop-size queries
 * to SDL. SDL is touched only once its video subsystem is up; the size queries alone may start it.
 */
#include "platform/cursor.h"

#include <SDL.h>

#include <algorithm>

#include "platform/gl_window.h"
#include "platform/message_box.h"

namespace vespra::platform {

namespace {

// Starts at 0, so the cursor counts as shown until a hide makes the counter negative. While video
// is down the count still changes, and a later change applies it once video is up.
int32_t displayCount = 0;

bool videoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// The desktop size needs the video subsystem; ask for it unless we run headless.
bool videoForQueries() {
  if (videoReady()) return true;
  if (headless()) return false;
  return initVideo();
}

SDL_Window* focusedWindow() {
  SDL_Window* w = SDL_GetMouseFocus();
  // The window under the mouse, else the one with keyboard focus; null when there is neither.
  return w ? w : SDL_GetKeyboardFocus();
}

}  // namespace

int32_t changeCursorDisplayCount(bool show) {
  displayCount += show ? 1 : -1;
  if (videoReady()) SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return displayCount;
}

void moveCursor(int32_t desktopX, int32_t desktopY) {
  if (videoReady()) SDL_WarpMouseGlobal(desktopX, desktopY);
}

void confineCursor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!videoReady()) return;
  SDL_Window* w = focusedWindow();
  if (!w) return;
  // SDL confines within a window: turn the desktop rectangle into window coordinates.
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(w, &wx, &wy);
  // A desktop rectangle (100,50)-(300,250) with the window at (80,40) becomes x 20, y 10, 200 by
  // 200. An inverted rectangle gets a size of zero.
  const SDL_Rect r{left - wx, top - wy, std::max(0, right - left), std::max(0, bottom - top)};
  SDL_SetWindowMouseRect(w, &r);
}

void releaseCursor() {
  if (!videoReady()) return;
  if (SDL_Window* w = focusedWindow()) SDL_SetWindowMouseRect(w, nullptr);
}

int32_t desktopWidth() {
  SDL_DisplayMode mode{};
  return videoForQueries() && SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 0;
}

int32_t desktopHeight() {
  SDL_DisplayMode mode{};
  return videoForQueries() && SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 0;
}

}  // namespace vespra::platform
