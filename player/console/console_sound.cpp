// %console's sound(int,int), play(string,boolean) and say(string,boolean), and the two workers that
// make their sound.
#include "console/console_sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/music.h"
#include "core/native.h"
#include "core/pending_error.h"
#include "platform/audio_device.h"
#include "platform/close_request.h"
#include "platform/speech.h"

namespace vespra {

namespace {

namespace audio = platform::audio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = audio::kRate;             // tones are made at the device's rate, mono
constexpr int kBlockFrames = kRate / 100;       // the tone worker mixes 10 ms at a time
// The tone worker keeps this much queued ahead: a worker kept from running for less than that on a
// busy machine leaves no gap in the sound. A tune started while others play joins them after it.
constexpr uint32_t kToneLeadMs = 200;
constexpr uint32_t kSpeechLeadMs = 300;
constexpr int kRampFrames = kRate / 1000;       // 1 ms fade at each end of a tone: no clicks
constexpr double kAmplitude = 8000;
constexpr size_t kMaxTunes = 32;                // tunes sounding at once; more are not played
constexpr size_t kMaxSpeechWaiting = 1000;      // texts waiting to be spoken; more are not spoken
constexpr int kMinHz = 37, kMaxHz = 32767, kMaxToneMs = 65535;

std::atomic<bool> paced{true};

// One sound handed to a worker: the caller may cancel it and waits until it has been heard.
struct Ticket {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};    // all of it went to the device
  std::atomic<int64_t> heardAt{0};  // steady clock nanoseconds when the last of it will have sounded

  void finish(Clock::time_point at) {
    heardAt = at.time_since_epoch().count();
    done = true;
  }
  bool heard() const { return done && Clock::now().time_since_epoch().count() >= heardAt; }
};

// A stream of the device, and when what was queued on it will have been heard. Without a device
// (not even the silent one) time is kept here, so that waits still last as long as the sound.
class PacedStream {
 public:
  explicit PacedStream(audio::Stream s) : stream_(s) {}

  void push(const int16_t* mono, size_t frames, int rate) {
    if (audio::ready()) {
      audio::queue(stream_, mono, frames, 1, rate);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    quietEnd_ = std::max(quietEnd_, Clock::now()) + std::chrono::microseconds(frames * 1000000 / static_cast<size_t>(rate));
  }
  uint32_t aheadMs() {
    if (audio::ready()) return audio::queuedMs(stream_);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    return quietEnd_ > now ? static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(quietEnd_ - now).count()) : 0;
  }
  Clock::time_point heardBy() { return Clock::now() + std::chrono::milliseconds(aheadMs()); }
  void clear() {
    audio::clear(stream_);
    std::lock_guard<std::mutex> lock(mutex_);
    quietEnd_ = Clock::now();
  }

 private:
  audio::Stream stream_;
  std::mutex mutex_;
  Clock::time_point quietEnd_{};
};

// --- tones -----------------------------------------------------------------------------------

// A tune (or one tone) being played: where it stands in its current tone.
struct Voice {
  std::optional<TuneReader> tune;
  Tone single;
  bool singleLeft = false;
  std::shared_ptr<Ticket> ticket;
  uint64_t elapsedMs = 0;  // of the tones begun so far; frames are counted from it, so none drift
  uint32_t partFrames = 0;
  uint32_t partPos = 0;
  bool audible = false;
  double phase = 0;
  double step = 0;
};

bool nextPart(Voice& v) {
  Tone t;
  if (v.tune) {
    if (!v.tune->next(musicState(), &t)) return false;
  } else {
    if (!v.singleLeft) return false;
    t = v.single;
    v.singleLeft = false;
  }
  const uint64_t from = v.elapsedMs * kRate / 1000;
  v.elapsedMs += t.ms;
  v.partFrames = static_cast<uint32_t>(v.elapsedMs * kRate / 1000 - from);
  v.partPos = 0;
  // A tone above half the rate cannot be made at this rate: it passes as silence.
  v.audible = t.hz > 0 && t.hz * 2 < static_cast<uint32_t>(kRate);
  v.phase = 0;
  v.step = 2 * M_PI * t.hz / kRate;
  return true;
}

// Adds a block of the voice into mix; false once the voice has ended (at or before the block's end).
bool render(Voice& v, float* mix, int frames, bool* sounded) {
  int i = 0;
  while (i < frames) {
    if (v.ticket->cancelled) return false;
    if (v.partPos >= v.partFrames) {
      if (!nextPart(v)) return false;
      continue;
    }
    const int n = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(frames - i), v.partFrames - v.partPos));
    if (v.audible) {
      for (int k = 0; k < n; ++k) {
        const uint32_t pos = v.partPos + static_cast<uint32_t>(k);
        const uint32_t edge = std::min(pos, v.partFrames - 1 - pos);
        const double ramp = edge >= kRampFrames ? 1.0 : static_cast<double>(edge) / kRampFrames;
        mix[i + k] += static_cast<float>(kAmplitude * ramp * std::sin(v.phase));
        v.phase += v.step;
      }
      v.phase = std::fmod(v.phase, 2 * M_PI);
    }
    *sounded = true;
    i += n;
    v.partPos += static_cast<uint32_t>(n);
  }
  return true;
}

class ToneWorker {
 public:
  std::shared_ptr<Ticket> start(Voice v) {
    auto ticket = std::make_shared<Ticket>();
    v.ticket = ticket;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    inbox_.push_back(std::move(v));
    wake_.notify_all();
    return ticket;
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    stream.clear();
  }

  PacedStream stream{audio::Stream::Tones};

