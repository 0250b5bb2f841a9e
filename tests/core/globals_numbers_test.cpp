// Numbers, bits, colours, time, compression and the format pictures through the native handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/format_picture.h"
#include "core/globals_state.h"
#include "core/random.h"
#include "core/time_text.h"
#include "core/zlib_blocks.h"
#include "native_call_fixture.h"
#include "platform/clock.h"

using namespace vespra;

namespace {

// Native-call fixture for the number handlers. It adds helpers that read float results and that
// treat int results as packed colours.
class GlobalNumbers : public test::NativeCallFixture {
 protected:
  // Converts each float argument with floatSlot, calls the handler, and returns fa as it stands
  // after the call, so float results can be compared as doubles.
  double floatResult(std::string_view signature, std::initializer_list<float> args) {
    std::vector<int32_t> slots;
    for (float f : args) slots.push_back(floatSlot(f));
    // Sets a sentinel first: if the handler writes nothing, the test sees -12345 rather than a
    // value left over from an earlier call.
    fa = -12345;
    // global takes a braced list, so each argument count up to four needs its own call. A fifth
    // argument fails the test rather than being dropped.
    switch (slots.size()) {
      case 0: global(signature); break;
      case 1: global(signature, {slots[0]}); break;
      case 2: global(signature, {slots[0], slots[1]}); break;
      case 3: global(signature, {slots[0], slots[1], slots[2]}); break;
      case 4: global(signature, {slots[0], slots[1], slots[2], slots[3]}); break;
      default: ADD_FAILURE() << "arguments";
    }
    return fa;
  }
  // Reinterprets the int32 result as its unsigned bit pattern, so colours compare against hex
  // literals such as 0xFF0000FF and the alpha byte can be shifted out with >> 24.
  uint32_t colour(int32_t handle) { return static_cast<uint32_t>(handle); }
};

// avg rounds down rather than toward zero: -3 and 0 give -2, while 3 and 0 give 1. Two INT32_MAX
// inputs still give INT32_MAX and the INT32_MIN pair gives INT32_MIN, so the sum never overflows.
// iif takes any nonzero condition, -1 included, as true.
TEST_F(GlobalNumbers, IntegerPairs) {
  struct Row {
    const char* signature;
    int32_t a, b, c, expected;
  } rows[] = {
      {"int:avg(int,int)", -3, 0, 0, -2},
      {"int:avg(int,int)", 3, 0, 0, 1},
      {"int:avg(int,int)", INT32_MAX, INT32_MAX, 0, INT32_MAX},
      {"int:avg(int,int)", INT32_MIN, INT32_MIN + 1, 0, INT32_MIN},
      {"int:min(int,int)", -1, 1, 0, -1},
      {"int:max(int,int)", -1, 1, 0, 1},
      {"int:clamp(int,int,int)", 5, 10, 0, 10},
      {"int:clamp(int,int,int)", 5, 0, 10, 5},
      {"int:clamp(int,int,int)", 50, 0, 10, 10},
      {"int:clamp(int,int,int)", -5, 0, 10, 0},
      {"int:iif(boolean,int,int)", 1, 7, 8, 7},
      {"int:iif(boolean,int,int)", 0, 7, 8, 8},
      {"int:iif(boolean,int,int)", -1, 7, 8, 7},
  };
  // Every row passes three arguments; the two-argument signatures ignore the trailing 0.
  for (const Row& r : rows)
    EXPECT_EQ(global(r.signature, {r.a, r.b, r.c}), r.expected) << r.signature << " " << r.a << " " << r.b;
  // The float overloads go through floatResult. The string iif returns a text handle, which
  // takeText turns back into a string.
  EXPECT_EQ(floatResult("float:avg(float,float)", {1.0f, 2.0f}), 1.5);
  EXPECT_EQ(floatResult("float:clamp(float,float,float)", {5.0f, 10.0f, 0.0f}), 10.0);
  EXPECT_EQ(floatResult("float:min(float,float)", {-1.5f, 2.0f}), -1.5);
  EXPECT_EQ(takeText(global("string:iif(boolean,string,string)", {0, text("yes"), text("no")})), "no");
}

// Bit numbers run from 0 to 31, with bit 31 the sign bit: bitset(0, 31) is INT32_MIN and
// bitreset(-1, 0) clears the low bit to give -2. bittoggle(5, 2) turns binary 101 into 001. The
// bitcalc rows fit setting the bit when the third argument is nonzero and clearing it when that
// argument is zero: 0 becomes 16 and 31 becomes 15.
TEST_F(GlobalNumbers, BitsAndBytes) {
  EXPECT_EQ(global("boolean:bitget(int,int)", {static_cast<int32_t>(0x80000000u), 31}), 1);
  EXPECT_EQ(global("int:bitset(int,int)", {0, 31}), INT32_MIN);
  EXPECT_EQ(global("int:bitreset(int,int)", {-1, 0}), -2);
  EXPECT_EQ(global("int:bittoggle(int,int)", {5, 2}), 1);
  EXPECT_EQ(global("int:bitcalc(int,int,int)", {0, 4, 9}), 16);
  EXPECT_EQ(global("int:bitcalc(int,int,int)", {31, 4, 0}), 15);
  // For all four handlers, bit numbers below 0 or above 31, INT32_MIN included, raise an
  // illegal-quantity error.
  for (const char* sig : {"boolean:bitget(int,int)", "int:bitset(int,int)", "int:bitreset(int,int)",
                          "int:bittoggle(int,int)"}) {
    for (int32_t bit : {-1, 32, INT32_MIN}) {
      // ia is preset to 77 and call is given 77 as well, so getting 77 back shows the failing
      // handler left the result alone.
      ia = 77;
      EXPECT_EQ(call("", sig, 77, {1, bit}), 77) << sig;  // no result written
      EXPECT_EQ(rt.error.code, kErrIllegalQuantity) << sig << " " << bit;
    }
  }
  // bitcalc rejects bit 32 in the same way.
  global("int:bitcalc(int,int,int)", {1, 32, 1});
  EXPECT_EQ(rt.error.code, kErrIllegalQuantity);

  // The byte and word extractors mask without sign extension, so -1 gives 255 and 65535. hibyte
  // takes bits 8 to 15, so 0x1234 gives 0x12.
  EXPECT_EQ(global("int:lobyte(int)", {-1}), 255);
  EXPECT_EQ(global("int:hibyte(int)", {0x1234}), 0x12);
  EXPECT_EQ(global("int:loword(int)", {-1}), 65535);
  EXPECT_EQ(global("int:hiword(int)", {-1}), 65535);
  // even and odd hold for negative numbers too.
  EXPECT_EQ(global("boolean:even(int)", {-2}), 1);
  EXPECT_EQ(global("boolean:odd(int)", {-3}), 1);
  // The century rule applies: 2000 is divisible by 400 and is a leap year, 1900 is divisible by
  // 100 but not by 400 and is not, and 2024 is an ordinary fourth year.
  EXPECT_EQ(global("boolean:isleapyear(int)", {2000}), 1);
  EXPECT_EQ(global("boolean:isleapyear(int)", {1900}), 0);
  EXPECT_EQ(global("boolean:isleapyear(int)", {2024}), 1);
}

// The arguments 0.5, 1, 2 and 180 are exact in a float, so the results can be checked against
// double-precision library values to 1e-12.
TEST_F(GlobalNumbers, FloatFormulas) {
  EXPECT_NEAR(floatResult("float:deg(float)", {1.0f}), 57.29577951308232, 1e-12);
  EXPECT_NEAR(floatResult("float:rad(float)", {180.0f}), 3.141592653589793, 1e-9);
  EXPECT_NEAR(floatResult("float:tanh(float)", {0.5f}), std::tanh(0.5), 1e-12);
  EXPECT_EQ(floatResult("float:tanh(float)", {1000.0f}), 1.0);  // not inf / inf
  EXPECT_EQ(floatResult("float:tanh(float)", {-1000.0f}), -1.0);
  EXPECT_NEAR(floatResult("float:arctanh(float)", {0.5f}), std::atanh(0.5), 1e-12);
  EXPECT_NEAR(floatResult("float:arcsin(float)", {0.5f}), std::asin(0.5), 1e-12);
  EXPECT_NEAR(floatResult("float:arccos(float)", {0.5f}), std::acos(0.5), 1e-12);
  EXPECT_NEAR(floatResult("float:arccos(float)", {1.0f}), 0.0, 1e-12);
  EXPECT_NEAR(floatResult("float:arccos(float)", {-1.0f}), 3.141592653589793, 1e-12);
  EXPECT_NEAR(floatResult("float:cosh(float)", {1.0f}), std::cosh(1.0), 1e-12);
  EXPECT_NEAR(floatResult("float:sinh(float)", {1.0f}), std::sinh(1.0), 1e-12);
  EXPECT_NEAR(floatResult("float:arccosh(float)", {2.0f}), std::acosh(2.0), 1e-12);
  EXPECT_NEAR(floatResult("float:arcsinh(float)", {-2.0f}), std::asinh(-2.0), 1e-12);
  // Outside the domain the root of a negative number is that number: arcsin(2) = atan(2 / -3).
  EXPECT_NEAR(floatResult("float:arcsin(float)", {2.0f}), std::atan(2.0 / -3.0), 1e-12);
  // The points (1,1) and (4,5) form a 3-4-5 right triangle, so the exact answer 5 is expected.
  EXPECT_EQ(floatResult("float:distance(float,float,float,float)", {1, 1, 4, 5}), 5.0);
  EXPECT_TRUE(std::isinf(floatResult("float:arctanh(float)", {1.0f})));  // IEEE, no error
  EXPECT_EQ(rt.error.code, 0);
}

// range accepts its bounds in either order: (5, 1) yields 1 to 5, and over 2000 draws all five
// values must appear. A range holding one value, INT32_MAX to INT32_MAX, yields that value every
// time.
TEST_F(GlobalNumbers, RandomNumbersStayInTheirRanges) {
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = global("int:range(int,int)", {5, 1});
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
    seen.insert(v);
    const int32_t wide = global("int:range(int,int)", {INT32_MAX, INT32_MIN});
    (void)wide;  // any int32 is in range; what matters is no overflow trap
    EXPECT_EQ(global("int:range(int,int)", {INT32_MAX, INT32_MAX}), INT32_MAX);
    // rnd is checked at float precision, because a double just below 1 could round up to 1.0f when
    // stored.
    const double r = floatResult("float:rnd()", {});
    ASSERT_GE(r, 0.0);
    ASSERT_LT(static_cast<float>(r), 1.0f);  // also below 1 once stored in a float slot
    // The float range is half-open: -2 may come back, but 2 may not.
    const double f = floatResult("float:range(float,float)", {2.0f, -2.0f});
    ASSERT_GE(f, -2.0);
    ASSERT_LT(f, 2.0);
  }
  EXPECT_EQ(seen.size(), 5u);

