// The console's sound: the music language read into tones (tables of tunes), and whole programs
// calling sound, play and say, heard through SDL's disk driver and measured with sox; speech compared
// with the espeak-ng tool's own output.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console_sound.h"
#include "console/music.h"
#include "../io/io_fixture.h"
#include "disk_file.h"
#include "platform/speech.h"
#include "program_harness.h"
#include "assembler.h"
#include "xvfb_display.h"

namespace vespra {
// Tones print as {hz,ms} in failure messages.
void PrintTo(const Tone& t, std::ostream* o) { *o << "{" << t.hz << "," << t.ms << "}"; }
}  // namespace vespra

namespace vespra::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Tones = std::vector<Tone>;

// --- the music language ------------------------------------------------------------------------

struct StateView {
  int octave, tempo, length, articulation;
  bool operator==(const StateView&) const = default;
};
StateView view(const MusicState& s) { return {s.octave, s.tempo, s.defaultLength, s.articulation}; }
std::ostream& operator<<(std::ostream& o, const StateView& s) {
  return o << "O" << s.octave << " T" << s.tempo << " L" << s.length << " M" << s.articulation;
}

Tones read(std::string_view tune, MusicState& state) {
  Tones out;
  playTune(tune, state, [&](const Tone& t) {
    out.push_back(t);
    return true;
  });
  return out;
}

constexpr StateView kFresh{4, 120, 1, 0};

TEST(MusicLanguage, TunesBecomeTonesAndSilences) {
  struct Case {
    std::string tune;
    Tones tones;
    StateView after;
  };
  const Case cases[] = {
      // Whole notes at tempo 120: 2000 ms, seven eighths sounding.
      {"C", {{1047, 1750}, {0, 250}}, kFresh},
      {"c", {{1047, 1750}, {0, 250}}, kFresh},
      {"T240 L8 C D E", {{1047, 109}, {0, 16}, {1175, 109}, {0, 16}, {1319, 109}, {0, 16}}, {4, 240, 8, 0}},
      {"T240L8CDE", {{1047, 109}, {0, 16}, {1175, 109}, {0, 16}, {1319, 109}, {0, 16}}, {4, 240, 8, 0}},
      // Sharps and flats name the same keys; E# and F- are no names.
      {"L4 C# D- C+ E# F-", {{1109, 438}, {0, 62}, {1109, 438}, {0, 62}, {1109, 438}, {0, 62}}, {4, 120, 4, 0}},
      // Dots: 1.5, 1.75, then 1.875 for three or more; a dot before the digits spoils the token.
      {"C4 C4. C4.. C4... C4.... C.4", {{1047, 438}, {0, 62}, {1047, 656}, {0, 94}, {1047, 766}, {0, 109},
                                        {1047, 820}, {0, 117}, {1047, 820}, {0, 117}}, kFresh},
      {"L2 C#.", {{1109, 1313}, {0, 187}}, {4, 120, 2, 0}},
      // Octaves: out of range changes nothing; O alone is octave 0; < and > stop at the ends.
      {"O7 T20 C", {{1047, 1750}, {0, 250}}, kFresh},
      {"O C", {{65, 1750}, {0, 250}}, {0, 120, 1, 0}},
      {"O < < C", {{65, 1750}, {0, 250}}, {0, 120, 1, 0}},
      {">>> B", {{7902, 1750}, {0, 250}}, {6, 120, 1, 0}},
      {"O2 >3 <2 A", {{880, 1750}, {0, 250}}, {3, 120, 1, 0}},
      // A length above 64 ends the tune; the notes before it sound.
      {"L8 C D C65 E", {{1047, 219}, {0, 31}, {1175, 219}, {0, 31}}, {4, 120, 8, 0}},
      {"P65 C", {}, kFresh},
      {"C99999999999999999999999 D", {}, kFresh},
      {"C4294967296 D", {}, kFresh},  // 2^32 is no zero
      {"P4 P", {{0, 500}, {0, 2000}}, kFresh},
      // N: 0 skipped, alone a pause, 1-84 by number, 85 and up skipped.
      {"N0 N N49 N85 N84 N1", {{0, 2000}, {1047, 1750}, {0, 250}, {7902, 1750}, {0, 250}, {65, 1750}, {0, 250}}, kFresh},
      // Zero digits skip the token; tempo and length outside their ranges change nothing.
      {"C0 T0 L0 <0 T256 L65 T31 T999999999999", {}, kFresh},
      {"T255 L64 C", {{1047, 12}, {0, 2}}, {4, 255, 64, 0}},
      {"T32 C", {{1047, 6563}, {0, 937}}, {4, 32, 1, 0}},
      // Articulation stays until changed.
      {"MS C ML C MN C", {{1047, 1500}, {0, 500}, {1047, 2000}, {1047, 1750}, {0, 250}}, kFresh},
      {"MSL C", {{1047, 1500}, {0, 500}}, {4, 120, 1, 1}},
      // Letters and marks that mean nothing, and parts left open at the end.
      {"H X$ C% M MX Q#", {}, kFresh},
      {"...C# L", {{1109, 1750}, {0, 250}}, kFresh},
      {"T", {}, kFresh},
      {"", {}, kFresh},
      {std::string("C\0D", 3), {{1175, 1750}, {0, 250}}, kFresh},  // "C\0" names nothing; the NUL ends nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tune);
    MusicState state;
    EXPECT_EQ(read(c.tune, state), c.tones);
    EXPECT_EQ(view(state), c.after);
  }
}

