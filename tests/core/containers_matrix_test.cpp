// matrix against numpy (product, transpose, inverse), its shapes and size checks, element ownership.
#include <cmath>
#include <random>
#include <sstream>

#include "containers_fixture.h"
#include "python_model.h"

namespace vespra::test {
namespace {

// Each input line: an operation, the shapes, then each matrix's values with the first subscript
// varying fastest (numpy order 'F'). Prints the result the same way, or "singular".
constexpr const char* kNumpyModel = R"(
import sys
import numpy as np
def take(vals, r, c):
    m = np.array(vals[:r * c], dtype=np.float32).reshape((r, c), order='F').astype(np.float64)
    return m, vals[r * c:]
for line in sys.stdin:
    op, *rest = line.split()
    if op == 'mul':
        m, n, p = map(int, rest[:3]); vals = [float(x) for x in rest[3:]]
        a, vals = take(vals, m, n); b, vals = take(vals, n, p)
        r = a @ b
    elif op == 'tr':
        m, n = map(int, rest[:2]); a, _ = take([float(x) for x in rest[2:]], m, n)
        r = a.T
    elif op == 'inv':
        n = int(rest[0]); a, _ = take([float(x) for x in rest[1:]], n, n)
        r = np.linalg.inv(a)
    print(' '.join(repr(float(x)) for x in r.flatten(order='F')))
)";

// MatrixTest builds matrices through the script-facing methods, reads and writes elements through
// the matrix accessor binding, and formats values for the numpy model and parses its answers.
class MatrixTest : public ContainerFixture {
 protected:
  // A float matrix a x b (the script's dim arguments are a - 1, b - 1) filled from values, first
  // subscript fastest.
  ObjectHandle floats(int32_t a, int32_t b, const std::vector<float>& values = {}) {
    const ObjectHandle m = make("matrix", kTypeFloat);
    // :dim takes the last valid subscript of each dimension, so an a x b matrix is dimensioned
    // with (a - 1, b - 1); DimensionsSubscriptsAndSizeChecks shows :dim(2,3) giving width 3 and
    // height 4.
    on(m, ":dim(int,int)", {a - 1, b - 1});
    // Index k goes to (k % a, k / a), first subscript fastest: with a = 2 the list {1, 3, 2, 4}
    // puts 1 at (0,0), 3 at (1,0), 2 at (0,1) and 4 at (1,1). With no values the matrix stays as
    // :dim made it.
    for (size_t k = 0; k < values.size(); ++k)
      rt.arena.storeF32(at(m, static_cast<int32_t>(k % a), static_cast<int32_t>(k / a)), values[k]);
    return m;
  }
  // at answers the arena address of element (i, j) as a script subscript would reach it; on a bad
  // subscript or an undimensioned matrix it answers 0 and sets rt.error.
  VmAddr at(ObjectHandle m, int32_t i, int32_t j) {
    const AccessorBinding* b = AccessorBindings::find("matrix");
    // Clearing first means a caller's check of rt.error.code sees only this access's outcome.
    rt.error.clear();
    // The subscripts go into the fixture's scratch stack: i at stack + 8 and j at stack + 4, and
    // the count 2 tells the accessor how many to read.
    rt.arena.storeI32(stack + 8, i);  // the first subscript on top
    rt.arena.storeI32(stack + 4, j);
    return b->accessor(rt, m, stack, 2);
  }
  // values reads elements back first subscript fastest, the order the model prints with order 'F',
  // so the two lists compare position by position; getwidth is the first subscript's extent and
  // getheight the second's.
  std::vector<float> values(ObjectHandle m) {
    std::vector<float> out;
    const int32_t w = on(m, "int:getwidth()"), h = on(m, "int:getheight()");
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) out.push_back(rt.arena.loadF32(at(m, i, j)));
    return out;
  }
  // random draws n floats uniform in [-10, 10) from the caller's generator, so a fixed seed gives
  // the same matrices on every run.
  static std::vector<float> random(std::mt19937& gen, size_t n) {
    std::uniform_real_distribution<float> d(-10, 10);
    std::vector<float> v(n);
    for (float& x : v) x = d(gen);
    return v;
  }
  static void write(std::ostream& o, const std::vector<float>& v) {
    // Nine significant digits round-trip any float, so the model's float32 conversion recovers
    // exactly the values the matrix holds.
    o.precision(9);
    for (float x : v) o << ' ' << x;
  }
  // parse reads numbers from one output line until the first token that is not a number.
  static std::vector<double> parse(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
  }
  // The bound is absolute below magnitude 1 and relative above it: with tolerance 1e-5 and want
  // 200, got may differ by up to 1e-5 * 201, about 0.002.
  static void expectNear(const std::vector<float>& got, const std::vector<double>& want, double tolerance) {
    // A length mismatch ends the comparison before indexing past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], want[k], tolerance * (1 + std::fabs(want[k]))) << "element " << k;
  }
};

