// Class audio on the shared audio device. Sound goes through SDL's disk driver into a file of this
// process, which the tests cut and measure with sox; the sounds are made by sox too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/native_call_fixture.h"
#include "core/builtin_classes.h"
#include "core/pending_error.h"
#include "../io/io_fixture.h"
#include "disk_file.h"
#include "platform/audio_device.h"
#include "assembler.h"

namespace vespra::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string& diskFile() { return soundDiskFile(); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls until done() holds (the device keeps time, but may lag on a busy machine); at most 3 s.
template <typename F>
void waitFor(F done) {
  for (const auto deadline = Clock::now() + std::chrono::seconds(3); !done() && Clock::now() < deadline;) sleepMs(10);
}

// What the device wrote after a mark: its sounding part's length and its loudest frequency.
struct Measure {
  int soundingMs = 0;
  double frequency = 0;
};

class AudioTest : public NativeCallFixture {
 protected:
  AudioTest() { diskFile(); }

  // A sine wave made by sox: seconds long, at hz, with the given rate and channels.
  std::string tone(const std::string& name, double seconds, int hz, int rate = 44100, int channels = 1) {
    const std::string path = dir.file(name);
    int status = 0;
    const std::string out = runCommand("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                           " -b 16 -t wav " + shellQuote(path) + " synth " + std::to_string(seconds) +
                                           " sine " + std::to_string(hz) + " 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    return path;
  }

  // A new audio object on path, or 0 when the creation failed.
  ObjectHandle open(const std::string& path) {
    const ObjectHandle a = rt.objects->create(kClassAudio);
    return static_cast<ObjectHandle>(call("audio", ":constructor(string)", a, {text(path)}));
  }
  int32_t ask(ObjectHandle a, const char* signature, std::initializer_list<int32_t> args = {}) {
    return call("audio", signature, a, args);
  }
  int32_t state(ObjectHandle a) {
    return ask(a, "boolean:isstopped()") * 1 + ask(a, "boolean:isplaying()") * 2 + ask(a, "boolean:ispaused()") * 3;
  }

  // The device output from here on is measured by measure().
  uintmax_t mark() {
    std::error_code ec;
    const uintmax_t size = fs::file_size(diskFile(), ec);
    return ec ? 0 : size;
  }
  // Waits (up to 10 s) until something has sounded since from: a sound started on a busy machine may
  // reach the device late.
  bool waitForSound(uintmax_t from) {
    for (const auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline; sleepMs(10)) {
      std::ifstream in(diskFile(), std::ios::binary);
      in.seekg(static_cast<std::streamoff>(from));
      const std::string raw(std::istreambuf_iterator<char>(in), {});
      for (size_t f = 0; f + 4 <= raw.size(); f += 4) {
        int16_t l, r;
        std::memcpy(&l, raw.data() + f, 2);
        std::memcpy(&r, raw.data() + f + 2, 2);
        if (std::abs(l) > 300 || std::abs(r) > 300) return true;
      }
    }
    return false;
  }
  // Waits until the output since from ends in 200 ms of silence (the device may lag behind the clock
  // on a busy machine), then measures it.
  Measure measure(uintmax_t from) {
    constexpr size_t kQuietFrames = 44100 / 5;
    std::string raw;
    size_t frames = 0, first = 0, last = 0;
    auto loud = [&](size_t f) {
      int16_t l, r;
      std::memcpy(&l, raw.data() + f * 4, 2);
      std::memcpy(&r, raw.data() + f * 4 + 2, 2);
      return std::abs(l) > 300 || std::abs(r) > 300;
    };
    for (const auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline; sleepMs(50)) {
      std::ifstream in(diskFile(), std::ios::binary);
      in.seekg(static_cast<std::streamoff>(from));
      raw.assign(std::istreambuf_iterator<char>(in), {});
      frames = raw.size() / 4;
      first = 0;
      while (first < frames && !loud(first)) ++first;
      last = frames;
      while (last > first && !loud(last - 1)) --last;
      if (first == frames) last = 0;  // nothing sounded yet
      if (frames >= last + kQuietFrames) break;
    }
    Measure m;
    if (last <= first) return m;
    m.soundingMs = static_cast<int>((last - first) * 1000 / 44100);
    const std::string segment = dir.file("segment.raw");
    std::ofstream(segment, std::ios::binary).write(raw.data() + first * 4, static_cast<std::streamsize>((last - first) * 4));
    // sox's spectrum of the segment: "frequency magnitude" lines; the loudest one names the pitch.
    std::istringstream spectrum(
        runCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + shellQuote(segment) + " -n remix 1 stat -freq 2>&1"));
    double best = 0;
    double f, magnitude;
    std::string line;
    while (std::getline(spectrum, line))
      if (std::sscanf(line.c_str(), "%lf %lf", &f, &magnitude) == 2 && f > 20 && magnitude > best) {
        best = magnitude;
        m.frequency = f;
      }
    return m;
  }