TEST(MusicLanguage, TheStateCarriesFromTuneToTune) {
  MusicState state;
  read("T240 O2 L16 MS", state);
  EXPECT_EQ(read("C", state), (Tones{{262, 47}, {0, 15}}));
  read("ML", state);
  EXPECT_EQ(read("N13", state), (Tones{{131, 62}}));
}

TEST(MusicLanguage, NotesLastTheirWholeLengthInEveryArticulation) {
  // Every tempo, length and dot count: the tone and its silence add up to the exact integer length.
  static constexpr uint32_t kEighths[] = {8, 12, 14, 15};
  for (const char* articulation : {"MN", "MS", "ML"})
    for (int tempo = 32; tempo <= 255; tempo += 7)
      for (int length = 1; length <= 64; ++length)
        for (int dots = 0; dots <= 3; ++dots) {
          MusicState state;
          const std::string tune = std::string(articulation) + " T" + std::to_string(tempo) + " C" +
                                   std::to_string(length) + std::string(static_cast<size_t>(dots), '.');
          uint32_t total = 0;
          for (const Tone& t : read(tune, state)) total += t.ms;
          ASSERT_EQ(total, 240000u * kEighths[dots] / (8u * static_cast<uint32_t>(tempo * length))) << tune;
        }
}

TEST(MusicLanguage, HugeTunesAreReadLazilyAndStopWhenTheSinkSays) {
  // Hours of music, and a megabyte of tokens that do nothing: both read in linear time.
  std::string tune;
  for (int i = 0; i < 200000; ++i) tune += "T32 C ";
  MusicState state;
  int heard = 0;
  playTune(tune, state, [&](const Tone&) { return ++heard < 1000; });
  EXPECT_EQ(heard, 1000);
  const std::string idle(8 << 20, 'X');
  EXPECT_EQ(read(idle, state), Tones{});
  EXPECT_EQ(read(std::string(1 << 20, '<') + "C", state), (Tones{{65, 6563}, {0, 937}}));
}

// --- speech ------------------------------------------------------------------------------------