  // Two generators with the same seed produce the same sequence of bits.
  RandomGenerator a(42), b(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.nextBits(), b.nextBits());
}

// Colours pack red in the low byte, then green, then blue, with alpha in the high byte, so
// rgb(255, 0, 0) is 0xFF0000FF and rgb sets alpha to 255. Int components clamp to 0..255, so 300,
// -5, 128 give 0xFF8000FF. Float components scale 0..1 to 0..255 and clamp, with 0.5 becoming 0x80
// and NaN becoming 0. darken and lighten change only the colour channels and keep alpha: 0x80 grey
// darkened by 0.5 becomes 0x40, and a factor of 2 darkens to 0.
TEST_F(GlobalNumbers, Colours) {
  struct Row {
    const char* signature;
    std::vector<int32_t> args;
    uint32_t expected;
  } rows[] = {
      {"int:rgb(int,int,int)", {255, 0, 0}, 0xFF0000FF},
      {"int:rgb(int,int,int)", {300, -5, 128}, 0xFF8000FF},
      {"int:rgba(int,int,int,int)", {0, 0, 0, 128}, 0x80000000},
      {"int:rgba(int,int,int,int)", {1, 2, 3, 999}, 0xFF030201},
      {"int:rgb(float,float,float)", {floatSlot(0.5f), floatSlot(0), floatSlot(0)}, 0xFF000080},
      {"int:rgb(float,float,float)", {floatSlot(2), floatSlot(-1), floatSlot(NAN)}, 0xFF0000FF},
      {"int:rgba(float,float,float,float)", {floatSlot(0), floatSlot(1), floatSlot(0), floatSlot(0.5f)},
       0x8000FF00},
      {"int:darken(int,float)", {static_cast<int32_t>(0xFF808080), floatSlot(0.5f)}, 0xFF404040},
      {"int:lighten(int,float)", {static_cast<int32_t>(0xFF808080), floatSlot(1.0f)}, 0xFFFFFFFF},
      {"int:darken(int,float)", {static_cast<int32_t>(0x80FF0010), floatSlot(2.0f)}, 0x80000000},
      {"int:lighten(int,float)", {static_cast<int32_t>(0x12030201), floatSlot(-0.5f)}, 0x12020100},
  };
  // Arguments are passed by count; every row has two, three or four.
  for (const Row& r : rows) {
    int32_t got = 0;
    if (r.args.size() == 2) got = global(r.signature, {r.args[0], r.args[1]});
    if (r.args.size() == 3) got = global(r.signature, {r.args[0], r.args[1], r.args[2]});
    if (r.args.size() == 4) got = global(r.signature, {r.args[0], r.args[1], r.args[2], r.args[3]});
    EXPECT_EQ(colour(got), r.expected) << r.signature << std::hex << " got " << colour(got);
  }
  // Only the alpha byte of a random colour is fixed, at 255.
  EXPECT_EQ(colour(global("int:getrandomcolor()")) >> 24, 255u);
}