  ScratchDir dir;
};

TEST_F(AudioTest, AShortWavePlaysToItsEndBeforePlayReturns) {
  const std::string path = tone("Short Tone.WAV", 0.5, 440);  // capitals: still wave audio
  const ObjectHandle a = open(path);
  ASSERT_NE(a, 0u) << rt.error.code;
  EXPECT_EQ(takeText(ask(a, "string:cast()")), path);
  EXPECT_EQ(ask(a, "int:getlength()"), 500);
  EXPECT_EQ(state(a), 1);
  sleepMs(100);
  const uintmax_t from = mark();
  const auto start = Clock::now();
  ask(a, ":play()");
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(waited, 400);
  EXPECT_EQ(state(a), 1);  // played with waiting: stays stopped
  EXPECT_EQ(ask(a, "int:getposition()"), 500);
  const Measure m = measure(from);
  EXPECT_NEAR(m.soundingMs, 500, 30);
  EXPECT_NEAR(m.frequency, 440, 440 * 0.03);
}

TEST_F(AudioTest, PlayPauseStopAndSeekFollowTheStatesAndThePosition) {
  // 22.05 kHz stereo: the device converts it to its own format.
  const ObjectHandle a = open(tone("long.wav", 3.5, 660, 22050, 2));
  ASSERT_NE(a, 0u);
  EXPECT_EQ(ask(a, "int:getlength()"), 3500);
  // Nothing happens to a stopped object.
  ask(a, ":pause()");
  ask(a, ":stop()");
  EXPECT_EQ(state(a), 1);
  EXPECT_EQ(ask(a, "int:getposition()"), 0);

  const uintmax_t from = mark();
  const auto start = Clock::now();
  ask(a, ":play()");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
  EXPECT_EQ(state(a), 2);
  sleepMs(400);
  ask(a, ":play()");  // already playing: nothing
  ask(a, ":pause()");
  EXPECT_EQ(state(a), 3);
  const int32_t paused = ask(a, "int:getposition()");
  EXPECT_GT(paused, 100);
  EXPECT_LT(paused, 900);
  sleepMs(300);
  EXPECT_EQ(ask(a, "int:getposition()"), paused);  // a paused sound stands still
  ask(a, ":play()");                               // resumes
  EXPECT_EQ(state(a), 2);
  sleepMs(300);
  const int32_t resumed = ask(a, "int:getposition()");
  EXPECT_GT(resumed, paused + 50);
  ask(a, ":stop()");
  EXPECT_EQ(state(a), 1);
  const Measure m = measure(from);
  EXPECT_NEAR(m.frequency, 660, 660 * 0.03);
  EXPECT_GT(m.soundingMs, 500);  // the pause is silence inside the sounding span
  EXPECT_LT(m.soundingMs, 1600);

  // seek keeps the state; the position follows it, clamped to the length.
  ask(a, ":play()");
  ask(a, ":seek(int)", {0});
  EXPECT_EQ(state(a), 2);
  EXPECT_LT(ask(a, "int:getposition()"), 200);
  ask(a, ":seek(int)", {3400});
  waitFor([&] { return ask(a, "int:getposition()") == 3500; });
  sleepMs(100);  // the sound has ended by itself: nothing listens, the state stays playing
  EXPECT_EQ(state(a), 2);
  EXPECT_EQ(ask(a, "int:getposition()"), 3500);
  ask(a, ":stop()");
  ask(a, ":seek(int)", {99999});
  EXPECT_EQ(ask(a, "int:getposition()"), 3500);
  ask(a, ":play()");  // from the end: starts again from the beginning
  waitFor([&] { return ask(a, "int:getposition()") > 0; });
  EXPECT_EQ(state(a), 2);
  EXPECT_GT(ask(a, "int:getposition()"), 0);
  EXPECT_LT(ask(a, "int:getposition()"), 1000);
  ask(a, ":seek(int)", {-5});  // refused by the device, nothing moves
  EXPECT_GT(ask(a, "int:getposition()"), 0);
  rt.objects->release(a);  // the destructor stops it
}

TEST_F(AudioTest, TwoObjectsOnOneFilePlayIndependently) {
  const std::string path = tone("shared.wav", 4, 550);
  const ObjectHandle a = open(path);
  const ObjectHandle b = open(path);
  ASSERT_TRUE(a && b);
  ask(a, ":play()");
  sleepMs(300);
  ask(a, ":pause()");
  ask(b, ":play()");
  sleepMs(100);
  ask(b, ":stop()");
  EXPECT_EQ(state(a), 3);
  EXPECT_EQ(state(b), 1);
  EXPECT_GT(ask(a, "int:getposition()"), ask(b, "int:getposition()"));
  ask(b, ":seek(int)", {1000});
  EXPECT_EQ(ask(b, "int:getposition()"), 1000);
  EXPECT_LT(ask(a, "int:getposition()"), 1000);
}

TEST_F(AudioTest, MissingAndUnsupportedFilesFailTheCreation) {
  const std::string wav = tone("t.wav", 0.2, 440);
  const std::string other = dir.file("sound.ogg");
  const std::string bare = dir.file("noextension");
  for (const std::string& p : {other, bare}) fs::copy_file(wav, p);
  struct Case {
    std::string path;
    int32_t code;
  } cases[] = {
      {"", kErrFileNotFound},
      {dir.file("missing.wav"), kErrFileNotFound},
      {dir.file("missing.xyz"), kErrFileNotFound},  // looked for before its type
      {dir.path(), kErrFileNotFound},               // a directory is no sound file
      {other, kErrUnsupportedFormat},
      {bare, kErrUnsupportedFormat},
      {wav + std::string("\0.ogg", 5), kErrFileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.path), 0u) << c.path;
    EXPECT_EQ(rt.error.code, c.code) << c.path;
  }
}

