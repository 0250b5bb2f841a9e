// Global functions: sounds, the network connection and host lookups.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/native.h"
#include "core/number_text.h"
#include "platform/network_info.h"
#include "platform/system_sound.h"

namespace vespra {

namespace {

int32_t beep(NativeCall&) {
  platform::playBeep();
  return 0;
}

int32_t playWave(NativeCall& call) {
  // Backslashes become forward slashes, so "sounds\a.wav" is played as "sounds/a.wav".
  std::string path(call.textArg(1));
  std::replace(path.begin(), path.end(), '\\', '/');
  // A path holding a NUL byte is not played; whatever wave is playing is stopped instead.
  if (path.find('\0') != std::string::npos) {
    platform::stopWave();
    return 0;
  }
  platform::playWaveFile(path);
  return 0;
}

int32_t stopWave(NativeCall&) {
  platform::stopWave();
  return 0;
}

int32_t internetConnection(NativeCall& call) {
  // The platform's connection state is returned as an int.
  call.returnInt(platform::internetConnectionState());
  return 0;
}

int32_t hostAddr(NativeCall& call) {
  call.returnText(platform::hostAddress(call.textArg(1)));
  return 0;
}

// The four pieces of a dotted address, each read as a number, rounded and clamped to 0-255
// (missing pieces read as 0).
void parseAddress(std::string_view text, uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) {
    // substr with npos takes the rest, so the last piece reads everything after the final dot.
    const size_t dot = text.find('.');
    const double v = std::nearbyint(textToNumber(text.substr(0, dot)));
    out[i] = static_cast<uint8_t>(std::isnan(v) || v < 0 ? 0 : v > 255 ? 255 : v);
    // Once no dot is left, the remaining pieces read from an empty text.
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
}

int32_t hostName(NativeCall& call) {
  uint8_t address[4];
  parseAddress(call.textArg(1), address);
  call.returnText(platform::hostNameOf(address));
  return 0;
}

const NativeBindings bindings{
    {"", ":beep()", beep},
    {"", ":playwave(string)", playWave},
    {"", ":stopwave()", stopWave},
    {"", "int:getinternetconnection()", internetConnection},
    {"", "string:hostaddr(string)", hostAddr},
    {"", "string:hostname(string)", hostName},
};

}  // namespace
}  // namespace vespra