// The synthesiser gives the same samples as the espeak-ng tool for the same voice and rate. First in
// this file: the synthesiser keeps a little of each text's sound (its echo) into the next.
TEST(Speech, HelloWorldSoundsAsTheSynthesiserToolSaysIt) {
  ScratchDir dir;
  const std::string wav = dir.file("hello.wav");
  int status = 0;
  runCommand("espeak-ng -v en -s 175 -w " + shellQuote(wav) + " 'Hello world' 2>&1", &status);
  ASSERT_EQ(status, 0);
  std::ifstream in(wav, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(file.size(), 44u + 8000u);
  std::vector<int16_t> expected((file.size() - 44) / 2);
  std::memcpy(expected.data(), file.data() + 44, expected.size() * 2);

  std::vector<int16_t> spoken;
  ASSERT_TRUE(platform::speech::speak("Hello world", [&](const int16_t* s, size_t n) {
    spoken.insert(spoken.end(), s, s + n);
    return true;
  }));
  EXPECT_EQ(platform::speech::sampleRate(), 22050);
  ASSERT_GE(spoken.size(), 4000u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 4000, spoken.begin()));
  EXPECT_NEAR(static_cast<double>(spoken.size()), static_cast<double>(expected.size()), 22050 * 0.05);

  // A sink that says stop ends the speech early.
  size_t heard = 0;
  platform::speech::speak("Hello world, and a good deal more after it.", [&](const int16_t*, size_t n) {
    heard += n;
    return false;
  });
  EXPECT_GT(heard, 0u);
  EXPECT_LT(heard, spoken.size());
}

// --- real sound ----------------------------------------------------------------------------------

const std::string& diskFile() { return soundDiskFile(); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int64_t msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A stretch of sound in the device output: when it starts and how long it lasts (ms, from the first
// loud frame measured), and its loudest frequency by sox.
struct SoundRun {
  int startMs = 0;
  int lengthMs = 0;
  double hz = 0;
};

class ConsoleSoundTest : public ::testing::Test {
 protected:
  ConsoleSoundTest() { diskFile(); }
  ~ConsoleSoundTest() override { stopConsoleSound(); }

  uintmax_t mark() {
    std::error_code ec;
    const uintmax_t size = fs::file_size(diskFile(), ec);
    return ec ? 0 : size;
  }

  // Waits until the output since from ends in 300 ms of silence, then splits it into runs of sound
  // separated by at least gapMs of silence.
  std::vector<SoundRun> runs(uintmax_t from, int gapMs = 5) {
    std::string raw;
    auto loud = [&](size_t f) {
      int16_t l;
      std::memcpy(&l, raw.data() + f * 4, 2);
      return std::abs(l) > 300;
    };
    size_t frames = 0, lastLoud = 0;
    bool any = false;
    for (const auto deadline = Clock::now() + std::chrono::seconds(15); Clock::now() < deadline; sleepMs(50)) {
      std::ifstream in(diskFile(), std::ios::binary);
      in.seekg(static_cast<std::streamoff>(from));
      raw.assign(std::istreambuf_iterator<char>(in), {});
      frames = raw.size() / 4;
      any = false;
      for (size_t f = frames; f-- > 0;)
        if (loud(f)) {
          lastLoud = f;
          any = true;
          break;
        }
      if (any ? frames >= lastLoud + 44100 * 3 / 10 : frames >= 44100 / 2) break;  // none in half a second: none
    }
    std::vector<SoundRun> out;
    const size_t gap = static_cast<size_t>(44100 * gapMs / 1000);
    size_t first = 0, last = 0;
    bool open = false;
    auto close = [&] {
      SoundRun r;
      r.startMs = static_cast<int>(first * 1000 / 44100);
      r.lengthMs = static_cast<int>((last + 1 - first) * 1000 / 44100);
      const std::string segment = dir.file("run.raw");
      std::ofstream(segment, std::ios::binary).write(raw.data() + first * 4, static_cast<std::streamsize>((last + 1 - first) * 4));
      std::istringstream spectrum(runCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + shellQuote(segment) +
                                             " -n remix 1 stat -freq 2>&1"));
      double best = 0, f, magnitude;
      std::string line;
      while (std::getline(spectrum, line))
        if (std::sscanf(line.c_str(), "%lf %lf", &f, &magnitude) == 2 && f > 20 && magnitude > best) {
          best = magnitude;
          r.hz = f;
        }
      out.push_back(r);
    };
    for (size_t f = 0; f < frames; ++f) {
      if (!loud(f)) continue;
      if (open && f - last > gap) {
        close();
        open = false;
      }
      if (!open) first = f;
      open = true;
      last = f;
    }
    if (open) close();
    return out;
  }

  // Loads and runs a console program; the main code is in body.
  void runProgram(const std::string& body) {
    ASSERT_TRUE(h.load(".source \"main\"\n.globals 16\n.code\n" + body + " end\n")) << h.error();
    h.run();
  }

  ScratchDir dir;
  vespra::testing::ProgramHarness h;
};

// Calls of the program object's sound methods in assembly (argument 1 is pushed last).
std::string play(const std::string& tune, bool wait) {
  return " lia " + std::to_string(wait) + "\n pusha\n stra \"" + tune + "\"\n pusha\n prog\n sncall %console, play(string,boolean)\n drop 2\n";
}
std::string say(const std::string& text, bool wait) {
  return " lia " + std::to_string(wait) + "\n pusha\n stra \"" + text + "\"\n pusha\n prog\n sncall %console, say(string,boolean)\n drop 2\n";
}
std::string sound(int hz, int ms) {
  return " lia " + std::to_string(ms) + "\n pusha\n lia " + std::to_string(hz) + "\n pusha\n prog\n sncall %console, sound(int,int)\n drop 2\n";
}

TEST_F(ConsoleSoundTest, AWaitingTunePlaysItsNotesInTimeAndInTune) {
  musicState().reset();
  const uintmax_t from = mark();
  const auto start = Clock::now();
  runProgram(play("T240 L8 C D E", true));
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_GE(msSince(start), 330);  // three notes of 125 ms, the last silence may still be on its way
  const std::vector<SoundRun> r = runs(from, 12);  // the notes are 16 ms apart
  std::string seen;
  for (const SoundRun& x : r) seen += std::to_string(x.startMs) + "+" + std::to_string(x.lengthMs) + "@" + std::to_string(x.hz) + " ";
  ASSERT_EQ(r.size(), 3u) << seen;
  const double pitch[] = {1047, 1175, 1319};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(r[i].lengthMs, 109, 3);
    EXPECT_NEAR(r[i].hz, pitch[i], pitch[i] * 0.03);
    if (i) {
      EXPECT_NEAR(r[i].startMs - r[i - 1].startMs, 125, 2);  // 16 ms of silence between
    }
  }
  EXPECT_EQ(view(musicState()), (StateView{4, 240, 8, 0}));  // kept for the next tune
}