TEST_F(AudioTest, CorruptFilesMakeObjectsThatPlayNothing) {
  for (const char* name : {"junk.wav", "junk.mp3", "junk.mid"}) {
    SCOPED_TRACE(name);
    std::ofstream(dir.file(name), std::ios::binary) << "RIFF....WAVEjunk" << std::string(3000, '\x7f');
    const ObjectHandle a = open(dir.file(name));
    ASSERT_NE(a, 0u);
    EXPECT_EQ(ask(a, "int:getlength()"), 0);
    const uintmax_t from = mark();
    ask(a, ":play()");
    EXPECT_EQ(ask(a, "int:getposition()"), 0);
    ask(a, ":seek(int)", {100});
    EXPECT_EQ(measure(from).soundingMs, 0);
    ask(a, ":stop()");
    EXPECT_EQ(state(a), 1);
  }
}

// The global sound functions play on the same device, on a stream of their own.
TEST_F(AudioTest, TheSystemSoundsShareTheDevice) {
  const std::string wave = tone("over.wav", 0.4, 1000, 22050);
  uintmax_t from = mark();
  global(":playwave(string)", {text(wave)});
  ASSERT_TRUE(waitForSound(from));
  sleepMs(50);
  global(":stopwave()");  // cut short
  sleepMs(300);
  const Measure cut = measure(from);
  EXPECT_NEAR(cut.frequency, 1000, 30);
  EXPECT_LT(cut.soundingMs, 300);
  from = mark();
  global(":beep()");
  sleepMs(300);
  const Measure beep = measure(from);
  EXPECT_NEAR(beep.frequency, 880, 30);
  EXPECT_NEAR(beep.soundingMs, 150, 30);
}

