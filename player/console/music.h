// The console's music language: a tune text read token by token into tones and silences.
//
// A token is a command letter with its modifiers, number and dots: notes C to B (with +, # or -),
// P (pause), N (note by number), T (tempo), L (default length), O (octave), < and > (octave down and
// up) and MN, MS, ML (normal, staccato, legato). Tokens that mean nothing are skipped; a note or
// pause longer than a 64th's count ends the tune. Lengths are whole milliseconds computed in integers:
// 240000 x dot factor div (8 x tempo x length), the dot factor 8, 12, 14 or 15 for 0, 1, 2, 3+ dots.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra {

// One music state for the whole player, shared by every tune, kept between tunes. Tunes playing at
// the same time change it for each other; the fields are atomic so that this is never a data race.
struct MusicState {
  std::atomic<int> octave{4};         // 0-6
  std::atomic<int> tempo{120};        // quarter notes a minute, 32-255
  std::atomic<int> defaultLength{1};  // 1 whole note ... 64
  std::atomic<int> articulation{0};   // 0 normal, 1 staccato, 2 legato

  void reset();
};

MusicState& musicState();

enum Articulation { kNormal = 0, kStaccato = 1, kLegato = 2 };

// A tone of hz for ms milliseconds; hz 0 is silence.
struct Tone {
  uint32_t hz = 0;
  uint32_t ms = 0;
  bool operator==(const Tone&) const = default;
};

// Frequency of note 1-12 (C to B) in octave 0-6, rounded to whole hertz.
uint32_t noteFrequency(int octave, int note);
// Milliseconds of a note of length 1-64 at tempo 32-255 with its dots.
uint32_t noteMilliseconds(int tempo, int length, int dots);

// Reads a copy of a tune lazily, so a tune of any length costs only its own text.
class TuneReader {
 public:
  explicit TuneReader(std::string_view tune);
  // The next tone or silence, changing the state as the tune's commands say; false at the end.
  bool next(MusicState& state, Tone* out);

 private:
  bool readToken(std::string_view* token);
  bool perform(std::string_view token, MusicState& state);  // false ends the tune
  void sound(MusicState& state, uint32_t hz, uint32_t ms);

  std::string text_;
  size_t pos_ = 0;
  bool ended_ = false;
  Tone pending_[2];
  int pendingCount_ = 0;
  int pendingNext_ = 0;
};

// Plays a whole tune into a sink (tones in order); the sink answers false to stop.
template <typename Sink>
void playTune(std::string_view tune, MusicState& state, Sink&& sink) {
  TuneReader reader(tune);
  Tone t;
  while (reader.next(state, &t))
    if (!sink(t)) return;
}

}  // namespace vespra
