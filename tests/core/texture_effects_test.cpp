// Texture generators and filters through their methods: every result pixel for pixel against a model
// written from the formulas (texture_effects_model.py, run with python3), whole images against
// ImageMagick where it has the very same operation, the 256 x 256 gate, and hostile arguments.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/class_table.h"
#include "core/pending_error.h"
#include "graphics/texture.h"
#include "graphics/texture_effects.h"
#include "native_call_fixture.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;

// One argument for a native call: when isFloat is set the value is f and invoke passes it through
// floatSlot, otherwise i is passed as it is.
struct Arg {
  bool isFloat;
  int32_t i;
  float f;
};
// The int64_t parameter lets hex colours above INT32_MAX be written directly; the cast wraps them,
// so I(0xFF0000FF) arrives as -16776961.
Arg I(int64_t v) { return {false, static_cast<int32_t>(v), 0}; }
Arg F(float v) { return {true, 0, v}; }

enum class Input { kNoise, kSmooth, kBlocks, kNarrow };

// One method call to check: the signature, which generated image it starts from, its arguments,
// and the value put in effectWork().seed just before the call.
struct Case {
  const char* signature;
  Input input;
  std::vector<Arg> args;
  uint32_t seedBefore = 0;  // the pattern seed left by earlier work
};

// The input images: buffer pixel (u, v) at v * 256 + u.
std::vector<uint32_t> makeInput(Input kind) {
  std::vector<uint32_t> p(256 * 256);
  // A fixed start for the shared generator state, so kNoise and kNarrow give the same pixels on
  // every run and the test and model files stay reproducible.
  uint32_t s = 0x2545F491u;
  for (uint32_t v = 0; v < 256; ++v)
    for (uint32_t u = 0; u < 256; ++u) {
      uint32_t& px = p[v * 256 + u];
      switch (kind) {
        // A linear congruential step modulo 2^32, done through unsigned wrap-around; xoring in s
        // >> 13 mixes high bits into the low bytes, whose low bits on their own repeat with short
        // periods.
        case Input::kNoise: s = s * 1664525u + 1013904223u; px = s ^ (s >> 13); break;
        // Low byte u, next byte v, third byte (u * v) >> 8 (at most 254), top byte 192..255; for u
        // = 16, v = 32 that is 16, 32, 2 and 255 - 48 = 207.
        case Input::kSmooth: px = u | v << 8 | ((u * v) >> 8) << 16 | (255 - ((u ^ v) & 0x3F)) << 24; break;
        case Input::kBlocks: {  // 16 x 16 blocks of a few colours, greys among them
          static const uint32_t kPalette[] = {0xFF808080u, 0xFF0000FFu, 0x80FF8000u, 0xFF000000u, 0xFFFFFFFFu,
                                              0xFF204060u, 0x40C0C0C0u, 0xFFFF00FFu, 0xFF10F040u};
          // The palette has nine entries, so the index stays in 0..8; for u = 40, v = 20 it is (2
          // * 7 + 1 * 3) % 9 = 8.
          px = kPalette[((u / 16) * 7 + (v / 16) * 3) % 9];
          break;
        }
        // Opaque pixels whose low two bytes lie in 100..150 and whose third byte lies in 0..199,
        // so every channel uses only part of 0..255.
        case Input::kNarrow: s = s * 1664525u + 1013904223u; px = 0xFF000000u | (100 + (s >> 8) % 51) |
                                                                    (100 + (s >> 16) % 51) << 8 | (s >> 24) % 200 << 16;
          break;
      }
    }
  return p;
}

// Takes the text between the first ':' and the first '('. ":adjusthsv(float,float,float)" has its
// colon at 0 and its paren at 10, which gives substr(1, 9) = "adjusthsv". This is the method name
// the model receives.
std::string methodName(const std::string& sig) {
  const size_t colon = sig.find(':'), paren = sig.find('(');
  return sig.substr(colon + 1, paren - colon - 1);
}

