// The system's speech synthesiser: espeak-ng, producing samples that the caller plays.
//
// espeak-ng keeps global state and is not re-entrant: every call must come from one thread at a time
// (the console's speech worker). It starts on first use and stays until the process ends: the library
// cannot be started again once stopped. Its data files are found where the library was installed, or where
// ESPEAK_DATA_PATH says; without them there is no synthesiser and nothing is spoken. The library is
// started with its messages off: standard error carries only the player's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vespra::platform::speech {

// Receives mono signed 16-bit samples at the synthesiser's rate; answers false to stop speaking.
using SampleSink = std::function<bool(const int16_t* samples, size_t count)>;

// Speaks text (UTF-8, or 8-bit text of the voice's language) with the default voice at the normal
// rate; blocks until all of it went to the sink. False when there is no synthesiser.
bool speak(std::string_view text, const SampleSink& sink);

// Samples a second of what speak() delivers; 0 when there is no synthesiser.
int sampleRate();

}  // namespace vespra::platform::speech