// PlasmaCycle starts at opaque black and takes its first colour on the first advance. Phase 1
// raises red step by step for about 800 frames, until red is full and shows together with green.
// The cycle then runs through its remaining phases until phase 1 comes round again with green
// alone.
TEST(PlasmaCycle, BlackBeforeTheFirstFrameThenSixLegs) {
  PlasmaCycle p;
  EXPECT_EQ(p.colour(), 0xFF000000u);
  p.advance();
  EXPECT_EQ(p.colour(), 0xFF00FF00u);  // phase 0 sets green
  int frames = 0;
  while (p.phase == 1) {
    p.advance();
    ++frames;
  }
  EXPECT_NEAR(frames, 800, 2);
  EXPECT_EQ(p.colour(), 0xFF00FFFFu);  // red reached 1
  // The guard ends the loop after 10000 advances, so a cycle that never returns to phase 1 fails
  // the next check instead of hanging.
  for (int guard = 0; guard < 10000 && p.phase != 1; ++guard) p.advance();
  EXPECT_EQ(p.phase, 1);
  EXPECT_EQ(p.colour(), 0xFF00FF00u);  // green again once blue has fallen to 0
}

// Pointer numbers 1 to 13 are accepted. 0 and 14 raise illegal quantity and leave 13 in place, and
// resetMousePointerNumber sets the number back to 1.
TEST_F(GlobalNumbers, MousePointerNumber) {
  global(":setmousepointer(int)", {13});
  EXPECT_EQ(global("int:getmousepointer()"), 13);
  for (int32_t bad : {0, 14}) {
    global(":setmousepointer(int)", {bad});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity);
  }
  EXPECT_EQ(global("int:getmousepointer()"), 13);
  resetMousePointerNumber();
  EXPECT_EQ(global("int:getmousepointer()"), 1);
}