// All matrices and results are built first and their inputs batched into one Python run; the
// model's lines come back three per shape, in the order product, transpose, inverse.
TEST_F(MatrixTest, ProductTransposeAndInverseAgreeWithNumpy) {
  std::mt19937 gen(11);
  struct Case {
    int32_t m, n, p;
  };
  // Each case is m x n times n x p, from 1 x 1 through non-square pairs, a 7 x 1 by 1 x 4 outer
  // product and 17 x 9 by 9 x 12; the inverse uses an m x m matrix.
  const std::vector<Case> shapes{{1, 1, 1}, {2, 2, 2}, {3, 5, 2}, {7, 1, 4}, {6, 6, 6}, {17, 9, 12}};
  std::ostringstream input;
  std::vector<ObjectHandle> products, transposes, inverses;
  for (const Case& c : shapes) {
    const std::vector<float> av = random(gen, c.m * c.n), bv = random(gen, c.n * c.p);
    const ObjectHandle a = floats(c.m, c.n, av), b = floats(c.n, c.p, bv);
    // The receiver is dimensioned to the product shape m x p beforehand;
    // ShapesThatDoNotFitAreRefused shows a wrongly shaped receiver is refused.
    const ObjectHandle r = floats(c.m, c.p);
    on(r, ":multiply(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(b)});
    EXPECT_EQ(rt.error.code, 0);
    products.push_back(r);
    // "mul m n p" is followed by a's values and then b's, the order in which the model's take()
    // consumes them.
    input << "mul " << c.m << ' ' << c.n << ' ' << c.p;
    write(input, av);
    write(input, bv);
    input << '\n';

    // The transpose's receiver has the swapped shape n x m.
    const ObjectHandle t = floats(c.n, c.m);
    on(t, ":transpose(matrix)", {static_cast<int32_t>(a)});
    EXPECT_EQ(rt.error.code, 0);
    transposes.push_back(t);
    input << "tr " << c.m << ' ' << c.n;
    write(input, av);
    input << '\n';

    // Diagonally dominant, so well conditioned whatever the draw.
    std::vector<float> sq = random(gen, c.m * c.m);
    // Offset i * m + i is element (i, i). Off-diagonal entries stay below 10 in magnitude, so for
    // m = 6 each diagonal is at least 110 while its row's off-diagonal sum is under 50.
    for (int32_t i = 0; i < c.m; ++i) sq[i * c.m + i] += 20.0f * static_cast<float>(c.m);
    const ObjectHandle s = floats(c.m, c.m, sq), inv = floats(c.m, c.m);
    on(inv, ":invert(matrix)", {static_cast<int32_t>(s)});
    EXPECT_EQ(rt.error.code, 0);
    inverses.push_back(inv);
    input << "inv " << c.m;
    write(input, sq);
    input << '\n';
  }
  std::istringstream lines(runPython(kNumpyModel, input.str()));
  for (size_t k = 0; k < shapes.size(); ++k) {
    std::string line;
    std::getline(lines, line);
    expectNear(values(products[k]), parse(line), 1e-5);
    std::getline(lines, line);
    // Tolerance 0 makes this exact: transposing only moves values, and the model's float32 round
    // trip gives doubles equal to the stored floats.
    expectNear(values(transposes[k]), parse(line), 0);
    std::getline(lines, line);
    expectNear(values(inverses[k]), parse(line), 1e-5);
  }
}

// {7, 15, 10, 22} is [[1,2],[3,4]] squared, read first subscript fastest; it comes out only if the
// result does not overwrite the operands while they are still being read.
TEST_F(MatrixTest, TheReceiverMayBeAnOperand) {
  const ObjectHandle a = floats(2, 2, {1, 3, 2, 4});  // [[1, 2], [3, 4]]
  on(a, ":multiply(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(a)});
  EXPECT_EQ(values(a), (std::vector<float>{7, 15, 10, 22}));
  on(a, ":transpose(matrix)", {static_cast<int32_t>(a)});
  // Transposing in place swaps the off-diagonal 15 and 10.
  EXPECT_EQ(values(a), (std::vector<float>{7, 10, 15, 22}));
}

TEST_F(MatrixTest, ShapesThatDoNotFitAreRefused) {
  const ObjectHandle a = floats(2, 3), b = floats(2, 3), r = floats(2, 3);
  on(r, ":multiply(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(b)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "2 x 3 times 2 x 3: the inner dimensions differ";
  const ObjectHandle c = floats(3, 2), wrong = floats(3, 3);
  on(wrong, ":multiply(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(c)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "the product is 2 x 2";

  // dim(1,2) gives a 2 x 3 int matrix, the same shape as a, so only the element type differs.
  const ObjectHandle i = make("matrix", kTypeInt);
  on(i, ":dim(int,int)", {1, 2});
  on(r, ":add(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(i)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "an int and a float matrix";
  on(r, ":add(matrix,matrix)", {static_cast<int32_t>(a), 0});
  EXPECT_EQ(rt.error.code, kErrDenied);
  const ObjectHandle undimensioned = make("matrix", kTypeFloat);
  // An operand that was never dimensioned gets kErrNotDimensioned rather than kErrDenied.
  on(r, ":add(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(undimensioned)});
  EXPECT_EQ(rt.error.code, kErrNotDimensioned);
  on(r, ":transpose(matrix)", {static_cast<int32_t>(a)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "a 2 x 3 receiver for a transposed 2 x 3";
  on(r, ":invert(matrix)", {static_cast<int32_t>(a)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "not square";

  const std::vector<float> before{1, 2, 3, 4};
  // {1, 2, 2, 4} is [[1,2],[2,4]]: the second row is twice the first, so the determinant is 0.
  const ObjectHandle singular = floats(2, 2, {1, 2, 2, 4}), out = floats(2, 2, before);
  on(out, ":invert(matrix)", {static_cast<int32_t>(singular)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "singular";
  EXPECT_EQ(values(out), before) << "a failed inversion leaves the receiver alone";
}

TEST_F(MatrixTest, IntArithmeticIdentityAndScalarProduct) {
  const ObjectHandle a = make("matrix", kTypeInt), b = make("matrix", kTypeInt), r = make("matrix", kTypeInt);
  // dim(1,1) makes each of them a 2 x 2 int matrix.
  for (ObjectHandle m : {a, b, r}) on(m, ":dim(int,int)", {1, 1});
  rt.arena.storeI32(at(a, 0, 0), INT32_MAX);
  rt.arena.storeI32(at(b, 0, 0), 1);
  rt.arena.storeI32(at(a, 1, 1), 5);
  on(r, ":add(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(b)});
  EXPECT_EQ(rt.arena.loadI32(at(r, 0, 0)), INT32_MIN) << "32-bit wrap-around";
  on(r, ":subtract(matrix,matrix)", {static_cast<int32_t>(b), static_cast<int32_t>(a)});
  // b's (1,1) was never set and reads 0 here, so 0 - 5 gives -5.
  EXPECT_EQ(rt.arena.loadI32(at(r, 1, 1)), -5);
  on(r, ":identity()");
  // For an identity, two diagonal entries and one off-diagonal entry sum to 1 + 1 + 0 = 2.
  EXPECT_EQ(rt.arena.loadI32(at(r, 0, 0)) + rt.arena.loadI32(at(r, 1, 1)) + rt.arena.loadI32(at(r, 1, 0)), 2);
  on(r, ":multiply(matrix,matrix)", {static_cast<int32_t>(a), static_cast<int32_t>(b)});
  EXPECT_EQ(rt.error.code, kErrDenied) << "multiply takes float matrices only";

  const ObjectHandle f = floats(2, 1, {1.5f, -2}), g = floats(2, 1);
  // g is the receiver, f the operand and 2.0 the scalar in a float slot; each element is doubled,
  // so 1.5 becomes 3 and -2 becomes -4.
  call("matrix", ":scalarmultiply(matrix,class)", g, {static_cast<int32_t>(f), floatSlot(2.0f)});
  EXPECT_EQ(values(g), (std::vector<float>{3, -4}));
  on(g, ":identity()");
  EXPECT_EQ(rt.error.code, kErrDenied) << "not square";
  const ObjectHandle s = floats(2, 2);
  on(s, ":identity()");
  EXPECT_EQ(values(s), (std::vector<float>{1, 0, 0, 1}));
}

TEST_F(MatrixTest, DimensionsSubscriptsAndSizeChecks) {
  const ObjectHandle m = make("matrix", kTypeInt);
  // Before any :dim the accessor answers address 0 with kErrNotDimensioned.
  EXPECT_EQ(at(m, 0, 0), 0u);
  EXPECT_EQ(rt.error.code, kErrNotDimensioned);
  on(m, ":clear()");
  EXPECT_EQ(rt.error.code, kErrNotDimensioned);
  struct Bad {
    int32_t a, b, code;
  };
  for (const Bad& c : std::vector<Bad>{{-2, 0, kErrIllegalQuantity},
                                       {-3, -3, kErrIllegalQuantity},  // (-2) x (-2) is positive
                                       {65535, 65535, kErrOutOfMemory},  // 2^32 wraps to 0 in 32 bits
                                       {INT32_MAX, INT32_MAX, kErrOutOfMemory},
                                       {0x1FFFFFFF, 0, kErrOutOfMemory}}) {
    // Each refused :dim leaves the matrix without elements, so getwidth still answers 0.
    on(m, ":dim(int,int)", {c.a, c.b});
    EXPECT_EQ(rt.error.code, c.code) << c.a << " x " << c.b;
    EXPECT_EQ(on(m, "int:getwidth()"), 0);
  }
  // (-1, 5) asks for 0 x 6: no error, but with no elements the matrix still counts as not
  // dimensioned.
  on(m, ":dim(int,int)", {-1, 5});
  EXPECT_EQ(rt.error.code, 0);
  EXPECT_EQ(on(m, "int:getwidth()"), 0) << "no elements: still not dimensioned";
  on(m, ":dim(int,int)", {2, 3});
  EXPECT_EQ(on(m, "int:getwidth()"), 3);
  EXPECT_EQ(on(m, "int:getheight()"), 4);
  // A second :dim on a dimensioned matrix is refused; changing its shape takes :redim or
  // :redimpreserve.
  on(m, ":dim(int,int)", {1, 1});
  EXPECT_EQ(rt.error.code, kErrDenied);
  // Subscript 3 is one past width 3.
  EXPECT_EQ(at(m, 3, 0), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  EXPECT_EQ(at(m, 0, -1), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  // (2,3) is slot 3 * 3 + 2 = 11, four bytes each, so it lies 44 bytes past (0,0).
  EXPECT_EQ(at(m, 2, 3) - at(m, 0, 0), 4u * (3 * 3 + 2)) << "slot j * width + i";

  // Each element holds 10 * i + j, so its value names its position: (2,3) holds 23.
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 3; ++i) rt.arena.storeI32(at(m, i, j), 10 * i + j);
  on(m, ":exchange(int,int,int,int)", {0, 0, 2, 3});
  EXPECT_EQ(rt.arena.loadI32(at(m, 0, 0)), 23);
  // Subscript 3 is outside width 3, so the exchange is refused.
  on(m, ":exchange(int,int,int,int)", {0, 0, 3, 0});
  EXPECT_EQ(rt.error.code, kErrDenied);
  on(m, ":exchange(int,int,int,int)", {2, 3, 0, 0});  // back again
  on(m, ":redimpreserve(int,int)", {3, 1});  // 4 x 2: rows 0..2 of columns 0..1 stay, row 3 is new
  EXPECT_EQ(on(m, "int:getwidth()"), 4);
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(rt.arena.loadI32(at(m, i, j)), i < 3 ? 10 * i + j : 0);
  // Redimensioning to the same 4 x 2 shape does not keep the contents.
  on(m, ":redim(int,int)", {3, 1});
  EXPECT_EQ(rt.arena.loadI32(at(m, 1, 1)), 0) << "redim zeroes";
  on(m, ":undim()");
  EXPECT_EQ(on(m, "int:getheight()"), 0);
}

// String elements are counted through rt.strings.liveCount: fill stores one copy per element,
// redimpreserve releases the dropped ones and free releases the rest.
TEST_F(MatrixTest, StringElementsAreReleasedExactlyOnce) {
  const uint32_t before = rt.strings.liveCount();
  const ObjectHandle m = make("matrix", kTypeString);
  on(m, ":dim(int,int)", {2, 2});
  const int32_t s = text("cell");
  on(m, ":fill(class)", {s});
  rt.strings.free(static_cast<StringHandle>(s));
  // dim(2,2) makes a 3 x 3 matrix, so nine copies remain once the original text is freed.
  EXPECT_EQ(rt.strings.liveCount(), before + 9);
  on(m, ":redimpreserve(int,int)", {1, 0});  // 2 x 1 keeps two
  EXPECT_EQ(rt.strings.liveCount(), before + 2);
  EXPECT_EQ(rt.strings.str(rt.arena.loadU32(at(m, 1, 0))), "cell");
  // After this refused identity, free must still bring the live string count back to its starting
  // value.
  on(m, ":identity()");
  EXPECT_EQ(rt.error.code, kErrDenied);
  call("matrix", ":free()", m);
  EXPECT_EQ(rt.strings.liveCount(), before);
}

}  // namespace
}  // namespace vespra::test