// A one-note MIDI file: A4 on a flute for one beat at 120 beats a minute.
std::string writeMidi(const std::string& path) {
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 16,
                                 0, 0xC0, 73,  // flute: close to a sine
                                 0, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 0, 0, 0xFF, 0x2F, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return path;
}

TEST_F(AudioTest, MidiPlaysThroughTheSoundFont) {
  const ObjectHandle a = open(writeMidi(dir.file("note.mid")));
  ASSERT_NE(a, 0u);
  const int32_t length = ask(a, "int:getlength()");
  EXPECT_GE(length, 500);  // the note and its fading
  EXPECT_LT(length, 5000);
  const uintmax_t from = mark();
  ask(a, ":play()");
  EXPECT_EQ(state(a), 2);  // no waiting for files other than short waves
  sleepMs(600);
  ask(a, ":stop()");
  const Measure m = measure(from);
  EXPECT_GT(m.soundingMs, 300);
  EXPECT_NEAR(m.frequency, 440, 440 * 0.03);
}

// The real player on this machine's own audio (no sound card here: the silent device) writes
// nothing of the audio libraries' to standard error.
TEST(AudioPlayer, TheAudioLibrariesKeepStandardErrorClean) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path player = self.parent_path() / "VespraPlayer";
  if (!fs::exists(player)) GTEST_SKIP() << "VespraPlayer is not built";
  ScratchDir dir;
  const std::string wav = dir.file("t.wav");
  runCommand("sox -n -r 44100 -c 1 " + shellQuote(wav) + " synth 0.2 sine 440 2>&1");
  const std::string mid = writeMidi(dir.file("t.mid"));
  const std::string damaged = dir.file("damaged.mid");
  std::ofstream(damaged, std::ios::binary) << std::string("MThd\0\0\0\6\0\1\0\2\1\xe0MTrk\0\0\0\xffjunk", 26);
  const std::string source =
      ".kind app\n.globals 16\n.code\n"  // a program without a window
      " stra \"" + wav + "\"\n pusha\n new audio\n sncall audio, constructor(string)\n drop 1\n glob 0\n ostore\n"
      " glob 0\n lda\n sncall audio, play()\n"
      " stra \"" + mid + "\"\n pusha\n new audio\n sncall audio, constructor(string)\n drop 1\n glob 4\n ostore\n"
      " glob 4\n lda\n sncall audio, play()\n"
      " stra \"" + damaged + "\"\n pusha\n new audio\n sncall audio, constructor(string)\n drop 1\n glob 8\n ostore\n"
      " glob 8\n lda\n sncall audio, play()\n"
      " end\n";
  std::vector<uint8_t> vsx;
  std::string error;
  ASSERT_TRUE(tools::assemble(source, vsx, error)) << error;
  const std::string program = dir.file("sound.vsx");
  std::ofstream(program, std::ios::binary).write(reinterpret_cast<const char*>(vsx.data()), static_cast<std::streamsize>(vsx.size()));
  int status = 0;
  const std::string err = runCommand("env -u SDL_AUDIODRIVER -u SDL_DISKAUDIOFILE VESPRA_HEADLESS=1 " +
                                         shellQuote(player.string()) + " " + shellQuote(program) + " 2>&1 >/dev/null",
                                     &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace vespra::test