// dateText is month-day-year with zero padding, timeText uses the 24-hour clock, and weekday 4
// names Thursday. secondsSinceMidnight counts the milliseconds too: 21·3600 + 5·60 + 9 + 0.25 =
// 75909.25.
TEST(TimeTexts, FromALocalTime) {
  platform::LocalTime t;
  t.year = 2024, t.month = 7, t.day = 4, t.weekday = 4, t.hour = 21, t.minute = 5, t.second = 9;
  t.millisecond = 250;
  EXPECT_EQ(dateText(t), "07-04-2024");
  EXPECT_EQ(timeText(t), "21:05:09");
  EXPECT_EQ(dayText(t), "04");
  EXPECT_EQ(weekdayText(t), "Thursday");
  EXPECT_EQ(monthText(t), "July");
  EXPECT_EQ(yearText(t), "2024");
  EXPECT_EQ(secondsSinceMidnight(t), 75909.25);
}

// ManualCounter replaces the platform clock until setCounter(nullptr) is called. The counter is
// set to 10000 times 0x80000005, which the checks that follow read as a millisecond clock of
// 0x80000005.
TEST_F(GlobalNumbers, ClocksAndTimer) {
  platform::ManualCounter counter;
  platform::setCounter(&counter);
  counter.set(uint64_t{0x80000005} * 10000);  // bit 31 of the millisecond clock set
  // getatomicclock drops bit 31 and returns 5. getelapsedtime returns the distance in either
  // direction: from 2 it is 5 - 2 = 3, and from 9 it is 9 - 5 = 4.
  EXPECT_EQ(global("int:getatomicclock()"), 5);
  EXPECT_EQ(global("int:getelapsedtime(int)", {2}), 3);
  EXPECT_EQ(global("int:getelapsedtime(int)", {9}), 4);  // larger minus smaller
  // Once the counter is removed, timer reads the real clock, giving a count of seconds within one
  // day, between 0 and 86400.
  platform::setCounter(nullptr);

  const double seconds = floatResult("float:timer()", {});
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
  const std::string date = takeText(global("string:getdate()"));
  // getdate has the same ten-character month-day-year form as dateText, with a dash at index 2.
  EXPECT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
}

