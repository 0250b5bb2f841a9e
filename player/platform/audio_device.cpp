#include "platform/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vespra::platform::audio {

namespace {

constexpr int kFrameBytes = 2 * kChannels;
constexpr int kBufferFrames = 1024;

// --- quiet libraries -------------------------------------------------------------------------

// ALSA reports a missing card on standard error through a handler of its own. SDL loads the library
// at run time, so we load the same one first and give it a handler that says nothing.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;  // no ALSA: nothing to silence; the library stays loaded for SDL otherwise
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(quietAlsa);
}

// FluidSynth, which the mixer loads for MIDI, prints complaints about damaged files; a null log
// function per level (panic to debug) turns them off.
void silenceFluidSynth() {
  void* lib = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;
  using LogFunction = void (*)(int, const char*, void*);
  using SetLog = LogFunction (*)(int, LogFunction, void*);
  if (auto set = reinterpret_cast<SetLog>(dlsym(lib, "fluid_set_log_function")))
    for (int level = 0; level <= 4; ++level) set(level, nullptr, nullptr);
}

// SDL's audio drivers log notes of their own (the disk driver announces itself); other categories
// go on to whatever output was installed.
SDL_LogOutputFunction previousLog = nullptr;
void* previousLogData = nullptr;

void SDLCALL filterLog(void*, int category, SDL_LogPriority priority, const char* message) {
  if (category == SDL_LOG_CATEGORY_AUDIO) return;
  if (previousLog) previousLog(previousLogData, category, priority, message);
}

// MIDI needs a soundfont: the one named by SDL_SOUNDFONTS, else the small General MIDI font the
// player's packages install (it loads in a fraction of the time of the larger default).
void chooseSoundFont() {
  if (std::getenv("SDL_SOUNDFONTS")) return;
  static const char* const kFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2"};
  struct stat st{};
  for (const char* f : kFonts)
    if (stat(f, &st) == 0) {
      Mix_SetSoundFonts(f);
      return;
    }
}

// --- streams ---------------------------------------------------------------------------------

// The mixer's thread may run until the process is gone: what it reads is never destroyed.
struct Streams {
  std::mutex mutex;
  std::deque<int16_t> queues[kStreamCount];  // device samples, interleaved stereo
};
Streams& streamState() {
  static Streams* s = new Streams;
  return *s;
}