class TextureEffects : public test::NativeCallFixture {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests from sharing files;
    // TearDown deletes the whole directory.
    dir_ = fs::temp_directory_path() / ("vespra-effects-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A texture object with a blank w x h image; its state is installed directly (no GL needed).
  ObjectHandle texture(int32_t w, int32_t h) {
    // The object is made through the class table so that call() dispatches to the texture methods.
    // The native state is then swapped for one with the requested blank image.
    const ObjectHandle t = rt.objects->create(rt.classes->findByName("texture"));
    auto state = std::make_unique<TextureState>();
    state->image = blankImage(w, h);
    state->resetClip();
    rt.objects->find(t)->native = std::move(state);
    return t;
  }
  TextureState& state(ObjectHandle t) { return *textureState(rt, t); }

  // Floats go through floatSlot and ints pass unchanged. Padding to six slots makes every index
  // used below valid. The switch then passes exactly args.size() of them, and the default branch
  // passes six.
  int32_t invoke(ObjectHandle t, const std::string& sig, const std::vector<Arg>& args) {
    std::vector<int32_t> slots;
    for (const Arg& a : args) slots.push_back(a.isFloat ? floatSlot(a.f) : a.i);
    // The fixture takes an initializer list; up to six arguments are enough here.
    slots.resize(6, 0);
    switch (args.size()) {
      case 0: return call("texture", sig, t, {});
      case 1: return call("texture", sig, t, {slots[0]});
      case 2: return call("texture", sig, t, {slots[0], slots[1]});
      case 3: return call("texture", sig, t, {slots[0], slots[1], slots[2]});
      case 4: return call("texture", sig, t, {slots[0], slots[1], slots[2], slots[3]});
      case 5: return call("texture", sig, t, {slots[0], slots[1], slots[2], slots[3], slots[4]});
      default: return call("texture", sig, t, {slots[0], slots[1], slots[2], slots[3], slots[4], slots[5]});
    }
  }

  // Four bytes per pixel in host byte order, with no header. The model reads this layout, and on a
  // little-endian host the low byte comes first, which is the red channel in ImageMagick's rgba:
  // format.
  void writeRaw(const fs::path& p, const std::vector<uint32_t>& px) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(px.data()),
                                             static_cast<std::streamsize>(px.size() * 4));
  }
  // The vector starts zeroed, so if the file is shorter than count pixels the remaining pixels
  // read as 0.
  std::vector<uint32_t> readRaw(const fs::path& p, size_t count) {
    std::vector<uint32_t> px(count);
    std::ifstream(p, std::ios::binary).read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(count * 4));
    return px;
  }

  // Runs every case through its method and all of them through the model at once, then compares.
  void expectModelAgrees(const std::vector<Case>& cases) {
    // One jobs file lists every case, so Python starts once for the whole batch. Each line names
    // the method, the input and output files, the seed and the arguments.
    const fs::path jobs = dir_ / "jobs.txt";
    std::ofstream list(jobs);
    std::vector<std::vector<uint32_t>> results;
    for (size_t n = 0; n < cases.size(); ++n) {
      const Case& c = cases[n];
      // Each case gets a fresh 256 x 256 texture whose buffer is replaced by the generated input;
      // this is the one size the effects act on.
      const std::vector<uint32_t> input = makeInput(c.input);
      const fs::path in = dir_ / ("in" + std::to_string(n)), out = dir_ / ("out" + std::to_string(n));
      writeRaw(in, input);
      const ObjectHandle t = texture(256, 256);
      state(t).image.pixels = input;
      // Resetting the seed for each case keeps one case's result independent of the cases run
      // before it. The model gets the same starting value.
      effectWork().seed = c.seedBefore;
      invoke(t, c.signature, c.args);
      // Every case must succeed and mark the texture dirty before its pixels are taken for
      // comparison.
      EXPECT_EQ(rt.error.code, 0) << c.signature;
      EXPECT_TRUE(state(t).dirty) << c.signature;
      results.push_back(state(t).image.pixels);
      list << methodName(c.signature) << ' ' << in.string() << ' ' << out.string() << ' ' << c.seedBefore;
      for (const Arg& a : c.args) {
        char buf[64];
        if (a.isFloat)
          std::snprintf(buf, sizeof buf, " f%.17g", static_cast<double>(a.f));
        else
          std::snprintf(buf, sizeof buf, " %d", a.i);
        list << buf;
      }
      list << '\n';
      rt.objects->release(t);
    }
    // Closing the stream flushes it, so Python reads a complete jobs file.
    list.close();
    const fs::path model = fs::path(SOURCE_DIR) / "tests/core/texture_effects_model.py";
    const std::string cmd = "/usr/bin/python3 " + model.string() + " " + jobs.string();
    // If the model fails, ASSERT stops here rather than comparing against output files that were
    // never written.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (size_t n = 0; n < cases.size(); ++n) {
      const std::vector<uint32_t> expected = readRaw(dir_ / ("out" + std::to_string(n)), 256 * 256);
      size_t wrong = 0, first = 0;
      for (size_t k = 0; k < expected.size(); ++k)
        if (expected[k] != results[n][k] && wrong++ == 0) first = k;
      // With the layout v * 256 + u, first % 256 is u and first / 256 is v; for index 513 that is
      // u = 1, v = 2.
      EXPECT_EQ(wrong, 0u) << "case " << n << " " << cases[n].signature << ": first at u=" << first % 256
                           << " v=" << first / 256 << std::hex << " model " << expected[first] << " ours "
                           << results[n][first];
    }
  }

  fs::path dir_;
};