// 5000 repeated bytes compress to less than their 5004-byte size. decompress needs the expected
// size as its second argument. It returns an empty text, without setting an error code, when that
// size is too small or negative, when the input is not zlib data, and when the stream is
// truncated.
TEST_F(GlobalNumbers, CompressionRoundTripAndHostileInput) {
  const std::string data = std::string(5000, 'x') + "tail";
  const std::string packed = takeText(global("string:compress(string)", {text(data)}));
  ASSERT_FALSE(packed.empty());
  EXPECT_LT(packed.size(), data.size());
  const int32_t packedHandle = text(packed);
  EXPECT_EQ(takeText(global("string:decompress(string,int)", {packedHandle, 5004})), data);
  // The buffer is 1.01 × expected + 12 bytes: 4940 gives 4.9 KB + 12, too small for 5004.
  EXPECT_EQ(takeText(global("string:decompress(string,int)", {packedHandle, 4940})), "");
  EXPECT_EQ(takeText(global("string:decompress(string,int)", {packedHandle, -100})), "");
  EXPECT_EQ(takeText(global("string:decompress(string,int)", {text("not zlib"), 100})), "");
  EXPECT_EQ(takeText(global("string:decompress(string,int)", {text(packed.substr(0, 20)), 9000})), "");
  EXPECT_EQ(rt.error.code, 0);

  // Incompressible data still fits the compressor's buffer.
  std::string noise;
  // Three random bytes give data that does not compress any smaller. compressBlock still returns a
  // result, and decompressBlock restores the three bytes.
  RandomGenerator g(7);
  for (int i = 0; i < 3; ++i) noise.push_back(static_cast<char>(g.nextBits()));
  const std::optional<std::string> small = compressBlock(noise);
  ASSERT_TRUE(small);
  EXPECT_EQ(decompressBlock(*small, 3), noise);
  EXPECT_EQ(takeText(global("string:compress(string)", {0})).empty(), false);  // empty input packs too

  // A bomb: 16 MB of zeros packed small stops at the limit instead of filling memory.
  const std::optional<std::string> bomb = compressBlock(std::string(16u << 20, '\0'));
  ASSERT_TRUE(bomb);
  // decompressBlock's second argument is an upper bound on its output: 1 MiB and one byte short of
  // 16 MiB both fail, while exactly 16 MiB returns all of it.
  EXPECT_FALSE(decompressBlock(*bomb, 1u << 20));
  EXPECT_FALSE(decompressBlock(*bomb, (16u << 20) - 1));
  EXPECT_EQ(decompressBlock(*bomb, 16u << 20)->size(), 16u << 20);
}

TEST(FormatPicture, Masks) {
  struct Row {
    double value;
    const char* mask;
    const char* expected;
  } rows[] = {
      {3.14159, "0.00", "3.14"},
      {-3.14159, "0.00", "-3.14"},
      {0.005f, "0.00", "0.01"},
      {7, "000", "007"},
      {1234567, "#,##0.00", "1,234,567.00"},
      {1234.5, "#,##0", "1,235"},
      {0, "#,##0", "0"},
      {0.5, "#.##", ".5"},
      {2, "#.##", "2"},
      {12345, "0.0E+00", "1.2E+04"},
      {0.00012, "0.00e-0", "1.20e-4"},
      {99999, "0.0E+0", "1.0E+5"},
      {0.25, "0%", "25%"},
      {-5, "0.00;(0.00);\"zero\"", "(5.00)"},
      {0, "0.00;(0.00);\"zero\"", "zero"},
      {5, "0.00;(0.00);\"zero\"", "5.00"},
      {-5, "0;;zero", "-5"},
      {-0.001, "0.0", "0.0"},  // rounds to zero: no sign
      {42, "\"Total: \"0\\;", "Total: 42;"},
      {5551234, "###-####", "555-1234"},
      {12, "Item #", "Item 12"},
      {0.256, "0.0%", "25.6%"},
      {12345, "0.00E+00", "1.23E+04"},
      {2.5, "0", "3"},
      {7, "###", "7"},
      {0, "#", ""},
      {12345, "00", "12345"},
      {INFINITY, "0.00", "Inf"},
      {1e7, "", "1E+7"},
      {0.5, "", ".5"},
  };
  // Each value passes through a float, so the formatter sees 0.005f and every other value at float
  // precision.
  for (const Row& r : rows)
    EXPECT_EQ(formatPicture(static_cast<float>(r.value), r.mask), r.expected) << r.value << " " << r.mask;
}

}  // namespace