void SDLCALL mixStreams(void*, Uint8* out, int len) {
  auto* samples = reinterpret_cast<int16_t*>(out);
  const size_t count = static_cast<size_t>(len) / sizeof(int16_t);
  Streams& st = streamState();
  std::lock_guard<std::mutex> lock(st.mutex);
  for (auto& q : st.queues) {
    const size_t n = std::min(count, q.size());
    for (size_t i = 0; i < n; ++i) {
      const int v = samples[i] + q[i];
      samples[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// --- the device ------------------------------------------------------------------------------

bool tryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

bool openDevice() {
  silenceAlsa();
  silenceFluidSynth();
  SDL_LogGetOutputFunction(&previousLog, &previousLogData);
  SDL_LogSetOutputFunction(filterLog, nullptr);
  chooseSoundFont();
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID | MIX_INIT_OGG | MIX_INIT_FLAC);
  bool open = tryOpen();
  if (!open) {
    // No sound card (or the named driver failed): a silent device that still keeps time.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    open = tryOpen();
  }
  if (open) Mix_SetPostMix(mixStreams, nullptr);
  return open;
}

// --- clips -----------------------------------------------------------------------------------

struct ClipState {
  Mix_Chunk* chunk = nullptr;
  Mix_Chunk tail{};                 // the part of chunk from where playing started
  uint32_t baseBytes = 0;           // position where the channel started (or stopped)
  std::atomic<uint32_t> counted{0};  // bytes the channel has mixed since it started
  bool active = false;              // the channel holds the clip (playing or paused)
  bool paused = false;

  ~ClipState() { Mix_FreeChunk(chunk); }
};

// Clip c lives at c - 1 and plays on channel c - 1. Never destroyed (see Streams).
std::vector<std::unique_ptr<ClipState>>& clips = *new std::vector<std::unique_ptr<ClipState>>;

void SDLCALL countBytes(int, void*, int len, void* state) {
  static_cast<ClipState*>(state)->counted.fetch_add(static_cast<uint32_t>(len));
}

ClipState* find(Clip c) {
  if (c < 1 || static_cast<size_t>(c) > clips.size()) return nullptr;
  return clips[static_cast<size_t>(c) - 1].get();
}

int channelOf(Clip c) { return static_cast<int>(c) - 1; }

uint32_t positionBytes(const ClipState& s) {
  const uint32_t moved = s.active ? s.counted.load() : 0;
  return std::min<uint64_t>(static_cast<uint64_t>(s.baseBytes) + moved, s.chunk->alen) & ~uint32_t{kFrameBytes - 1};
}

// Notices a channel that played to its end.
void refresh(Clip c, ClipState& s) {
  if (s.active && !Mix_Playing(channelOf(c))) {
    s.baseBytes = positionBytes(s);
    s.active = s.paused = false;
  }
}

void halt(Clip c, ClipState& s) {
  if (!s.active) return;
  Mix_HaltChannel(channelOf(c));  // also drops the counting effect; the mixer runs it no more
  s.baseBytes = positionBytes(s);
  s.active = s.paused = false;
}

uint32_t toMs(uint32_t bytes) {
  return static_cast<uint32_t>((static_cast<uint64_t>(bytes / kFrameBytes) * 1000 + kRate / 2) / kRate);
}

}  // namespace

bool ready() {
  static const bool open = openDevice();
  return open;
}

// --- streams ---------------------------------------------------------------------------------

void queueRaw(Stream s, const uint8_t* data, size_t bytes, uint16_t format, int channels, int rate) {
  if (!ready() || !data || bytes == 0 || bytes > INT32_MAX / 16) return;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, kChannels, kRate) < 0)
    return;
  std::vector<uint8_t> buffer(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::copy(data, data + bytes, buffer.begin());
  size_t outBytes = bytes;
  if (cvt.needed) {
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return;
    outBytes = static_cast<size_t>(cvt.len_cvt);
  }
  const auto* samples = reinterpret_cast<const int16_t*>(buffer.data());
  Streams& st = streamState();
  std::lock_guard<std::mutex> lock(st.mutex);
  auto& q = st.queues[static_cast<int>(s)];
  q.insert(q.end(), samples, samples + outBytes / sizeof(int16_t));
}

void queue(Stream s, const int16_t* samples, size_t frames, int channels, int rate) {
  queueRaw(s, reinterpret_cast<const uint8_t*>(samples), frames * static_cast<size_t>(channels) * sizeof(int16_t),
           AUDIO_S16SYS, channels, rate);
}

void clear(Stream s) {
  Streams& st = streamState();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.queues[static_cast<int>(s)].clear();
}

uint32_t queuedMs(Stream s) {
  Streams& st = streamState();
  std::lock_guard<std::mutex> lock(st.mutex);
  return toMs(static_cast<uint32_t>(std::min<size_t>(st.queues[static_cast<int>(s)].size() * 2, UINT32_MAX)));
}

// --- clips -----------------------------------------------------------------------------------

Clip loadClip(const std::string& path) {
  if (!ready() || path.find('\0') != std::string::npos) return 0;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return 0;
  auto state = std::make_unique<ClipState>();
  state->chunk = chunk;
  size_t slot = 0;
  while (slot < clips.size() && clips[slot]) ++slot;
  if (slot == clips.size()) clips.emplace_back();
  if (Mix_AllocateChannels(-1) < static_cast<int>(clips.size())) Mix_AllocateChannels(static_cast<int>(clips.size()));
  clips[slot] = std::move(state);
  return static_cast<Clip>(slot + 1);
}

void freeClip(Clip c) {
  ClipState* s = find(c);
  if (!s) return;
  halt(c, *s);
  clips[static_cast<size_t>(c) - 1].reset();
}

uint32_t lengthMs(Clip c) {
  ClipState* s = find(c);
  return s ? toMs(s->chunk->alen) : 0;
}

uint32_t positionMs(Clip c) {
  ClipState* s = find(c);
  if (!s) return 0;
  refresh(c, *s);
  return toMs(positionBytes(*s));
}

void play(Clip c) {
  ClipState* s = find(c);
  if (!s) return;
  refresh(c, *s);
  if (s->active) return;
  uint32_t start = s->baseBytes;
  if (start >= s->chunk->alen) start = 0;  // at the end: from the start again
  s->baseBytes = start;
  s->counted = 0;
  s->tail = Mix_Chunk{0, s->chunk->abuf + start, s->chunk->alen - start, MIX_MAX_VOLUME};
  const int channel = channelOf(c);
  Mix_UnregisterAllEffects(channel);
  Mix_RegisterEffect(channel, countBytes, nullptr, s);
  if (Mix_PlayChannel(channel, &s->tail, 0) < 0) {
    Mix_UnregisterAllEffects(channel);
    return;
  }
  s->active = true;
  s->paused = false;
}

void pause(Clip c) {
  ClipState* s = find(c);
  if (!s) return;
  refresh(c, *s);
  if (!s->active || s->paused) return;
  Mix_Pause(channelOf(c));
  s->paused = true;
}

void resume(Clip c) {
  ClipState* s = find(c);
  if (!s) return;
  refresh(c, *s);
  if (!s->active) {
    play(c);
    return;
  }
  if (!s->paused) return;
  Mix_Resume(channelOf(c));
  s->paused = false;
}

void stop(Clip c) {
  if (ClipState* s = find(c)) halt(c, *s);
}

void seek(Clip c, uint32_t ms) {
  ClipState* s = find(c);
  if (!s) return;
  refresh(c, *s);
  const bool wasPlaying = s->active && !s->paused;
  halt(c, *s);
  const uint64_t bytes = static_cast<uint64_t>(ms) * kRate / 1000 * kFrameBytes;
  s->baseBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, s->chunk->alen));
  if (wasPlaying && s->baseBytes < s->chunk->alen) play(c);
}

bool sounding(Clip c) {
  ClipState* s = find(c);
  if (!s) return false;
  refresh(c, *s);
  return s->active && !s->paused;
}

void waitUntilDone(Clip c) {
  if (!sounding(c)) return;
  const uint64_t deadline = SDL_GetTicks64() + (lengthMs(c) - std::min(lengthMs(c), positionMs(c))) + 1000;
  while (sounding(c) && SDL_GetTicks64() < deadline) SDL_Delay(2);
}

}  // namespace vespra::platform::audio