TEST_F(ConsoleSoundTest, SoundBeepsOneToneAndRefusesQuantitiesOutOfRange) {
  uintmax_t from = mark();
  const auto start = Clock::now();
  runProgram(sound(440, 300));
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_GE(msSince(start), 280);
  std::vector<SoundRun> r = runs(from);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0].lengthMs, 300, 3);
  EXPECT_NEAR(r[0].hz, 440, 440 * 0.03);

  const std::pair<int, int> bad[] = {{36, 100}, {440, 0}, {32768, 10}, {440, 65536}, {-440, 10}, {440, -1}};
  for (auto [hz, ms] : bad) {
    SCOPED_TRACE(std::to_string(hz) + " Hz " + std::to_string(ms) + " ms");
    h.reset();
    from = mark();
    runProgram(" line 0 3 1\n" + sound(hz, ms));
    ASSERT_EQ(h.boxes().size(), 1u);
    EXPECT_EQ(h.boxes()[0].rfind("Vespra Player: Error 102 in file main at line 3", 0), 0u) << h.boxes()[0];
  }
  sleepMs(100);
  EXPECT_TRUE(runs(from).empty());  // and no sound
  // The lowest and highest accepted: a tone above what the device can carry passes as silence.
  h.reset();
  const auto edge = Clock::now();
  runProgram(sound(37, 1) + sound(32767, 200));
  EXPECT_TRUE(h.boxes().empty());
  EXPECT_GE(msSince(edge), 150);
}

TEST_F(ConsoleSoundTest, BackgroundTunesSoundTogetherWhileTheProgramGoesOn) {
  musicState().reset();
  const uintmax_t from = mark();
  const auto start = Clock::now();
  runProgram(play("T120 L2 O2 C", false) + play("T120 L2 O2 ML C", false) + " lia 5\n glob 0\n sta\n");
  EXPECT_LT(msSince(start), 300);  // returned at once
  EXPECT_EQ(h.global(0), 5);
  // One tune of 875 ms over another of 1000 ms at the same pitch: one run of sound. The second may
  // start up to the tone worker's lead (200 ms) after the first.
  const std::vector<SoundRun> r = runs(from, 20);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0].hz, 262, 262 * 0.03);
  EXPECT_GE(r[0].lengthMs, 990);
  EXPECT_LE(r[0].lengthMs, 1230);
}

