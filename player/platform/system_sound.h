// The system sounds of the global functions: a beep and one wave file played asynchronously.
// They play on the system stream of the shared audio device (platform/audio_device.h); without an
// audio device everything is silent and nothing fails.
#pragma once
#include <string>

namespace vespra::platform {

void playBeep();
// Stops the sound that plays, then starts the wave file at path (a path in the host's form).
void playWaveFile(const std::string& path);
void stopWave();

}  // namespace vespra::platform
