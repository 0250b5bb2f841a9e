// rng, databank and bitarray: the generator's sequence from its definition, the data bank's ranges,
// and the bit searches against Python's integers.
#include <random>
#include <set>
#include <sstream>

#include "containers_fixture.h"
#include "platform/clock.h"
#include "python_model.h"

namespace vespra::test {
namespace {

class UtilityTest : public ContainerFixture {
 protected:
  // The handle returned by the constructor is used, not h. The tests expect 0 from it when
  // construction fails.
  ObjectHandle made(const std::string& cls, int32_t arg) {
    const ObjectHandle h = rt.objects->create(rt.classes->findByName(cls));
    const int32_t r = call(cls, ":constructor(int)", h, {arg});
    return static_cast<ObjectHandle>(r);
  }
};

// ticks() at a frequency of 1000000 reports ms milliseconds, so the test can set the clock an rng
// sees directly.
struct FixedCounter : platform::Counter {
  uint64_t ticks() override { return ms * 1000; }
  uint64_t frequency() override { return 1000000; }
  uint64_t ms = 0;
};

TEST_F(UtilityTest, TheGeneratorFollowsTheMinimalStandardDefinition) {
  // The expected values follow s = 16807 * s mod 2147483647, with rnd() returning s / 2147483647
  // in fa. From seed 1 the first step gives 16807.
  const ObjectHandle g = made("rng", 1);
  EXPECT_EQ(call("rng", "int:getseed()", g), 1);
  fa = 0;
  call("rng", "float:rnd()", g);
  EXPECT_EQ(fa, 16807 / 2147483647.0);
  EXPECT_EQ(call("rng", "int:getseed()", g), 16807);
  for (int k = 1; k < 10000; ++k) call("rng", "float:rnd()", g);
  EXPECT_EQ(call("rng", "int:getseed()", g), 1043618065) << "the published check value after 10,000 steps";

  // The next 2,000 seeds from 42 against the definition, computed independently.
  call("rng", ":setseed(int)", g, {42});
  std::ostringstream got;
  for (int k = 0; k < 2000; ++k) {
    call("rng", "float:rnd()", g);
    got << call("rng", "int:getseed()", g) << ' ';
  }
  // Python's integers compute the same recurrence without overflow; the added '\n' matches the
  // newline that print appends.
  EXPECT_EQ(got.str() + '\n', runPython("s = 42\nout = []\nfor _ in range(2000):\n"
                                        "    s = 16807 * s % 2147483647\n    out.append(str(s) + ' ')\n"
                                        "print(''.join(out))\n",
                                        ""));

  struct Seed {
    int32_t given, seed;
  };
  // The test expects 2147483646 and 2147483647 to become 1 and 2, while 2147483645 is kept as
  // given.
  for (const Seed& c : std::vector<Seed>{{2147483646, 1}, {2147483647, 2}, {2147483645, 2147483645}}) {
    call("rng", ":setseed(int)", g, {c.given});
    EXPECT_EQ(call("rng", "int:getseed()", g), c.seed) << c.given;
  }
  FixedCounter clock;
  platform::setCounter(&clock);
  clock.ms = 123456;
  call("rng", ":setseed(int)", g, {0});
  EXPECT_EQ(call("rng", "int:getseed()", g), 123456) << "0 takes the tick count";
  clock.ms = 0;
  call("rng", ":setseed(int)", g, {-5});
  EXPECT_EQ(call("rng", "int:getseed()", g), 1) << "a zero tick count would stick at 0";
  // Clearing the counter keeps later code from using this stack object after it is gone.
  platform::setCounter(nullptr);
}

TEST_F(UtilityTest, RangesSwapTheirBoundsAndCoverThem) {
  const ObjectHandle g = made("rng", 99);
  std::set<int32_t> seen;
  for (int k = 0; k < 500; ++k) {
    // Bounds given as (5, 1) are swapped, and both ends are included; 500 draws must produce all
    // five values.
    const int32_t v = call("rng", "int:range(int,int)", g, {5, 1});
    ASSERT_TRUE(v >= 1 && v <= 5) << v;
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  // The span from INT32_MIN to INT32_MAX is 2^32 values, which does not fit in 32 bits.
  const int32_t wide = call("rng", "int:range(int,int)", g, {INT32_MIN, INT32_MAX});
  (void)wide;  // any int is right; the 64-bit span must not overflow
  for (int k = 0; k < 200; ++k) {
    call("rng", "float:range(float,float)", g, {floatSlot(3.0f), floatSlot(-1.0f)});
    // Swapped float bounds give values in [-1, 3), including the lower bound and excluding the
    // upper.
    ASSERT_TRUE(fa >= -1.0 && fa < 3.0) << fa;
  }
}

TEST_F(UtilityTest, DataBankRanges) {
  EXPECT_EQ(made("databank", 0), 0u);
  EXPECT_EQ(rt.error.code, kErrIllegalQuantity);
  const ObjectHandle d = made("databank", 4);
  ASSERT_NE(d, 0u);
  // -2 is stored little-endian, so byte 0 holds 0xFE = 254, and peekint reads all four bytes back
  // as -2.
  call("databank", ":pokeint(int,int)", d, {0, -2});
  EXPECT_EQ(call("databank", "int:peek(int)", d, {0}), 254) << "little-endian";
  EXPECT_EQ(call("databank", "int:peekint(int)", d, {0}), -2);
  // An int at offset 1 would need bytes 1..4 of a 4-byte bank, so the call fails with a bad
  // subscript.
  call("databank", ":pokeint(int,int)", d, {1, 7});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  // Only the low byte is stored: 300 & 255 = 44.
  call("databank", ":poke(int,int)", d, {0, 300});
  EXPECT_EQ(call("databank", "int:peek(int)", d, {0}), 44);
  for (int32_t bad : {-1, 4, INT32_MAX}) {
    call("databank", "int:peek(int)", d, {bad});
    EXPECT_EQ(rt.error.code, kErrBadSubscript) << bad;
  }
  for (int32_t bad : {-1, 1, INT32_MAX - 2}) {
    // INT32_MAX - 2 checks that adding the four-byte length to the offset is rejected as a bad
    // subscript.
    call("databank", "float:peekfloat(int)", d, {bad});
    EXPECT_EQ(rt.error.code, kErrBadSubscript) << bad;
  }
  call("databank", ":pokefloat(int,float)", d, {0, floatSlot(-1.5f)});
  call("databank", "float:peekfloat(int)", d, {0});
  EXPECT_EQ(fa, -1.5);
  call("databank", ":clear()", d);
  call("databank", ":poke(int,int)", d, {2, 'z'});
  // After :clear() every byte is 0, and the cast string keeps all four bytes, embedded NULs
  // included.
  EXPECT_EQ(takeText(call("databank", "string:cast()", d)), std::string("\0\0z\0", 4));
}

TEST_F(UtilityTest, BitArrayEdges) {
  EXPECT_EQ(made("bitarray", -1), 0u);
  EXPECT_EQ(rt.error.code, kErrIllegalQuantity);
  const ObjectHandle b = made("bitarray", 10);
  auto q = [&](const char* sig, std::initializer_list<int32_t> args = {}) { return call("bitarray", sig, b, args); };
  EXPECT_EQ(q("int:firsttrue()"), -1);
  EXPECT_EQ(q("int:firstfalse()"), 0);
  q(":setall()");
  EXPECT_EQ(q("int:firsttrue()"), 0);
  EXPECT_EQ(q("int:lasttrue()"), 9);
  EXPECT_EQ(q("int:firstfalse()"), -1);
  EXPECT_EQ(q("int:nextfalse(int)", {8}), -1);
  // Next searches start at i + 1 and previous searches end at i - 1, so a query of 10 on a 10-bit
  // array still finds bit 9.
  EXPECT_EQ(q("int:nexttrue(int)", {9}), -1) << "i + 1 is outside";
  EXPECT_EQ(q("int:prevtrue(int)", {10}), 9);
  EXPECT_EQ(q("int:prevtrue(int)", {0}), -1);
  q("int:cast()");
  EXPECT_EQ(rt.error.code, kErrDenied) << "two bytes";
  q(":setbit(int)", {10});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  q(":toggleall()");
  EXPECT_EQ(q("int:lasttrue()"), -1) << "the spare bits of the last byte stay 0";

  const ObjectHandle other = made("bitarray", 11);
  // Arrays of 10 and 11 bits cannot be combined, and handle 0 is refused too.
  q(":andarray(bitarray)", {static_cast<int32_t>(other)});
  EXPECT_EQ(rt.error.code, kErrDenied);
  q(":orarray(bitarray)", {0});
  EXPECT_EQ(rt.error.code, kErrDenied);

  const ObjectHandle wide = made("bitarray", 33);
  call("bitarray", ":setbit(int)", wide, {0});
  // A nonzero value sets the bit. The cast returns bits 0..31, so bit 32 is set but does not
  // appear in 0x80000001.
  call("bitarray", ":calcbit(int,int)", wide, {31, 5});
  call("bitarray", ":setbit(int)", wide, {32});
  EXPECT_EQ(call("bitarray", "int:cast()", wide), static_cast<int32_t>(0x80000001u));
  const ObjectHandle none = made("bitarray", 0);
  EXPECT_EQ(call("bitarray", "int:firstfalse()", none), -1);
  EXPECT_EQ(call("bitarray", "int:lasttrue()", none), -1);
}

// The searches of random arrays against the same bits as a Python int.
constexpr const char* kBitModel = R"(
import sys
out = []
for line in sys.stdin:
    n, hexbits, *queries = line.split()
    n = int(n); x = int(hexbits, 16); full = (1 << n) - 1
    bit = lambda i: (x >> i) & 1
    def first(v, lo, hi):  # lowest i in lo..hi with bit v
        for i in range(max(lo, 0), min(hi, n - 1) + 1):
            if bit(i) == v: return i
        return -1
    def last(v, lo, hi):
        for i in range(min(hi, n - 1), max(lo, 0) - 1, -1):
            if bit(i) == v: return i
        return -1
    res = [first(1, 0, n), first(0, 0, n), last(1, 0, n), last(0, 0, n), bin(x).count('1')]
    for q in map(int, queries):
        nt = first(1, q + 1, n) if 0 <= q + 1 < n else -1
        nf = first(0, q + 1, n) if 0 <= q + 1 < n else -1
        pt = last(1, 0, q - 1) if 0 <= q - 1 < n else -1
        pf = last(0, 0, q - 1) if 0 <= q - 1 < n else -1
        res += [nt, nf, pt, pf]
    out.append(' '.join(map(str, res)))
print('\n'.join(out))
)";

// mt19937 seeded with 5 makes all 60 rounds repeatable; n ranges over 0..299, including 0.
TEST_F(UtilityTest, BitSearchesAgreeWithPythonIntegers) {
  std::mt19937 gen(5);
  std::ostringstream input, got;
  for (int round = 0; round < 60; ++round) {
    const int32_t n = static_cast<int32_t>(gen() % 300);
    const ObjectHandle b = made("bitarray", n), o = made("bitarray", n);
    auto q = [&](const char* sig, std::initializer_list<int32_t> args = {}) { return call("bitarray", sig, b, args); };
    // Sparse, dense and long runs, so the byte skipping is exercised in both directions.
    const uint32_t density = gen() % 4;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t r = gen() % 100;
      // Density 0, 1 and 2 set bits with probability 2%, 50% and 98%; density 3 writes alternating
      // runs of 37.
      const bool on = density == 0 ? r < 2 : density == 1 ? r < 50 : density == 2 ? r < 98 : (i / 37) % 2;
      call("bitarray", ":calcbit(int,int)", b, {i, on ? 1 : 0});
      if (gen() % 2) call("bitarray", ":setbit(int)", o, {i});
    }
    const char* ops[] = {":andarray(bitarray)", ":orarray(bitarray)", ":xorarray(bitarray)", nullptr, ":toggleall()"};
    // One of five choices, where nullptr means no operation; :toggleall() gets o as an argument
    // too.
    if (const char* op = ops[gen() % 5]) q(op, {static_cast<int32_t>(o)});
    // Skipped when n is 0 so that gen() % n never divides by zero.
    for (int k = 0; k < 5 && n; ++k) q(":togglebit(int)", {static_cast<int32_t>(gen() % n)});
    ASSERT_EQ(rt.error.code, 0);

    // Built from getbit, most significant nibble first, with bits at or past n read as 0. The
    // leading "0" gives n = 0 a parsable "0".
    std::string hex = "0";
    for (int32_t nib = (n + 3) / 4 - 1; nib >= 0; --nib) {
      int v = 0;
      for (int32_t k = 3; k >= 0; --k) {
        const int32_t i = nib * 4 + k;
        v = v * 2 + (i < n && call("bitarray", "boolean:getbit(int)", b, {i}) ? 1 : 0);
      }
      hex += "0123456789abcdef"[v];
    }
    input << n << ' ' << hex;
    int32_t set = 0;
    // The popcount taken through getbit is compared with bin(x).count('1').
    for (int32_t i = 0; i < n; ++i) set += call("bitarray", "boolean:getbit(int)", b, {i});
    got << q("int:firsttrue()") << ' ' << q("int:firstfalse()") << ' ' << q("int:lasttrue()") << ' '
        << q("int:lastfalse()") << ' ' << set;
    // Queries from -2 to n + 1 cover start points outside the array on both sides, which the model
    // maps to -1.
    for (int32_t i = -2; i <= n + 1; ++i) {
      input << ' ' << i;
      got << ' ' << q("int:nexttrue(int)", {i}) << ' ' << q("int:nextfalse(int)", {i}) << ' '
          << q("int:prevtrue(int)", {i}) << ' ' << q("int:prevfalse(int)", {i});
    }
    input << '\n';
    got << '\n';
  }
  EXPECT_EQ(got.str(), runPython(kBitModel, input.str()));
}

}  // namespace
}  // namespace vespra::test
