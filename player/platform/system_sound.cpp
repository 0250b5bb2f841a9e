/*
 * Builds a beep in memory or loads a WAV file with SDL and queues either on the audio module's
 * system stream. stopWave clears that stream, and playWaveFile calls it first, so a new wave
 * replaces one still playing.
 */
#include "platform/system_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio_device.h"

namespace vespra::platform {

void playBeep() {
  if (!audio::ready()) return;
  // A short 880 Hz tone with soft edges, mono 16-bit at 44.1 kHz.
  constexpr int kRate = 44100;
  // 44100 * 15 / 100 = 6615 samples, 0.15 seconds.
  constexpr int kSamples = kRate * 15 / 100;
  std::vector<int16_t> tone(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    // Gain rises from 0 to 1 over the first 400 samples and falls over the last 400; for example,
    // i = 200 gives 0.5.
    const double edge = std::min(1.0, std::min(i, kSamples - i) / 400.0);
    tone[i] = static_cast<int16_t>(8000 * edge * std::sin(2 * M_PI * 880.0 * i / kRate));
  }
  audio::queue(audio::Stream::System, tone.data(), tone.size(), 1, kRate);
}

void playWaveFile(const std::string& path) {
  stopWave();
  if (!audio::ready()) return;
  SDL_AudioSpec wav{};
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &data, &bytes)) return;
  // The file's own sample format, channel count and rate are passed on unchanged.
  audio::queueRaw(audio::Stream::System, data, bytes, wav.format, wav.channels, wav.freq);
  SDL_FreeWAV(data);
}

void stopWave() { audio::clear(audio::Stream::System); }

}  // namespace vespra::platform