// kBlocks includes grey and black pixels, so the HSV cases also cover zero saturation. The
// arguments include negative and out-of-range amounts such as a scale of -2 and an offset of 300.
TEST_F(TextureEffects, ColourOperationsMatchTheModel) {
  expectModelAgrees({
      {":adjusthsv(float,float,float)", Input::kNoise, {F(30), F(0.2f), F(-20)}},
      {":adjusthsv(float,float,float)", Input::kBlocks, {F(-75.5f), F(0.5f), F(10)}},
      {":scalehsv(float,float,float)", Input::kNoise, {F(1.5f), F(0.8f), F(1.1f)}},
      {":scalehsv(float,float,float)", Input::kBlocks, {F(-2), F(1.5f), F(0.5f)}},
      {":adjustrgb(float,float,float)", Input::kNoise, {F(10.5f), F(-20.25f), F(300)}},
      {":scalergb(float,float,float)", Input::kNoise, {F(0.5f), F(1.5f), F(-1)}},
      {":invert()", Input::kNoise, {}},
      {":sinergb(float,float,float)", Input::kSmooth, {F(1), F(2.5f), F(-7)}},
      {":equalizefull()", Input::kSmooth, {}},
      {":equalizefull()", Input::kBlocks, {}},
      {":equalizestretch()", Input::kNarrow, {}},
      {":equalizestretch()", Input::kBlocks, {}},
  });
}

// Each of the nine filters runs on both noise and a smooth gradient, giving 18 cases.
TEST_F(TextureEffects, NeighbourhoodFiltersMatchTheModel) {
  std::vector<Case> cases;
  for (const char* sig : {":blur()", ":sharpen()", ":edgehorizontal()", ":edgevertical()", ":emboss()",
                          ":sculpture()", ":dilate()", ":erode()", ":median()"})
    for (Input in : {Input::kNoise, Input::kSmooth}) cases.push_back({sig, in, {}});
  expectModelAgrees(cases);
}

// Several arguments lie outside the obvious ranges: shifts of -3 and 300, kaleidoscope counts of
// 0, -2 and 5, and tile widths of 0 and 300. The model must handle each of these exactly as the
// method does.
TEST_F(TextureEffects, RemapsMatchTheModel) {
  expectModelAgrees({
      {":movedistort(int,int)", Input::kNoise, {I(1), I(0)}},
      {":movedistort(int,int)", Input::kNoise, {I(-3), I(300)}},
      {":noise(int,int)", Input::kNoise, {I(12345), I(1)}},
      {":noise(int,int)", Input::kSmooth, {I(99), I(16)}},
      {":noise(int,int)", Input::kSmooth, {I(7), I(-40)}},
      {":logpolar()", Input::kSmooth, {}},
      {":sinedistort(float,float,float,float)", Input::kSmooth, {F(30), F(10.5f), F(20), F(-6)}},
      {":tunnel(float)", Input::kSmooth, {F(1.5f)}},
      {":twirl(float,float)", Input::kSmooth, {F(2), F(1)}},
      {":twirl(float,float)", Input::kNoise, {F(-3.5f), F(0.7f)}},
      {":kaleidoscope(int)", Input::kSmooth, {I(1)}},
      {":kaleidoscope(int)", Input::kSmooth, {I(3)}},
      {":kaleidoscope(int)", Input::kSmooth, {I(0)}},
      {":kaleidoscope(int)", Input::kSmooth, {I(5)}},
      {":kaleidoscope(int)", Input::kSmooth, {I(-2)}},
      {":maketilable(int)", Input::kSmooth, {I(100)}},
      {":maketilable(int)", Input::kNoise, {I(0)}},
      {":maketilable(int)", Input::kSmooth, {I(300)}},
      {":tile()", Input::kNoise, {}},
  });
}

