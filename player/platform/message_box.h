// Message boxes. On a desktop they show through SDL; headless (VESPRA_HEADLESS=1, or no display can be
// opened) they are one line on standard error, caption + ": " + text, and never block.
#pragma once
#include <functional>
#include <string_view>

namespace vespra::platform {

enum MessageBoxStyle : int {
  kMessageBoxOk = 0,
  kMessageBoxError = 16,
  kMessageBoxWarning = 48,
  kMessageBoxInformation = 64,
};

void showMessageBox(std::string_view caption, std::string_view text, int style);

// Tests replace where message boxes go; an empty function restores the default.
using MessageBoxSink = std::function<void(std::string_view caption, std::string_view text, int style)>;
void setMessageBoxSink(MessageBoxSink sink);

bool headless();

}  // namespace vespra::platform
