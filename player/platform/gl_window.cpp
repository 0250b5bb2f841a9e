/*
 * Keeps one hidden 1x1 GL window and context for the whole process, plus at most one visible
 * screen window whose context shares objects with it. ensureSharedContext builds the hidden
 * context on first use. openScreenWindow first closes any screen, so the hidden context is current
 * when the screen context is created with sharing on. Every failure path and closeScreenWindow
 * make the hidden context current again. The other functions work on the file-level screen record
 * and do nothing, or answer false or -1, while it is empty.
 */
#include "platform/gl_window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vespra::platform {

namespace {

// The open screen, or all defaults when none is open. fullScreen is true only once the display was
// checked at the asked size, and interval stays -1 when the driver refused a swap interval.
struct ScreenWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool fullScreen = false;
  int32_t interval = -1;
};

// Hints are read when a subsystem starts, whichever part of the player starts one first: a close
// request must reach the script as a message, and SIGINT/SIGTERM keep their default meaning.
const bool kHintsSet = [] {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return true;
}();

// Created once by ensureSharedContext and never destroyed here, so objects made in it outlive
// every screen.
SDL_Window* hiddenWindow = nullptr;
SDL_GLContext hiddenContext = nullptr;
ScreenWindow screen;

// The buffers every context asks for, so that the screen's visual matches the hidden one's.
void requestBuffers(int32_t colorBits) {
  // 24 or more colour bits ask for 8 bits per channel; anything less, such as 16, asks for 5.
  const int channel = colorBits >= 24 ? 8 : 5;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool mentions(const char* text, const char* word) { return text && std::strstr(text, word) != nullptr; }

}  // namespace

bool initVideo() {
  // When video is already running, the hints below were applied on the first call, before the
  // subsystem started.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  static_cast<void>(kHintsSet);
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // leave the desktop's compositor on
  // Without a Wayland session, probing the Wayland driver only makes its client library print to
  // standard error; the player writes no log. SDL_VIDEODRIVER in the environment still wins.
  if (!std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool ensureSharedContext() {
  if (!hiddenContext) {
    if (!initVideo()) return false;
    requestBuffers(32);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Sharing is off because this context is the root that every screen context shares with.
    hiddenWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hiddenWindow) return false;
    hiddenContext = SDL_GL_CreateContext(hiddenWindow);
    if (!hiddenContext) {
      SDL_DestroyWindow(hiddenWindow);
      hiddenWindow = nullptr;
      return false;
    }
  }
  // While a screen is open its context stays current; otherwise the hidden one is made current so
  // GL calls have a target.
  if (!screen.context) SDL_GL_MakeCurrent(hiddenWindow, hiddenContext);
  return true;
}

WindowResult openScreenWindow(const WindowRequest& request) {
  closeScreenWindow();
  // Calling initVideo again tells the cases apart: video up means the context failed, video down
  // means no display was reached.
  if (!ensureSharedContext()) return {initVideo() ? WindowFailure::Context : WindowFailure::DeviceContext, false};

  std::string title(request.title.substr(0, 255));
  requestBuffers(request.colorBits);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                                   request.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    const char* why = SDL_GetError();
    // SDL reports no failure kind, so words in its error text pick PixelFormat over Window.
    return {mentions(why, "visual") || mentions(why, "pixel") || mentions(why, "config") ? WindowFailure::PixelFormat
                                                                                         : WindowFailure::Window,
            false};
  }

  bool full = false;
  if (request.fullScreen) {
    // Only the exact mode counts; a switch the display did not honour is undone at once.
    const SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, request.width, request.height, 0, nullptr};
    SDL_DisplayMode got{};
    const int display = SDL_GetWindowDisplayIndex(w) < 0 ? 0 : SDL_GetWindowDisplayIndex(w);
    // The closest mode must match exactly: for 800x600, a closest mode of 1024x768 fails the size
    // check and the window stays windowed at 800x600.
    if (SDL_GetClosestDisplayMode(display, &want, &got) && got.w == request.width && got.h == request.height &&
        SDL_SetWindowDisplayMode(w, &got) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) {
      SDL_DisplayMode now{};
      // The switch counts only when the display's current mode reads back at the asked size;
      // otherwise full screen is left and the window is resized and recentred.
      full = SDL_GetCurrentDisplayMode(display, &now) == 0 && now.w == request.width && now.h == request.height;
      if (!full) {
        SDL_SetWindowFullscreen(w, 0);
        SDL_SetWindowSize(w, request.width, request.height);
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
  }

  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    if (full) SDL_SetWindowFullscreen(w, 0);
    SDL_DestroyWindow(w);
    SDL_GL_MakeCurrent(hiddenWindow, hiddenContext);
    return {WindowFailure::Context, false};
  }
  if (SDL_GL_MakeCurrent(w, ctx) != 0) {
    SDL_GL_DeleteContext(ctx);
    if (full) SDL_SetWindowFullscreen(w, 0);
    SDL_DestroyWindow(w);
    SDL_GL_MakeCurrent(hiddenWindow, hiddenContext);
    return {WindowFailure::MakeCurrent, false};
  }
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
  screen = {w, ctx, full, -1};
  // A driver that refuses an interval has no swap control at all.
  screen.interval = SDL_GL_SetSwapInterval(1) == 0 ? 1 : -1;
  return {WindowFailure::None, full};
}

