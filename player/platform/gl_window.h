// The screen window and its OpenGL 1.x context (SDL2), and the one hidden context they share with.
//
// The hidden context is made the first time GL is needed and lives until the process ends. Every
// screen context shares its objects with it, and it is current whenever no screen is open, so
// textures, fonts and display lists made before the screen opens or after it closes stay usable.
// Nothing here pumps events: the frame loop does that through input_events.h.
#pragma once
#include <cstdint>
#include <string_view>

namespace vespra::platform {

// The first step of opening a screen that failed; None when it opened.
enum class WindowFailure {
  None,
  Window,            // the window could not be made
  DeviceContext,     // the video system could not be reached at all
  PixelFormat,       // no visual with the asked-for buffers
  SetPixelFormat,
  Context,           // no GL context
  MakeCurrent,       // the context could not be made current
};

struct WindowRequest {
  std::string_view title;
  int32_t width = 0, height = 0;
  int32_t colorBits = 32;
  bool fullScreen = false;
};

struct WindowResult {
  WindowFailure failure = WindowFailure::None;
  bool fullScreen = false;  // false when full screen was asked for but the display did not give it
};

// Starts the video subsystem (no SDL signal handlers; closing a window never quits by itself).
bool initVideo();
// Makes the hidden shared context on first use and, when no screen is open, makes it current.
bool ensureSharedContext();

// Opens the screen window with a double-buffered RGBA context with 24 depth and 8 stencil bits, shared
// with the hidden context, current afterwards. Full screen is kept only when the display really
// switched to the asked size; otherwise the window is centred on the desktop at that size, and the
// desktop mode is never left changed. Any failure leaves nothing open.
WindowResult openScreenWindow(const WindowRequest& request);
// Closes the screen (restoring the desktop mode when it was full screen); the hidden context becomes
// current. Harmless when none is open.
void closeScreenWindow();
bool screenWindowOpen();
void swapScreenWindow();

// The swap interval: -1 when the driver cannot set it (vsync control is then a no-op).
int32_t swapInterval();
void setSwapInterval(int32_t interval);

// An entry point of the current GL driver; null when it has none.
void* glEntryPoint(const char* name);

// Where the screen window is: its client area (position on the desktop and size) and its outer
// rectangle with the frame the window manager adds (the same as the client area when there is none).
struct WindowGeometry {
  int32_t clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;
  int32_t outerX = 0, outerY = 0, outerWidth = 0, outerHeight = 0;
};
bool screenWindowGeometry(WindowGeometry* out);  // false when no screen is open
// Gives the client area this position and size; false when no screen is open or the size is refused.
bool placeScreenWindow(int32_t clientX, int32_t clientY, int32_t width, int32_t height);
void setScreenWindowTitle(std::string_view title);  // at most 255 bytes are used

// Queues a close request for the screen window, as the title bar's close button would.
void queueScreenCloseRequest();

// The mouse on the desktop and relative to the screen window's client area.
struct MouseSample {
  int32_t desktopX = 0, desktopY = 0;
  int32_t clientX = 0, clientY = 0;
};
MouseSample sampleMouse();

}  // namespace vespra::platform