// Two cases start from a nonzero seed in effectWork() to check that the generators pick up the
// value left there.
TEST_F(TextureEffects, GeneratorsMatchTheModel) {
  expectModelAgrees({
      {":blobs(int,int,boolean)", Input::kNoise, {I(1234), I(5), I(0)}},
      {":blobs(int,int,boolean)", Input::kNoise, {I(77), I(40), I(1)}},
      {":blobs(int,int,boolean)", Input::kNoise, {I(0), I(0), I(0)}},
      {":particle(float)", Input::kNoise, {F(100)}},
      {":particle(float)", Input::kNoise, {F(37.5f)}},
      {":sineplasma(float,float,float)", Input::kNoise, {F(30), F(50), F(256)}},
      {":sineplasma(float,float,float)", Input::kNoise, {F(-12.5f), F(80), F(700)}},
      {":checkerboard(int,int,int,int)", Input::kNoise, {I(0xFF0000FF), I(0x8000FF00), I(32), I(16)}},
      {":checkerboard(int,int,int,int)", Input::kNoise, {I(0x11223344), I(0), I(256), I(256)}},
      {":checkerboard(int,int,int,int)", Input::kNoise, {I(-1), I(0x12345678), I(3), I(5)}},
      {":cellmachine(int,int)", Input::kNoise, {I(4242), I(30)}},
      {":cellmachine(int,int)", Input::kNoise, {I(99), I(110)}},
      {":cellmachine(int,int)", Input::kNoise, {I(1), I(0)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(16), I(555), I(256), I(0)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(8), I(0), I(100), I(1)}, 0xDEADBEEFu},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(3), I(7), I(256), I(1)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(300), I(5), I(256), I(0)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(1), I(9), I(64), I(0)}},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise, {I(64), I(21), I(256), I(4), I(128), I(1)}},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise, {I(32), I(0), I(200), I(8), I(200), I(0)}, 31337},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise, {I(64), I(3), I(256), I(1), I(128), I(0)}},
  });
}

// Every method once, with ordinary arguments.
const std::vector<Case>& everyMethod() {
  // Built once on the first call and shared by two tests. The arguments are chosen so that every
  // call changes the noise input, which the square-buffer check below requires.
  static const std::vector<Case> all = {
      {":adjusthsv(float,float,float)", Input::kNoise, {F(10), F(0.1f), F(5)}},
      {":scalehsv(float,float,float)", Input::kNoise, {F(2), F(0.5f), F(1.5f)}},
      {":adjustrgb(float,float,float)", Input::kNoise, {F(10), F(10), F(10)}},
      {":scalergb(float,float,float)", Input::kNoise, {F(2), F(2), F(2)}},
      {":invert()", Input::kNoise, {}},
      {":sinergb(float,float,float)", Input::kNoise, {F(1), F(2), F(3)}},
      {":equalizefull()", Input::kNoise, {}},
      {":equalizestretch()", Input::kNoise, {}},
      {":blur()", Input::kNoise, {}},
      {":sharpen()", Input::kNoise, {}},
      {":edgehorizontal()", Input::kNoise, {}},
      {":edgevertical()", Input::kNoise, {}},
      {":emboss()", Input::kNoise, {}},
      {":sculpture()", Input::kNoise, {}},
      {":dilate()", Input::kNoise, {}},
      {":erode()", Input::kNoise, {}},
      {":median()", Input::kNoise, {}},
      {":movedistort(int,int)", Input::kNoise, {I(3), I(4)}},
      {":noise(int,int)", Input::kNoise, {I(5), I(8)}},
      {":logpolar()", Input::kNoise, {}},
      {":sinedistort(float,float,float,float)", Input::kNoise, {F(10), F(5), F(10), F(5)}},
      {":tunnel(float)", Input::kNoise, {F(1)}},
      {":twirl(float,float)", Input::kNoise, {F(1), F(1)}},
      {":kaleidoscope(int)", Input::kNoise, {I(1)}},
      {":maketilable(int)", Input::kNoise, {I(64)}},
      {":tile()", Input::kNoise, {}},
      {":blobs(int,int,boolean)", Input::kNoise, {I(3), I(4), I(1)}},
      {":particle(float)", Input::kNoise, {F(100)}},
      {":sineplasma(float,float,float)", Input::kNoise, {F(10), F(10), F(256)}},
      {":checkerboard(int,int,int,int)", Input::kNoise, {I(-1), I(0), I(8), I(8)}},
      {":cellmachine(int,int)", Input::kNoise, {I(7), I(30)}},
      {":pixels(int,int)", Input::kNoise, {I(-1), I(500)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(16), I(3), I(256), I(1)}},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise, {I(32), I(3), I(256), I(3), I(128), I(1)}},
  };
  return all;
}