TEST_F(ConsoleSoundTest, StoppingTheSoundEndsTheWorkersAndTheirSound) {
  const auto start = Clock::now();
  runProgram(play("T32 O1 " + std::string(2000, 'C'), false) + say("This sentence would take a while to say, if it were spoken to the end.", false));
  sleepMs(300);
  const uintmax_t before = mark();
  stopConsoleSound();
  EXPECT_LT(msSince(start), 2000);
  sleepMs(300);
  const uintmax_t from = mark();
  sleepMs(400);
  EXPECT_GT(before, 0u);
  EXPECT_TRUE(runs(from).empty());
  // The workers start again on the next call.
  h.reset();
  const uintmax_t again = mark();
  runProgram(sound(660, 200));
  const std::vector<SoundRun> r = runs(again);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0].hz, 660, 660 * 0.03);
}

// Hours of music in the foreground: closing the window ends the wait (the close stays queued for the
// window's own handling).
TEST_F(ConsoleSoundTest, AHoursLongWaitingTuneStopsWhenTheWindowIsClosed) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  std::thread closer([] {
    sleepMs(400);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
  });
  const auto start = Clock::now();
  runProgram(play("T32 L1 MN " + std::string(3000, 'C'), true) + " lia 9\n glob 0\n sta\n");
  closer.join();
  EXPECT_LT(msSince(start), 3000);
  EXPECT_GE(msSince(start), 350);
  EXPECT_EQ(h.global(0), 9);
  SDL_Event e;
  EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT), 1);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(ConsoleSoundTest, SayWaitsUntilTheTextHasBeenSpoken) {
  const uintmax_t from = mark();
  const auto start = Clock::now();
  runProgram(say("Hello world", true) + " lia 3\n glob 0\n sta\n");
  const int64_t waited = msSince(start);
  EXPECT_EQ(h.global(0), 3);
  const std::vector<SoundRun> r = runs(from, 200);
  ASSERT_FALSE(r.empty());
  const int spokenMs = r.back().startMs + r.back().lengthMs - r.front().startMs;
  EXPECT_GT(spokenMs, 600);
  EXPECT_LT(spokenMs, 1600);
  EXPECT_GE(waited, spokenMs - 50);
}

// The real player on this machine (no sound card: the silent device) writes nothing of the sound
// libraries' to standard error, with speech or without a synthesiser to speak.
TEST(ConsoleSoundPlayer, StandardErrorStaysClean) {
  using testing::XvfbDisplay;
  ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::error();  // a console program opens its window
  const fs::path player = fs::read_symlink("/proc/self/exe").parent_path() / "VespraPlayer";
  if (!fs::exists(player)) GTEST_SKIP() << "VespraPlayer is not built";
  ScratchDir dir;
  fs::create_directory(dir.file("nodata"));
  const std::string source = ".globals 4\n.code\n" + sound(880, 50) + play("T200 L16 CDE", true) +
                             play("L32 GAB", false) + say("hi", true) + say("there", false) + " end\n";
  std::vector<uint8_t> vsx;
  std::string error;
  ASSERT_TRUE(tools::assemble(source, vsx, error)) << error;
  const std::string program = dir.file("sound.vsx");
  std::ofstream(program, std::ios::binary).write(reinterpret_cast<const char*>(vsx.data()), static_cast<std::streamsize>(vsx.size()));
  for (const std::string& env : {std::string(), "ESPEAK_DATA_PATH=" + shellQuote(dir.file("nodata")) + " "}) {
    SCOPED_TRACE(env);
    int status = 0;
    const auto start = Clock::now();
    const std::string err = runCommand("env -u SDL_AUDIODRIVER -u SDL_DISKAUDIOFILE VESPRA_HEADLESS=1 " + env +
                                           shellQuote(player.string()) + " " + shellQuote(program) + " 2>&1 >/dev/null",
                                       &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
    EXPECT_LT(msSince(start), 10000);
  }
}

}  // namespace
}  // namespace vespra::test