 private:
  void run() {
    std::vector<Voice> voices;
    std::vector<float> mix(kBlockFrames);
    std::vector<int16_t> out(kBlockFrames);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || !inbox_.empty() || !voices.empty(); });
      if (quit_) break;
      for (Voice& v : inbox_) {
        if (voices.size() < kMaxTunes)
          voices.push_back(std::move(v));
        else
          v.ticket->finish(Clock::now());
      }
      inbox_.clear();
      lock.unlock();
      if (stream.aheadMs() > kToneLeadMs) {
        std::this_thread::sleep_for(5ms);
      } else {
        std::fill(mix.begin(), mix.end(), 0.0f);
        bool sounded = false;
        std::vector<std::shared_ptr<Ticket>> ended;
        for (auto it = voices.begin(); it != voices.end();) {
          if (render(*it, mix.data(), kBlockFrames, &sounded)) {
            ++it;
          } else {
            ended.push_back(it->ticket);
            it = voices.erase(it);
          }
        }
        if (sounded) {
          for (int i = 0; i < kBlockFrames; ++i)
            out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(std::lround(mix[static_cast<size_t>(i)]), -32768L, 32767L));
          stream.push(out.data(), out.size(), kRate);
        }
        const Clock::time_point heard = stream.heardBy();
        for (auto& t : ended) t->finish(heard);
      }
      lock.lock();
    }
    const Clock::time_point now = Clock::now();
    for (Voice& v : voices) v.ticket->finish(now);
    for (Voice& v : inbox_) v.ticket->finish(now);
    inbox_.clear();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Voice> inbox_;
  bool quit_ = false;
  std::thread thread_;
};

// --- speech ----------------------------------------------------------------------------------

class SpeechWorker {
 public:
  std::shared_ptr<Ticket> say(std::string text) {
    auto ticket = std::make_shared<Ticket>();
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.size() >= kMaxSpeechWaiting) {
      ticket->finish(Clock::now());
      return ticket;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    waiting_.push_back({std::move(text), ticket});
    wake_.notify_all();
    return ticket;
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    stream.clear();
  }

  PacedStream stream{audio::Stream::Speech};

 private:
  struct Item {
    std::string text;
    std::shared_ptr<Ticket> ticket;
  };

  void speak(Item& item) {
    Ticket& t = *item.ticket;
    const int rate = platform::speech::sampleRate();
    if (rate > 0 && !t.cancelled) {
      platform::speech::speak(item.text, [&](const int16_t* samples, size_t count) {
        if (t.cancelled || quit_) return false;
        stream.push(samples, count, rate);
        // The synthesiser runs far ahead of real time: keep only a little of it queued.
        while (stream.aheadMs() > kSpeechLeadMs) {
          if (t.cancelled || quit_) return false;
          std::this_thread::sleep_for(10ms);
        }
        return true;
      });
    }
    t.finish(stream.heardBy());
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || !waiting_.empty(); });
      if (quit_) break;
      Item item = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      speak(item);
      lock.lock();
    }
    for (Item& item : waiting_) item.ticket->finish(Clock::now());
    waiting_.clear();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> waiting_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// Never destroyed: a worker may outlive static destruction order; the guard below stops them.
ToneWorker& tones() {
  static ToneWorker* w = new ToneWorker;
  return *w;
}
SpeechWorker& speech() {
  static SpeechWorker* w = new SpeechWorker;
  return *w;
}

struct StopAtExit {
  ~StopAtExit() { stopConsoleSound(); }
} stopAtExit;

// Blocks the main thread until the sound has been heard; a close request cuts it short, so that the
// window's close can end the program.
void waitUntilHeard(Ticket& t, PacedStream& stream) {
  while (!t.heard()) {
    if (platform::closeRequested()) {
      t.cancelled = true;
      stream.clear();
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
}

// --- the methods -----------------------------------------------------------------------------

int32_t soundMethod(NativeCall& call) {
  const int32_t hz = call.intArg(1);
  const int32_t ms = call.intArg(2);
  if (hz < kMinHz || hz > kMaxHz || ms < 1 || ms > kMaxToneMs) {
    call.raise(kErrIllegalQuantity);
    return 0;
  }
  if (!paced) return 0;
  audio::ready();  // the device opens on the main thread
  Voice v;
  v.single = Tone{static_cast<uint32_t>(hz), static_cast<uint32_t>(ms)};
  v.singleLeft = true;
  auto ticket = tones().start(std::move(v));
  waitUntilHeard(*ticket, tones().stream);
  return 0;
}

int32_t playMethod(NativeCall& call) {
  const std::string_view tune = call.textArg(1);
  const bool wait = call.intArg(2) != 0;
  if (!paced) {
    playTune(tune, musicState(), [](const Tone&) { return true; });
    return 0;
  }
  audio::ready();
  Voice v;
  v.tune.emplace(tune);
  auto ticket = tones().start(std::move(v));
  if (wait) waitUntilHeard(*ticket, tones().stream);
  return 0;
}

int32_t sayMethod(NativeCall& call) {
  const std::string_view text = call.textArg(1);
  const bool wait = call.intArg(2) != 0;
  if (!paced) return 0;
  audio::ready();
  auto ticket = speech().say(std::string(text));
  if (wait) waitUntilHeard(*ticket, speech().stream);
  return 0;
}

const NativeBindings kBindings{
    {"%console", ":sound(int,int)", soundMethod},
    {"%console", ":play(string,boolean)", playMethod},
    {"%console", ":say(string,boolean)", sayMethod},
};

}  // namespace

void stopConsoleSound() {
  tones().stop();
  speech().stop();
}

void setConsoleSoundPaced(bool on) { paced = on; }

}  // namespace vespra
