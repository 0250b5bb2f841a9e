// Class audio: one sound file (wave, MP3 or MIDI) per object, played on a mixer channel of its own
// on the player's audio device.
//
// The object keeps a small playing state of its own (stopped, playing, paused) that its queries
// report; a sound that ends by itself leaves it at playing, as nothing listens for the end. A file
// that exists but cannot be decoded still makes an object, whose playing does nothing and whose
// length is 0.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "platform/audio_device.h"

namespace vespra {

namespace {

namespace audio = platform::audio;

enum State : int32_t { kStopped = 1, kPlaying = 2, kPaused = 3 };

// Wave files shorter than this (in milliseconds) play to their end before play returns.
constexpr uint32_t kShortWaveMs = 3000;

struct AudioState : NativeState {
  int32_t state = kStopped;
  std::string fileName;  // as the script gave it
  std::string type;      // "wav", "mp3" or "mid"
  audio::Clip clip = 0;

  ~AudioState() override { audio::freeClip(clip); }
};

AudioState* audioOf(NativeCall& call) {
  auto* s = call.rt.objects->nativeAs<AudioState>(call.self);
  if (!s) call.raise(kErrBadHandle);
  return s;
}

// The creation fails: the new object goes and the script gets the null object.
int32_t refuse(NativeCall& call, int32_t code) {
  call.raise(code);
  call.rt.objects->release(call.self);
  call.returnInt(0);
  return 0;
}

bool isExistingFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

// The lower-cased text after the last "." (the whole path when there is none).
std::string typeOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  std::string type(dot == std::string_view::npos ? path : path.substr(dot + 1));
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
  return type;
}

int32_t construct(NativeCall& call) {
  ObjectRecord* r = call.rt.objects->find(call.self);
  if (!r) {
    call.raise(kErrBadHandle);
    return 0;
  }
  const std::string_view given = call.textArg(1);
  std::string path(given);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.find('\0') != std::string::npos || !isExistingFile(path))
    return refuse(call, kErrFileNotFound);
  std::string type = typeOf(given);
  if (type != "wav" && type != "mid" && type != "mp3") return refuse(call, kErrUnsupportedFormat);

  auto s = std::make_unique<AudioState>();
  s->fileName.assign(given);
  s->type = std::move(type);
  s->clip = audio::loadClip(path);  // 0 when it cannot be decoded: later commands do nothing
  r->native = std::move(s);
  return 0;
}

int32_t play(NativeCall& call) {
  AudioState* s = audioOf(call);
  if (!s) return 0;
  if (s->state == kPaused) {
    audio::resume(s->clip);
    s->state = kPlaying;
  } else if (s->state == kStopped) {
    if (s->type == "wav" && audio::lengthMs(s->clip) < kShortWaveMs) {
      audio::play(s->clip);
      audio::waitUntilDone(s->clip);
      return 0;
    }
    audio::play(s->clip);
    s->state = kPlaying;
  }
  return 0;
}

int32_t pause(NativeCall& call) {
  AudioState* s = audioOf(call);
  if (s && s->state == kPlaying) {
    audio::pause(s->clip);
    s->state = kPaused;
  }
  return 0;
}

int32_t stop(NativeCall& call) {
  AudioState* s = audioOf(call);
  if (s && (s->state == kPlaying || s->state == kPaused)) {
    audio::stop(s->clip);
    s->state = kStopped;
  }
  return 0;
}

int32_t seek(NativeCall& call) {
  AudioState* s = audioOf(call);
  const int32_t ms = call.intArg(1);
  if (s && ms >= 0) audio::seek(s->clip, static_cast<uint32_t>(ms));  // the device refuses negatives
  return 0;
}

int32_t getLength(NativeCall& call) {
  if (AudioState* s = audioOf(call)) call.returnInt(static_cast<int32_t>(audio::lengthMs(s->clip)));
  return 0;
}

int32_t getPosition(NativeCall& call) {
  if (AudioState* s = audioOf(call)) call.returnInt(static_cast<int32_t>(audio::positionMs(s->clip)));
  return 0;
}

template <int32_t kState>
int32_t isState(NativeCall& call) {
  if (AudioState* s = audioOf(call)) call.returnBool(s->state == kState);
  return 0;
}

int32_t cast(NativeCall& call) {
  if (AudioState* s = audioOf(call)) call.returnText(s->fileName);
  return 0;
}

// Closes the sound whatever the state; the object answers as stopped from then on.
int32_t destruct(NativeCall& call) {
  if (auto* s = call.rt.objects->nativeAs<AudioState>(call.self)) {
    audio::freeClip(s->clip);
    s->clip = 0;
    s->state = kStopped;
  }
  return 0;
}

int32_t freeAudio(NativeCall& call) {
  if (ObjectRecord* r = call.rt.objects->find(call.self))
    if (dynamic_cast<AudioState*>(r->native.get())) r->native.reset();
  return 0;
}

const NativeBindings kBindings{
    {"audio", ":constructor(string)", construct},
    {"audio", ":play()", play},
    {"audio", ":pause()", pause},
    {"audio", ":stop()", stop},
    {"audio", ":seek(int)", seek},
    {"audio", "int:getlength()", getLength},
    {"audio", "int:getposition()", getPosition},
    {"audio", "boolean:isstopped()", isState<kStopped>},
    {"audio", "boolean:isplaying()", isState<kPlaying>},
    {"audio", "boolean:ispaused()", isState<kPaused>},
    {"audio", "string:cast()", cast},
    {"audio", ":destructor()", destruct},
    {"audio", ":free()", freeAudio},
};

}  // namespace

}  // namespace vespra
