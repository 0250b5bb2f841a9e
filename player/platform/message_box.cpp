/*
 * Sends message boxes to a replaceable sink when one is set, otherwise to an SDL simple message
 * box. It falls back to one line on standard error when running headless or when SDL cannot show
 * the box.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vespra::platform {
namespace {
MessageBoxSink& sink() {
  static MessageBoxSink s;
  return s;
}
}  // namespace

bool headless() {
  const char* v = std::getenv("VESPRA_HEADLESS");
  // Only the exact value "1" turns headless on.
  return v && std::strcmp(v, "1") == 0;
}

void setMessageBoxSink(MessageBoxSink s) { sink() = std::move(s); }

void showMessageBox(std::string_view caption, std::string_view text, int style) {
  if (sink()) {
    sink()(caption, text, style);
    return;
  }
  const std::string c(caption), t(text);
  if (!headless()) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (style & 16) flags = SDL_MESSAGEBOX_ERROR;
    else if ((style & 0x30) == 48) flags = SDL_MESSAGEBOX_WARNING;
    if (SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), nullptr) == 0) return;
  }
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  std::fflush(stderr);
}

}  // namespace vespra::platform
