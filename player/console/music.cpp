/*
 * Turns a tune text into a lazy stream of tones and silences, applying its commands to a shared
 * MusicState along the way. next asks readToken for one token of an uppercased copy of the text.
 * perform strips the token's trailing dots and number, then either changes the state or calls
 * sound. sound splits a note into a sounding part and a gap and leaves them in a two-slot buffer,
 * which next drains before reading on.
 */
#include "console/music.h"

#include <algorithm>

namespace vespra {

namespace {

// Hundredths of hertz of notes 1-12 in octave 2; octave o scales them by 2^(o-2).
constexpr uint32_t kCentiHz[12] = {26163, 27718, 29366, 31113, 32963, 34923,
                                   36999, 39200, 41530, 44000, 46616, 49388};

constexpr int kMaxLength = 64;
constexpr int kMaxOctave = 6;
constexpr int kTopNoteNumber = 84;  // N: seven octaves of twelve
// Capping while parsing keeps long digit runs from overflowing; every command treats values at or
// past the cap the same as the cap.
constexpr uint32_t kNumberCap = 1000000000;  // digits beyond this change no outcome

// Characters that begin a new token; anything else sticks to the token before it, so CX reads as
// one name that matches nothing and is skipped.
bool startsToken(char c) {
  switch (c) {
    case 'C': case 'D': case 'E': case 'F': case 'G': case 'A': case 'B':
    case 'O': case 'L': case 'P': case 'T': case 'M': case 'N': case '<': case '>': case ' ':
      return true;
    default:
      return false;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Note number of a note name (C, C#, D-, ...), or 0 when the name is none.
int noteNumber(std::string_view name) {
  if (name.empty() || name.size() > 2) return 0;
  static constexpr char kLetters[] = "CDEFGAB";
  static constexpr int kNatural[] = {1, 3, 5, 6, 8, 10, 12};
  const char* at = std::find(kLetters, kLetters + 7, name[0]);
  if (at == kLetters + 7) return 0;
  const int natural = kNatural[at - kLetters];
  if (name.size() == 1) return natural;
  const char mark = name[1];
  // Sharps of E and B and flats of C and F are not notes, rather than being mapped to the
  // neighbouring letter.
  if (mark == '+' || mark == '#') return (name[0] == 'E' || name[0] == 'B') ? 0 : natural + 1;
  if (mark == '-') return (name[0] == 'C' || name[0] == 'F') ? 0 : natural - 1;
  return 0;
}

}  // namespace

void MusicState::reset() {
  octave = 4;
  tempo = 120;
  defaultLength = 1;
  articulation = kNormal;
}

MusicState& musicState() {
  static MusicState state;
  return state;
}

uint32_t noteFrequency(int octave, int note) {
  octave = std::clamp(octave, 0, kMaxOctave);
  note = std::clamp(note, 1, 12);
  // The table is octave 2 in hundredths of hertz, so shifting by octave and dividing by 400 scales
  // by 2^(octave-2), with 200 rounding to nearest: A in octave 4 gives ((44000 << 4) + 200) / 400
  // = 1760.
  return ((kCentiHz[note - 1] << octave) + 200) / 400;
}

uint32_t noteMilliseconds(int tempo, int length, int dots) {
  static constexpr uint32_t kDotEighths[] = {8, 12, 14, 15};
  const uint32_t factor = kDotEighths[std::clamp(dots, 0, 3)];
  const uint32_t t = static_cast<uint32_t>(std::clamp(tempo, 1, 255));
  const uint32_t l = static_cast<uint32_t>(std::clamp(length, 1, kMaxLength));
  // Tempo 120, quarter note (length 4), no dots: 240000 x 8 / (8 x 120 x 4) = 500 ms; one dot
  // makes the factor 12 and gives 750.
  return 240000u * factor / (8u * t * l);
}

TuneReader::TuneReader(std::string_view tune) : text_(tune) {
  for (char& c : text_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool TuneReader::readToken(std::string_view* token) {
  if (pos_ >= text_.size()) return false;
  size_t end = pos_ + 1;
  // M followed by N, S or L stays one two-letter token; otherwise the N or L would start a token
  // of its own.
  if (text_[pos_] == 'M' && end < text_.size() && (text_[end] == 'N' || text_[end] == 'S' || text_[end] == 'L')) ++end;
  while (end < text_.size() && !startsToken(text_[end])) ++end;
  *token = std::string_view(text_).substr(pos_, end - pos_);
  pos_ = end;
  return true;
}

void TuneReader::sound(MusicState& state, uint32_t hz, uint32_t ms) {
  // Discarding whatever is pending works only because next calls perform after the buffer is
  // drained.
  pendingCount_ = pendingNext_ = 0;
  if (hz == 0) {  // a pause is silence whatever the articulation
    pending_[pendingCount_++] = Tone{0, ms};
    return;
  }
  uint32_t on = ms;
  switch (state.articulation.load()) {
    case kLegato: break;
    // At 500 ms staccato sounds (1500 + 2) / 4 = 375 and rests 125, normal sounds 438 and rests
    // 62, and legato sounds all 500.
    case kStaccato: on = (3 * ms + 2) / 4; break;
    default: on = (7 * ms + 4) / 8; break;
  }
  if (on) pending_[pendingCount_++] = Tone{hz, on};
  if (ms > on) pending_[pendingCount_++] = Tone{0, ms - on};
}

bool TuneReader::perform(std::string_view token, MusicState& state) {
  size_t end = token.size();
  int dots = 0;
  while (end > 0 && token[end - 1] == '.') {
    --end;
    dots = std::min(dots + 1, 3);
  }
  size_t digits = end;
  while (digits > 0 && isDigit(token[digits - 1])) --digits;
  const bool hasNumber = digits < end;
  uint64_t number = 0;
  for (size_t i = digits; i < end; ++i) number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(token[i] - '0'), kNumberCap);
  const uint32_t n = static_cast<uint32_t>(number);
  // An explicit zero, as in C0, T0 or N0, makes the whole token do nothing, so from here n == 0
  // means no number was written.
  if (hasNumber && n == 0) return true;
  const std::string_view name = token.substr(0, digits);
  if (name.empty()) return true;

  // Numbers above 64 become 65, which still fits an int and marks the note as too long.
  const int length = n == 0 ? state.defaultLength.load() : static_cast<int>(std::min<uint32_t>(n, kMaxLength + 1));
  if (const int note = noteNumber(name)) {
    if (length > kMaxLength) return false;
    sound(state, noteFrequency(state.octave, note), noteMilliseconds(state.tempo, length, dots));
  } else if (name == "P") {
    if (length > kMaxLength) return false;
    sound(state, 0, noteMilliseconds(state.tempo, length, dots));
  } else if (name == "N") {
    // N takes its number as a note from 1 to 84 and its length from the default length; a bare N
    // is a pause.
    if (n > kTopNoteNumber) return true;
    const uint32_t ms = noteMilliseconds(state.tempo, state.defaultLength, dots);
    if (n == 0)
      sound(state, 0, ms);
    else
      sound(state, noteFrequency(static_cast<int>((n - 1) / 12), static_cast<int>((n - 1) % 12) + 1), ms);
  } else if (name == "T") {
    if (n >= 32 && n <= 255) state.tempo = static_cast<int>(n);
  } else if (name == "L") {
    if (n >= 1 && n <= kMaxLength) state.defaultLength = static_cast<int>(n);
  } else if (name == "O") {
    if (n <= kMaxOctave) state.octave = static_cast<int>(n);
  } else if (name == "<" || name == ">") {
    // A bare < or > moves one octave; larger counts are capped and the result clamped to 0-6.
    const int by = static_cast<int>(std::min<uint32_t>(n == 0 ? 1 : n, kMaxOctave));
    state.octave = std::clamp(state.octave + (name == "<" ? -by : by), 0, kMaxOctave);
  } else if (name == "MN") {
    state.articulation = kNormal;
  } else if (name == "MS") {
    state.articulation = kStaccato;
  } else if (name == "ML") {
    state.articulation = kLegato;
  }
  return true;
}

bool TuneReader::next(MusicState& state, Tone* out) {
  // Loops because many tokens queue nothing; ended_ latches a too-long note so later calls stop
  // even though text remains.
  while (pendingNext_ >= pendingCount_) {
    pendingCount_ = pendingNext_ = 0;
    std::string_view token;
    if (ended_ || !readToken(&token)) return false;
    if (!perform(token, state)) {
      ended_ = true;
      return false;
    }
  }
  *out = pending_[pendingNext_++];
  return true;
}

}  // namespace vespra