TEST_F(TextureEffects, OnlyA256By256BufferIsChangedAndMarkedDirty) {
  const std::vector<uint32_t> input = makeInput(Input::kNoise);
  for (const Case& c : everyMethod()) {
    // 512 x 256 = 131072 pixels, so the fill below repeats the 65536-pixel noise twice.
    const ObjectHandle wide = texture(300, 200);  // 512 x 256 buffer
    std::vector<uint32_t> before = state(wide).image.pixels;
    for (size_t k = 0; k < before.size(); ++k) before[k] = input[k % input.size()];
    state(wide).image.pixels = before;
    invoke(wide, c.signature, c.args);
    EXPECT_EQ(rt.error.code, 0) << c.signature;
    // A buffer that is not 256 x 256 must be left unchanged and undirtied, without an error.
    EXPECT_EQ(state(wide).image.pixels, before) << c.signature;
    EXPECT_FALSE(state(wide).dirty) << c.signature;

    const ObjectHandle square = texture(256, 256);
    state(square).image.pixels = input;
    invoke(square, c.signature, c.args);
    // On the square buffer every method must actually change the pixels.
    EXPECT_NE(state(square).image.pixels, input) << c.signature;
    EXPECT_TRUE(state(square).dirty) << c.signature;

    const ObjectHandle freed = texture(256, 256);
    // After :free() the native state still exists, and a later effect must not mark it dirty.
    call("texture", ":free()", freed);
    invoke(freed, c.signature, c.args);
    EXPECT_FALSE(state(freed).dirty) << c.signature;
    for (ObjectHandle t : {wide, square, freed}) rt.objects->release(t);
  }
}