void closeScreenWindow() {
  if (!screen.window) return;
  // The hidden context is made current before the screen context is deleted, so a current context
  // always remains.
  SDL_GL_MakeCurrent(hiddenWindow, hiddenContext);
  if (screen.context) SDL_GL_DeleteContext(screen.context);
  if (screen.fullScreen) SDL_SetWindowFullscreen(screen.window, 0);
  SDL_DestroyWindow(screen.window);
  screen = {};
  // Events of the window that went must not reach a later screen.
  SDL_FlushEvent(SDL_WINDOWEVENT);
}

bool screenWindowOpen() { return screen.window != nullptr; }

void swapScreenWindow() {
  if (screen.window) SDL_GL_SwapWindow(screen.window);
}

int32_t swapInterval() { return screen.window ? screen.interval : -1; }

void setSwapInterval(int32_t interval) {
  // A negative stored interval covers both no screen and a driver without swap control. The stored
  // value changes only when SDL accepts the new one.
  if (screen.interval < 0 || interval == screen.interval) return;
  if (SDL_GL_SetSwapInterval(interval) == 0) screen.interval = interval;
}

void* glEntryPoint(const char* name) { return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetProcAddress(name) : nullptr; }

bool screenWindowGeometry(WindowGeometry* out) {
  if (!screen.window) return false;
  WindowGeometry g;
  SDL_GetWindowPosition(screen.window, &g.clientX, &g.clientY);
  SDL_GetWindowSize(screen.window, &g.clientWidth, &g.clientHeight);
  int top = 0, left = 0, bottom = 0, right = 0;
  // Borders the platform cannot report count as zero, so outer equals client. Client (100,50)
  // 640x480 with borders top 30 and 4 elsewhere gives outer (96,20) 648x514.
  if (SDL_GetWindowBordersSize(screen.window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  g.outerX = g.clientX - left;
  g.outerY = g.clientY - top;
  g.outerWidth = g.clientWidth + left + right;
  g.outerHeight = g.clientHeight + top + bottom;
  *out = g;
  return true;
}

bool placeScreenWindow(int32_t clientX, int32_t clientY, int32_t width, int32_t height) {
  if (!screen.window || width < 1 || height < 1 || width > 16384 || height > 16384) return false;
  SDL_SetWindowSize(screen.window, width, height);
  SDL_SetWindowPosition(screen.window, clientX, clientY);
  int w = 0, h = 0;
  SDL_GetWindowSize(screen.window, &w, &h);
  // Only the size is read back, so a window manager that changes the size makes this false; the
  // position is not checked.
  return w == width && h == height;
}

void setScreenWindowTitle(std::string_view title) {
  if (!screen.window) return;
  const std::string text(title.substr(0, 255));
  SDL_SetWindowTitle(screen.window, text.c_str());
}

void queueScreenCloseRequest() {
  if (!screen.window) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  // The event carries the screen's ID and goes through the normal queue, so pumpEvents turns it
  // into the close message just as the title-bar button does.
  e.window.windowID = SDL_GetWindowID(screen.window);
  SDL_PushEvent(&e);
}

MouseSample sampleMouse() {
  MouseSample m;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return m;
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  m.desktopX = x;
  m.desktopY = y;
  int wx = 0, wy = 0;
  // With no screen the offset stays 0, so client coordinates equal desktop ones.
  if (screen.window) SDL_GetWindowPosition(screen.window, &wx, &wy);
  m.clientX = x - wx;
  m.clientY = y - wy;
  // Drivers without a desktop pointer (offscreen) still know where the mouse is in the window.
  if (screen.window && SDL_GetMouseFocus() == screen.window) {
    SDL_GetMouseState(&x, &y);
    m.clientX = x;
    m.clientY = y;
  }
  return m;
}

}  // namespace vespra::platform
