#include "platform/system_sound.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vespra::platform {

namespace {

SDL_AudioDeviceID device = 0;
SDL_AudioSpec deviceSpec{};
bool deviceTried = false;

// Opens the one queue-fed device on first use; 0 when there is none.
SDL_AudioDeviceID audioDevice() {
  if (device || deviceTried) return device;
  deviceTried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 2048;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &deviceSpec, 0);
  if (!device) return 0;
  SDL_PauseAudioDevice(device, 0);
  return device;
}

// Converts audio of one format to the device's and queues it.
void queueConverted(const uint8_t* data, uint32_t bytes, SDL_AudioFormat format, uint8_t channels,
                    int rate) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, channels, rate, deviceSpec.format, deviceSpec.channels,
                        deviceSpec.freq) < 0)
    return;
  if (!cvt.needed) {
    SDL_QueueAudio(device, data, bytes);
    return;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult));
  std::copy(data, data + bytes, buffer.begin());
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) == 0) SDL_QueueAudio(device, cvt.buf, static_cast<uint32_t>(cvt.len_cvt));
}

}  // namespace

void playBeep() {
  if (!audioDevice()) return;
  // A short 880 Hz tone with soft edges, mono 16-bit at 44.1 kHz.
  constexpr int kRate = 44100;
  constexpr int kSamples = kRate * 15 / 100;
  std::vector<int16_t> tone(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double edge = std::min(1.0, std::min(i, kSamples - i) / 400.0);
    tone[i] = static_cast<int16_t>(8000 * edge * std::sin(2 * M_PI * 880.0 * i / kRate));
  }
  queueConverted(reinterpret_cast<const uint8_t*>(tone.data()),
                 static_cast<uint32_t>(tone.size() * sizeof(int16_t)), AUDIO_S16SYS, 1, kRate);
}

void playWaveFile(const std::string& path) {
  stopWave();
  if (!audioDevice()) return;
  SDL_AudioSpec wav{};
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &data, &bytes)) return;
  queueConverted(data, bytes, wav.format, wav.channels, wav.freq);
  SDL_FreeWAV(data);
}

void stopWave() {
  if (device) SDL_ClearQueuedAudio(device);
}

}  // namespace vespra::platform
