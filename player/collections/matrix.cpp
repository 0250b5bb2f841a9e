// Class matrix: a two-dimensional array with matrix arithmetic. Element (i, j) is slot
// j * first dimension + i; the slots live in the arena, where the subscript accessor hands scripts
// their addresses. Dimensions and counts are native and computed in 64 bits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "collections/array_storage.h"
#include "collections/container_support.h"
#include "collections/sequence_algorithms.h"

namespace vespra {

namespace {

struct MatrixState : ContainerState {
  using ContainerState::ContainerState;
  ~MatrixState() override { rt.arena.free(words.data); }
  ArenaWords words;  // count = first * second; 0 when not dimensioned
  uint32_t first = 0, second = 0;

  uint32_t* slots() { return words.slots(rt.arena); }
  bool dimensioned() const { return words.count != 0; }
  bool square() const { return first >= 1 && first == second; }
  bool numeric() const { return model.typeCode() == kTypeInt || model.isFloat(); }
  bool sameShape(const MatrixState& o) const { return first == o.first && second == o.second; }
  uint32_t index(uint32_t i, uint32_t j) const { return j * first + i; }
};

MatrixState* dimensioned(NativeCall& call) {
  MatrixState* s = idleContainerOf<MatrixState>(call);
  if (s && !s->dimensioned()) {
    call.raise(kErrNotDimensioned);
    return nullptr;
  }
  return s;
}

std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<MatrixState&>(base);
  std::vector<uint32_t> out;
  if (s.model.ownsWords()) out.assign(s.slots(), s.slots() + s.words.count);
  s.words.reserve(s.rt.arena, 0);
  s.words.count = 0;
  s.first = s.second = 0;
  return out;
}

// Re-dimensions to a x b (the script's bounds plus one). A negative dimension is 102, even when the
// product is positive; a product above the maximum is 100; either way nothing changes. keep holds
// every element inside both the old and the new bounds; the others are released once the matrix
// is consistent again.
void resize(NativeCall& call, MatrixState& s, int64_t a, int64_t b, bool keep) {
  if (a < 0 || b < 0) {
    call.raise(kErrIllegalQuantity);
    return;
  }
  if (!checkCount(call, a * b, ArenaWords::kMaxCount)) return;
  if (a * b == 0) a = b = 0;
  if (keep && a == s.first && b == s.second) return;
  const auto na = static_cast<uint32_t>(a), nb = static_cast<uint32_t>(b);
  Arena& arena = call.rt.arena;
  HookScope scope(s, call.self);
  ArenaWords fresh;
  if (na * nb != 0 && !fresh.reserve(arena, na * nb)) {  // a new block first: without one nothing changes
    call.raise(kErrOutOfMemory);
    return;
  }
  fresh.count = na * nb;
  std::vector<uint32_t> dropped;
  const uint32_t* old = s.slots();
  uint32_t* now = fresh.data ? fresh.slots(arena) : nullptr;
  for (uint32_t j = 0; j < s.second; ++j)
    for (uint32_t i = 0; i < s.first; ++i) {
      const uint32_t w = old[s.index(i, j)];
      if (keep && i < na && j < nb)
        now[j * na + i] = w;
      else if (s.model.ownsWords() && w)
        dropped.push_back(w);
    }
  arena.free(s.words.data);
  s.words = fresh;
  s.first = na;
  s.second = nb;
  releaseDetached(s, dropped.data(), dropped.size());
}

int32_t construct(NativeCall& call) {
  attachContainer(call, std::make_unique<MatrixState>(call.rt, call.intArg(1)));
  return 0;
}

int32_t freeMatrix(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t dim(NativeCall& call) {
  MatrixState* s = idleContainerOf<MatrixState>(call);
  if (!s) return 0;
  if (s->dimensioned()) {
    call.raise(kErrDenied);
    return 0;
  }
  resize(call, *s, int64_t{call.intArg(1)} + 1, int64_t{call.intArg(2)} + 1, false);
  return 0;
}

int32_t redim(NativeCall& call) {
  if (MatrixState* s = idleContainerOf<MatrixState>(call))
    resize(call, *s, int64_t{call.intArg(1)} + 1, int64_t{call.intArg(2)} + 1, false);
  return 0;
}

int32_t redimPreserve(NativeCall& call) {
  if (MatrixState* s = idleContainerOf<MatrixState>(call))
    resize(call, *s, int64_t{call.intArg(1)} + 1, int64_t{call.intArg(2)} + 1, true);
  return 0;
}

int32_t undim(NativeCall& call) {
  if (MatrixState* s = idleContainerOf<MatrixState>(call)) resize(call, *s, 0, 0, false);
  return 0;
}

int32_t getWidth(NativeCall& call) {
  if (MatrixState* s = containerOf<MatrixState>(call)) call.returnInt(static_cast<int32_t>(s->first));
  return 0;
}

int32_t getHeight(NativeCall& call) {
  if (MatrixState* s = containerOf<MatrixState>(call)) call.returnInt(static_cast<int32_t>(s->second));
  return 0;
}

int32_t clear(NativeCall& call) {
  if (MatrixState* s = dimensioned(call)) resize(call, *s, s->first, s->second, false);
  return 0;
}

int32_t fill(NativeCall& call) {
  MatrixState* s = dimensioned(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  fillWords(call, *s, s->words.data, s->words.count, elementArg(call, 1));
  return 0;
}

int32_t exchange(NativeCall& call) {
  MatrixState* s = dimensioned(call);
  if (!s) return 0;
  const int64_t i1 = call.intArg(1), j1 = call.intArg(2), i2 = call.intArg(3), j2 = call.intArg(4);
  auto inside = [s](int64_t i, int64_t j) { return i >= 0 && j >= 0 && i < s->first && j < s->second; };
  if (!inside(i1, j1) || !inside(i2, j2)) {
    call.raise(kErrDenied);
    return 0;
  }
  uint32_t* a = s->slots();
  std::swap(a[s->index(static_cast<uint32_t>(i1), static_cast<uint32_t>(j1))],
            a[s->index(static_cast<uint32_t>(i2), static_cast<uint32_t>(j2))]);
  return 0;
}

uint32_t floatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

float asFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

int32_t identity(NativeCall& call) {
  MatrixState* s = dimensioned(call);
  if (!s) return 0;
  if (!s->square() || !s->numeric()) {
    call.raise(kErrDenied);
    return 0;
  }
  const uint32_t one = s->model.isFloat() ? floatBits(1.0f) : 1u;
  uint32_t* a = s->slots();
  std::fill(a, a + s->words.count, 0u);
  for (uint32_t i = 0; i < s->first; ++i) a[s->index(i, i)] = one;
  return 0;
}

// A matrix argument (an object handle) as a matrix, or null.
MatrixState* matrixArg(NativeCall& call, int n) { return call.rt.objects->nativeAs<MatrixState>(call.objectArg(n)); }

// Element-wise sum or difference: all three int or all three float, of one shape.
template <bool Subtract>
int32_t addOrSubtract(NativeCall& call) {
  MatrixState* s = idleContainerOf<MatrixState>(call);
  if (!s) return 0;
  MatrixState* a = matrixArg(call, 1);
  MatrixState* b = matrixArg(call, 2);
  if (!a || !b || !s->numeric() || a->model.typeCode() != s->model.typeCode() ||
      b->model.typeCode() != s->model.typeCode()) {
    call.raise(kErrDenied);
    return 0;
  }
  if (!s->dimensioned() || !a->dimensioned() || !b->dimensioned()) {
    call.raise(kErrNotDimensioned);
    return 0;
  }
  if (!s->sameShape(*a) || !s->sameShape(*b)) {
    call.raise(kErrDenied);
    return 0;
  }
  const uint32_t *x = a->slots(), *y = b->slots();
  uint32_t* out = s->slots();
  const uint32_t n = s->words.count;
  if (s->model.isFloat()) {
    for (uint32_t k = 0; k < n; ++k)
      out[k] = floatBits(Subtract ? asFloat(x[k]) - asFloat(y[k]) : asFloat(x[k]) + asFloat(y[k]));
  } else {
    for (uint32_t k = 0; k < n; ++k) out[k] = Subtract ? x[k] - y[k] : x[k] + y[k];  // wraps as 32-bit ints do
  }
  return 0;
}

// The receiver and the matrix arguments when all are dimensioned float matrices: 101 when one is not
// a float matrix, 103 when one is not dimensioned.
MatrixState* floatOperands(NativeCall& call, std::initializer_list<MatrixState*> args) {
  MatrixState* s = idleContainerOf<MatrixState>(call);
  if (!s) return nullptr;
  bool floats = s->model.isFloat(), dims = s->dimensioned();
  for (MatrixState* m : args) {
    floats = floats && m && m->model.isFloat();
    dims = dims && m && m->dimensioned();
  }
  if (!floats) {
    call.raise(kErrDenied);
    return nullptr;
  }
  if (!dims) {
    call.raise(kErrNotDimensioned);
    return nullptr;
  }
  return s;
}

int32_t multiply(NativeCall& call) {
  MatrixState* a = matrixArg(call, 1);
  MatrixState* b = matrixArg(call, 2);
  MatrixState* s = floatOperands(call, {a, b});
  if (!s) return 0;
  // a is m x n, b is n x p: the product is m x p, and the receiver must already have that shape.
  if (a->second != b->first || s->first != a->first || s->second != b->second) {
    call.raise(kErrDenied);
    return 0;
  }
  const uint32_t m = a->first, n = a->second, p = b->second;
  std::vector<double> column(m);
  std::vector<uint32_t> result(s->words.count);  // the receiver may be a or b
  const uint32_t *x = a->slots(), *y = b->slots();
  for (uint32_t j = 0; j < p; ++j) {
    std::fill(column.begin(), column.end(), 0.0);
    for (uint32_t k = 0; k < n; ++k) {
      const double f = asFloat(y[j * n + k]);
      const uint32_t* ak = x + static_cast<size_t>(k) * m;
      for (uint32_t i = 0; i < m; ++i) column[i] += asFloat(ak[i]) * f;
    }
    for (uint32_t i = 0; i < m; ++i) result[j * m + i] = floatBits(static_cast<float>(column[i]));
  }
  std::memcpy(s->slots(), result.data(), 4u * result.size());
  return 0;
}

int32_t scalarMultiply(NativeCall& call) {
  MatrixState* a = matrixArg(call, 1);
  MatrixState* s = floatOperands(call, {a});
  if (!s) return 0;
  if (!s->sameShape(*a)) {
    call.raise(kErrDenied);
    return 0;
  }
  const float f = call.floatArg(2);
  const uint32_t* x = a->slots();
  uint32_t* out = s->slots();
  for (uint32_t k = 0; k < s->words.count; ++k) out[k] = floatBits(asFloat(x[k]) * f);
  return 0;
}

// Gauss-Jordan elimination with partial pivoting, in double precision. A matrix whose pivot column
// holds nothing but (relative) zeros is singular: 101, the receiver unchanged.
int32_t invert(NativeCall& call) {
  MatrixState* a = matrixArg(call, 1);
  MatrixState* s = floatOperands(call, {a});
  if (!s) return 0;
  if (!s->square() || !s->sameShape(*a)) {
    call.raise(kErrDenied);
    return 0;
  }
  const uint32_t n = s->first;
  std::vector<double> m(size_t{n} * n), inv(size_t{n} * n, 0.0);  // row-major: m[r * n + c] = a(r, c)
  double scale = 0;
  const uint32_t* x = a->slots();
  for (uint32_t r = 0; r < n; ++r) {
    for (uint32_t c = 0; c < n; ++c) {
      m[r * n + c] = asFloat(x[a->index(r, c)]);
      scale = std::max(scale, std::fabs(m[r * n + c]));
    }
    inv[r * n + r] = 1.0;
  }
  const double tiny = scale * n * 1e-12;
  for (uint32_t c = 0; c < n; ++c) {
    uint32_t pivot = c;
    for (uint32_t r = c + 1; r < n; ++r)
      if (std::fabs(m[r * n + c]) > std::fabs(m[pivot * n + c])) pivot = r;
    const double p = m[pivot * n + c];
    if (!(std::fabs(p) > tiny)) {  // also catches NaN
      call.raise(kErrDenied, "singular matrix");
      return 0;
    }
    if (pivot != c)
      for (uint32_t k = 0; k < n; ++k) {
        std::swap(m[pivot * n + k], m[c * n + k]);
        std::swap(inv[pivot * n + k], inv[c * n + k]);
      }
    for (uint32_t k = 0; k < n; ++k) {
      m[c * n + k] /= p;
      inv[c * n + k] /= p;
    }
    for (uint32_t r = 0; r < n; ++r) {
      const double f = m[r * n + c];
      if (r == c || f == 0) continue;
      for (uint32_t k = 0; k < n; ++k) {
        m[r * n + k] -= f * m[c * n + k];
        inv[r * n + k] -= f * inv[c * n + k];
      }
    }
  }
  uint32_t* out = s->slots();
  for (uint32_t r = 0; r < n; ++r)
    for (uint32_t c = 0; c < n; ++c) out[s->index(r, c)] = floatBits(static_cast<float>(inv[r * n + c]));
  return 0;
}

int32_t transpose(NativeCall& call) {
  MatrixState* s = idleContainerOf<MatrixState>(call);
  if (!s) return 0;
  MatrixState* a = matrixArg(call, 1);
  if (!a || !s->numeric() || a->model.typeCode() != s->model.typeCode()) {
    call.raise(kErrDenied);
    return 0;
  }
  if (!s->dimensioned() || !a->dimensioned()) {
    call.raise(kErrNotDimensioned);
    return 0;
  }
  if (s->first != a->second || s->second != a->first) {
    call.raise(kErrDenied);
    return 0;
  }
  std::vector<uint32_t> result(s->words.count);  // the receiver may be a
  const uint32_t* x = a->slots();
  for (uint32_t j = 0; j < s->second; ++j)
    for (uint32_t i = 0; i < s->first; ++i) result[s->index(i, j)] = x[a->index(j, i)];
  std::memcpy(s->slots(), result.data(), 4u * result.size());
  return 0;
}

// Subscripts are read as arguments are: the first on top of the stack, the second below it.
VmAddr subscript(Runtime& rt, ObjectHandle object, VmAddr stack, int32_t sp) {
  MatrixState* s = idleContainerOf<MatrixState>(rt, object);
  if (!s) return 0;
  if (!s->dimensioned()) {
    rt.error.raise(kErrNotDimensioned);
    return 0;
  }
  const int64_t i = rt.arena.loadI32(stack + 4u * static_cast<uint32_t>(sp));
  const int64_t j = rt.arena.loadI32(stack + 4u * static_cast<uint32_t>(sp - 1));
  if (i < 0 || j < 0 || i >= s->first || j >= s->second) {
    rt.error.raise(kErrBadSubscript);
    return 0;
  }
  return s->words.slotAddress(s->index(static_cast<uint32_t>(i), static_cast<uint32_t>(j)));
}

const NativeBindings kBindings{
    {"matrix", ":add(matrix,matrix)", addOrSubtract<false>},
    {"matrix", ":clear()", clear},
    {"matrix", ":dim(int,int)", dim},
    {"matrix", ":exchange(int,int,int,int)", exchange},
    {"matrix", ":fill(class)", fill},
    {"matrix", "int:getheight()", getHeight},
    {"matrix", "int:getwidth()", getWidth},
    {"matrix", ":identity()", identity},
    {"matrix", ":invert(matrix)", invert},
    {"matrix", ":multiply(matrix,matrix)", multiply},
    {"matrix", ":redim(int,int)", redim},
    {"matrix", ":redimpreserve(int,int)", redimPreserve},
    {"matrix", ":scalarmultiply(matrix,class)", scalarMultiply},
    {"matrix", ":subtract(matrix,matrix)", addOrSubtract<true>},
    {"matrix", ":transpose(matrix)", transpose},
    {"matrix", ":undim()", undim},
    {"matrix", ":constructor()", construct},
    {"matrix", ":free()", freeMatrix},
};

const AccessorBindings kAccessors{{"matrix", subscript, nullptr, nullptr}};

}  // namespace

}  // namespace vespra