// Images of 129..255 pixels in a 256 x 256 buffer pass the gate; hostile arguments (NaN, infinities,
// zero divisors, extreme integers) must neither hang nor reach outside the buffer (the sanitizer build
// runs this too) and must leave every byte a byte.
TEST_F(TextureEffects, OddSizesAndHostileArgumentsStayInsideTheBuffer) {
  // Every case must return without an error and leave the buffer length unchanged. Each pixel is a
  // uint32_t, so each channel is still a byte.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> hostile = {
      {":adjusthsv(float,float,float)", Input::kNoise, {F(inf), F(nan), F(-inf)}},
      {":adjusthsv(float,float,float)", Input::kNoise, {F(3e38f), F(1), F(0)}},
      {":scalehsv(float,float,float)", Input::kNoise, {F(nan), F(inf), F(3e38f)}},
      {":adjustrgb(float,float,float)", Input::kNoise, {F(nan), F(inf), F(-inf)}},
      {":scalergb(float,float,float)", Input::kNoise, {F(nan), F(-3e38f), F(inf)}},
      {":sinergb(float,float,float)", Input::kNoise, {F(inf), F(nan), F(3e38f)}},
      {":movedistort(int,int)", Input::kNoise, {I(INT32_MIN), I(INT32_MAX)}},
      {":noise(int,int)", Input::kNoise, {I(1), I(INT32_MIN)}},
      {":sinedistort(float,float,float,float)", Input::kNoise, {F(inf), F(3e38f), F(nan), F(-3e38f)}},
      {":tunnel(float)", Input::kNoise, {F(inf)}},
      {":tunnel(float)", Input::kNoise, {F(nan)}},
      {":twirl(float,float)", Input::kNoise, {F(1), F(0)}},
      {":twirl(float,float)", Input::kNoise, {F(3e38f), F(1e-38f)}},
      {":kaleidoscope(int)", Input::kNoise, {I(INT32_MIN)}},
      {":maketilable(int)", Input::kNoise, {I(INT32_MIN)}},
      {":maketilable(int)", Input::kNoise, {I(128 - 128)}},
      {":blobs(int,int,boolean)", Input::kNoise, {I(-1), I(INT32_MIN), I(1)}},
      {":particle(float)", Input::kNoise, {F(0)}},
      {":particle(float)", Input::kNoise, {F(nan)}},
      {":sineplasma(float,float,float)", Input::kNoise, {F(inf), F(nan), F(3e38f)}},
      {":checkerboard(int,int,int,int)", Input::kNoise, {I(1), I(2), I(0), I(-5)}},
      {":checkerboard(int,int,int,int)", Input::kNoise, {I(1), I(2), I(INT32_MIN), I(INT32_MAX)}},
      {":cellmachine(int,int)", Input::kNoise, {I(0), I(-1)}},
      {":pixels(int,int)", Input::kNoise, {I(1), I(INT32_MAX)}},
      {":pixels(int,int)", Input::kNoise, {I(1), I(256 * 256 * 4)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(0), I(1), I(256), I(1)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(-7), I(1), I(INT32_MIN), I(0)}},
      {":subplasma(int,int,int,boolean)", Input::kNoise, {I(INT32_MAX), I(1), I(256), I(0)}},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise, {I(0), I(1), I(256), I(INT32_MAX), I(128), I(0)}},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise,
       {I(INT32_MAX), I(1), I(INT32_MAX), I(INT32_MAX), I(INT32_MAX), I(1)}},
      {":perlinnoise(int,int,int,int,int,boolean)", Input::kNoise, {I(-64), I(1), I(-256), I(5), I(-128), I(1)}},
  };
  // The four image sizes, each in a 256 x 256 buffer, are run with both the ordinary arguments and
  // the hostile ones.
  for (const auto& [w, h] : {std::pair{256, 256}, std::pair{129, 255}, std::pair{255, 129}, std::pair{200, 150}}) {
    for (const std::vector<Case>* set : {&everyMethod(), &hostile}) {
      for (const Case& c : *set) {
        const ObjectHandle t = texture(w, h);
        const std::vector<uint32_t> input = makeInput(c.input);
        state(t).image.pixels = input;
        invoke(t, c.signature, c.args);
        EXPECT_EQ(rt.error.code, 0) << c.signature;
        EXPECT_EQ(state(t).image.pixels.size(), input.size()) << c.signature;
        rt.objects->release(t);
      }
    }
  }
}

TEST_F(TextureEffects, PixelsSetsAtMostCountPixelsAndIgnoresBadCounts) {
  // Negative, zero and oversized counts must change nothing and leave dirty clear. 256 * 256 * 4 +
  // 1 is one past the count the hostile test passes.
  for (const int32_t count : {-5, 0, 256 * 256 * 4 + 1}) {
    const ObjectHandle t = texture(256, 256);
    const std::vector<uint32_t> before = state(t).image.pixels;
    call("texture", ":pixels(int,int)", t, {0x12345678, count});
    EXPECT_EQ(state(t).image.pixels, before) << count;
    EXPECT_FALSE(state(t).dirty) << count;
    rt.objects->release(t);
  }
  const ObjectHandle t = texture(256, 256);
  call("texture", ":pixels(int,int)", t, {0x12345678, 300});
  size_t set = 0;
  for (uint32_t p : state(t).image.pixels) {
    // The blank image's pixels are opaque black, so each pixel is either untouched or holds the
    // given colour.
    EXPECT_TRUE(p == 0x12345678u || p == 0xFF000000u);
    set += p == 0x12345678u;
  }
  // 300 random picks among 65536 pixels collide about 300 * 299 / 2 / 65536 = 0.68 times on
  // average, so 250 is a loose lower bound.
  EXPECT_GT(set, 250u);  // a few of the 300 draws may land on the same pixel
  EXPECT_LE(set, 300u);
  EXPECT_TRUE(state(t).dirty);
}

