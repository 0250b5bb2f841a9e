/*
 * Looks at SDL's event queue for a quit event or a window-close event, and leaves both in the
 * queue.
 */
#include "platform/close_request.h"

#include <SDL.h>

namespace vespra::platform {

bool closeRequested() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_PumpEvents();
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  // Only the first 256 waiting window events are examined.
  SDL_Event window[256];
  const int n = SDL_PeepEvents(window, 256, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i)
    if (window[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  return false;
}

}  // namespace vespra::platform