// Properties the formulas promise, on the whole image.
TEST_F(TextureEffects, PropertiesOfTheFormulasHold) {
  // Each run uses a fresh texture and returns a copy of its pixels, so results can be nested and
  // compared.
  const auto run = [&](const std::vector<uint32_t>& input, const std::string& sig, const std::vector<Arg>& args) {
    const ObjectHandle t = texture(256, 256);
    state(t).image.pixels = input;
    invoke(t, sig, args);
    std::vector<uint32_t> out = state(t).image.pixels;
    rt.objects->release(t);
    return out;
  };
  const std::vector<uint32_t> noise = makeInput(Input::kNoise);
  // Inverting twice must restore every pixel exactly.
  EXPECT_EQ(run(run(noise, ":invert()", {}), ":invert()", {}), noise);
  // Shifts that are multiples of 256 wrap back to the original image.
  EXPECT_EQ(run(noise, ":movedistort(int,int)", {I(256), I(-512)}), noise);
  // With the flag clear, counts 0 and 1 must give the same image; with it set, 40 and 16 must.
  EXPECT_EQ(run(noise, ":blobs(int,int,boolean)", {I(9), I(0), I(0)}), run(noise, ":blobs(int,int,boolean)", {I(9), I(1), I(0)}));
  EXPECT_EQ(run(noise, ":blobs(int,int,boolean)", {I(9), I(40), I(1)}), run(noise, ":blobs(int,int,boolean)", {I(9), I(16), I(1)}));
  const std::vector<uint32_t> uniform(256 * 256, 0x7F3A9C10u);
  // A flat image has no slope anywhere, so every colour channel becomes 0x80 while alpha 0x7F is
  // kept.
  for (uint32_t p : run(uniform, ":sculpture()", {})) ASSERT_EQ(p, 0x7F808080u);
  // Rule 0: only the bottom row keeps live cells.
  const std::vector<uint32_t> cells = run(noise, ":cellmachine(int,int)", {I(4242), I(0)});
  // Indices 0..255 form row v = 0, the one row not checked.
  for (size_t k = 256; k < cells.size(); ++k) ASSERT_EQ(cells[k], 0u);
  // tile(): four identical quadrants.
  const std::vector<uint32_t> tiled = run(noise, ":tile()", {});
  for (uint32_t v = 0; v < 128; ++v)
    for (uint32_t u = 0; u < 128; ++u) {
      const uint32_t p = tiled[v * 256 + u];
      ASSERT_EQ(p, tiled[v * 256 + u + 128]);
      ASSERT_EQ(p, tiled[(v + 128) * 256 + u]);
      ASSERT_EQ(p, tiled[(v + 128) * 256 + u + 128]);
    }
  // Persistence that makes the first octave's amplitude 0: opaque black.
  for (uint32_t p : run(noise, ":perlinnoise(int,int,int,int,int,boolean)", {I(64), I(5), I(1), I(6), I(128), I(1)}))
    ASSERT_EQ(p, 0xFF000000u);
}

// Whole images against ImageMagick for the operations it has exactly: negate, roll, per-channel
// dilation, erosion and 3 x 3 median, with the image wrapping round (virtual pixels tiled).
TEST_F(TextureEffects, WholeImagesMatchImageMagick) {
  // Each job pairs a method call with the ImageMagick options expected to produce the same image.
  struct Job {
    const char* signature;
    std::vector<Arg> args;
    const char* magick;
  } jobs[] = {
      {":invert()", {}, "-channel RGB -negate"},
      {":movedistort(int,int)", {I(5), I(-7)}, "-roll -5+7"},
      {":dilate()", {}, "-channel RGB -virtual-pixel tile -morphology Dilate Square:1"},
      {":erode()", {}, "-channel RGB -virtual-pixel tile -morphology Erode Square:1"},
      {":median()", {}, "-channel RGB -virtual-pixel tile -statistic Median 3x3"},
  };
  std::vector<uint32_t> input = makeInput(Input::kNoise);
  for (uint32_t& p : input) p |= 0xFF000000u;  // opaque: ImageMagick weighs colours by alpha in some operators
  const fs::path in = dir_ / "in.rgba", out = dir_ / "out.rgba";
  writeRaw(in, input);
  for (const Job& j : jobs) {
    // Reads the raw 8-bit RGBA input, applies the options and writes raw RGBA; stderr is
    // discarded.
    const std::string cmd = "/usr/bin/convert -size 256x256 -depth 8 rgba:" + in.string() + " " + j.magick +
                            " -depth 8 rgba:" + out.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const ObjectHandle t = texture(256, 256);
    state(t).image.pixels = input;
    invoke(t, j.signature, j.args);
    // The whole buffer must match the ImageMagick result byte for byte.
    EXPECT_EQ(state(t).image.pixels, readRaw(out, input.size())) << j.signature << " vs " << j.magick;
    rt.objects->release(t);
  }
}

}  // namespace
}  // namespace vespra
