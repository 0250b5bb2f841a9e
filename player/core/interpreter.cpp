// The run loop: one function whose locals are the registers, dispatching through a 167-entry label
// table (computed goto) or, where the compiler has none, a switch. Both come from the opcode table.
//
// Every memory access goes through the arena (base + 32-bit offset), so no address a script computes
// can reach outside it. Integer, float, stack and jump instructions are inline; strings, objects and
// native routines are called out.
#include "core/interpreter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/exceptions.h"
#include "core/global_function_table.h"
#include "core/interpreter_support.h"
#include "core/native.h"
#include "core/number_text.h"
#include "core/object_store.h"
#include "core/opcodes.h"
#include "core/pending_error.h"
#include "core/runtime.h"

#if defined(__GNUC__) && !defined(VESPRA_SWITCH_DISPATCH)
#define VESPRA_COMPUTED_GOTO 1
#else
#define VESPRA_COMPUTED_GOTO 0
#endif

namespace vespra {

using namespace interp;

namespace {

int32_t gRunDepth = 0;
uint64_t gBudget = UINT64_MAX;

struct DepthGuard {
  DepthGuard() { ++gRunDepth; }
  ~DepthGuard() { --gRunDepth; }
};

}  // namespace

void setInstructionBudget(uint64_t transfers) { gBudget = transfers; }
uint64_t instructionBudget() { return gBudget; }

int32_t run(Runtime& rt, ObjectHandle selfIn, VmAddr code, VmAddr stackIn, int32_t argc) {
  if (gRunDepth >= kMaxNestedRuns) {
    rt.error.raise(kErrStackOverflow);
    return 0;
  }
  const DepthGuard depthGuard;

  Arena& arena = rt.arena;
  uint8_t* const base = arena.base();
  TaskState& task = rt.task;
  ObjectStore& objects = *rt.objects;
  StringTable& strings = rt.strings;
  const bool taskMode = code == 0;

  // Registers.
  VmAddr ip = 0, ar = 0, selfData = 0, stk = 0;
  int32_t ia = 0, ib = 0, sp = 0, fp = 0;
  double fa = 0, fb = 0;
  ObjectHandle self = selfIn;
  int32_t line = 0, file = 0;
  VmAddr ownStack = 0;

  const VmAddr globals = task.globals;
  const VmAddr codeBase = task.codeBase;
  // An instruction word may start at codeBase + [0, codeLimit).
  const uint32_t codeLimit = task.codeSize >= 4 ? task.codeSize - 3 : 0;

  if (taskMode) {
    if (!task.ip || !task.stack) return task.ia;
    ip = task.ip;
    selfData = task.selfData;
    ia = task.ia;
    ib = task.ib;
    fa = task.fa;
    fb = task.fb;
    ar = task.ar;
    sp = clampStackIndex(task.sp);
    fp = task.fp;
    self = task.self;
    stk = task.stack;
  } else if (stackIn) {
    if (argc < 0 || argc + 4 >= kStackSlots) {
      rt.error.raise(kErrStackOverflow);
      return 0;
    }
    stk = stackIn;
    std::memset(base + stk + 4u * static_cast<uint32_t>(argc + 1), 0, 16);  // a header returning to 0
    sp = fp = argc + 4;
    ip = code;
    selfData = objects.data(self);
  } else {
    ownStack = arena.allocate(4u * kStackSlots);
    if (!ownStack) {
      rt.error.raise(kErrOutOfMemory);
      return 0;
    }
    stk = ownStack;
    ip = code;
    selfData = objects.data(self);
  }

  SliceState slice;
  slice.start(task.slice);
  int32_t countdown = slice.batch;

  int32_t errCode = 0;
  std::string errText;
  ObjectHandle pending = 0;
  bool hasPending = false;
  uint32_t op = 0;

#define LD(a) loadI32(base, (a))
#define ST(a, v) storeI32(base, (a), (v))
#define SLOT(i) (stk + 4u * static_cast<uint32_t>(i))
#define OP1 LD(ip + 4)
#define OP2 LD(ip + 8)
#define OP3 LD(ip + 12)
#define POP() (sp > 0 ? LD(SLOT(sp--)) : 0)
// Fails with 300 (IP past the instruction, SP unchanged) when the stack is full.
#define PUSH(v, len)                             \
  do {                                           \
    if (sp >= kStackSlots - 1) {                 \
      ip += (len);                               \
      RAISE(kErrStackOverflow);                  \
    }                                            \
    ++sp;                                        \
    ST(SLOT(sp), (v));                           \
  } while (0)
#define RAISE(c)      \
  do {                \
    errCode = (c);    \
    goto raiseError;  \
  } while (0)
// Taken transfers count against the instruction budget.
#define SPEND()                   \
  do {                            \
    if (--gBudget == 0) {         \
      rt.stopFlag = true;         \
      goto finished;              \
    }                             \
  } while (0)

#if VESPRA_COMPUTED_GOTO
#define VESPRA_LABEL_ADDRESS(n, id, mn, w, a, b, c) &&L_##id,
  static const void* const kLabels[kOpcodeCount] = {VESPRA_OPCODES(VESPRA_LABEL_ADDRESS)};
#undef VESPRA_LABEL_ADDRESS
#define CASE(id) L_##id:
#define DISPATCH()                                                          \
  do {                                                                      \
    if (static_cast<uint32_t>(ip - codeBase) >= codeLimit) goto badAddress; \
    op = static_cast<uint32_t>(LD(ip));                                     \
    if (op >= kOpcodeCount) goto badOpcode;                                 \
    goto* kLabels[op];                                                      \
  } while (0)
#else
#define CASE(id) case kOp##id:
#define DISPATCH() goto dispatch
#endif
#define NEXT(len) \
  do {            \
    ip += (len);  \
    DISPATCH();   \
  } while (0)

#if VESPRA_COMPUTED_GOTO
  DISPATCH();
#else
dispatch:
  if (static_cast<uint32_t>(ip - codeBase) >= codeLimit) goto badAddress;
  op = static_cast<uint32_t>(LD(ip));
  switch (op) {
#endif

  // ---- control ----
  CASE(End) {
    ip = 0;
    line = file = 0;
    rt.stopFlag = true;
    goto finished;
  }
  CASE(Line) {
    if (rt.stopFlag) goto finished;
    line = OP2;
    file = OP3;
    NEXT(16);
  }
  CASE(Yield) {
    if (taskMode && --countdown <= 0) countdown = sliceStep(rt, slice);
    NEXT(4);
  }
  CASE(Jmp) {
    SPEND();
    ip += 8 + static_cast<uint32_t>(OP1);
    DISPATCH();
  }
  CASE(Jz) {
    if (ia != 0) NEXT(8);
    SPEND();
    ip += 8 + static_cast<uint32_t>(OP1);
    DISPATCH();
  }
  CASE(Jnz) {
    if (ia == 0) NEXT(8);
    SPEND();
    ip += 8 + static_cast<uint32_t>(OP1);
    DISPATCH();
  }
  CASE(Gosub) {
    SPEND();
    PUSH(static_cast<int32_t>(ip + 8), 8);
    ip += 8 + static_cast<uint32_t>(OP1);
    DISPATCH();
  }
  CASE(RetSub) {
    SPEND();
    ip = static_cast<VmAddr>(POP());
    DISPATCH();
  }
  CASE(Ret) {
    if (sp <= 0 || LD(SLOT(sp)) == 0) {
      ip = 0;
      goto finished;
    }
    SPEND();
    ip = static_cast<VmAddr>(POP());
    selfData = static_cast<VmAddr>(POP());
    self = static_cast<ObjectHandle>(POP());
    fp = POP();
    DISPATCH();
  }
  CASE(Raise) {
    errText = strings.str(static_cast<StringHandle>(ia));
    strings.free(static_cast<StringHandle>(ia));
    ia = 0;
    ip += 4;
    errCode = kErrRaised;
    goto raiseErrorWithText;
  }

  // ---- stack and addresses ----
  CASE(BoxI) {
    ar = arena.allocate(4);
    if (ar) ST(ar, ia);
    NEXT(4);
  }
  CASE(BoxF) {
    ar = arena.allocate(4);
    if (ar) storeF32(base, ar, static_cast<float>(fa));
    NEXT(4);
  }
  CASE(Unbox) {
    arena.free(ar);
    ar = 0;
    NEXT(4);
  }
  CASE(Reserve) {
    const uint32_t n = static_cast<uint32_t>(OP1);
    ip += 8;
    if (n != 0 && static_cast<uint64_t>(sp) + n >= static_cast<uint64_t>(kStackSlots))
      RAISE(kErrStackOverflow);
    std::memset(base + SLOT(sp + 1), 0, 4u * n);
    sp += static_cast<int32_t>(n);
    DISPATCH();
  }
  CASE(Drop) {
    // Dropping more than the stack holds empties it; a negative count that would pass the top fails.
    const int64_t to = static_cast<int64_t>(sp) - OP1;
    ip += 8;
    if (to >= kStackSlots) RAISE(kErrStackOverflow);
    sp = to < 0 ? 0 : static_cast<int32_t>(to);
    DISPATCH();
  }
  CASE(PushAr) {
    PUSH(static_cast<int32_t>(ar), 4);
    NEXT(4);
  }
  CASE(PeekAr) {
    ar = sp > 0 ? static_cast<VmAddr>(LD(SLOT(sp))) : 0;
    NEXT(4);
  }
  CASE(PopAr) {
    ar = static_cast<VmAddr>(POP());
    NEXT(4);
  }
  CASE(Glob) {
    ar = globals + static_cast<uint32_t>(OP1);
    NEXT(8);
  }
  CASE(Field) {
    ar = selfData + static_cast<uint32_t>(OP1);
    NEXT(8);
  }
  CASE(Local) {
    ar = SLOT(fp + OP1);
    NEXT(8);
  }
  CASE(Stk) {
    ar = SLOT(sp + OP1);
    NEXT(8);
  }
  CASE(Ref) {
    const ObjectHandle h = ar ? static_cast<ObjectHandle>(LD(ar)) : 0;
    const VmAddr d = h ? objects.data(h) : 0;
    ar = d ? d + static_cast<uint32_t>(OP1) : 0;
    NEXT(8);
  }
  CASE(Deref) {
    if (ar) ar = static_cast<VmAddr>(LD(ar));
    NEXT(4);
  }
  CASE(PushA) {
    PUSH(ia, 4);
    NEXT(4);
  }
  CASE(PushB) {
    PUSH(ib, 4);
    NEXT(4);
  }
  CASE(PopA) {
    ia = POP();
    NEXT(4);
  }
  CASE(PopB) {
    ib = POP();
    NEXT(4);
  }
  CASE(Ar2A) {
    ia = static_cast<int32_t>(ar);
    NEXT(4);
  }

  // ---- integers ----
  CASE(LiA) CASE(LiA2) {
    ia = OP1;
    NEXT(8);
  }
  CASE(LiB) {
    ib = OP1;
    NEXT(8);
  }
  CASE(LdA) {
    ia = ar ? LD(ar) : 0;
    NEXT(4);
  }
  CASE(LdB) {
    ib = ar ? LD(ar) : 0;
    NEXT(4);
  }
  CASE(BoolA) {
    ia = ia != 0;
    NEXT(4);
  }
  CASE(StA) {
    if (ar) ST(ar, ia);
    NEXT(4);
  }
  CASE(StB) {
    if (ar) ST(ar, ib);
    NEXT(4);
  }
  CASE(BtoA) {
    ia = ib;
    NEXT(4);
  }
  CASE(AtoB) {
    ib = ia;
    NEXT(4);
  }
  CASE(Swap) {
    const int32_t t = ia;
    ia = ib;
    ib = t;
    NEXT(4);
  }
  CASE(F2iA) {
    ia = floatToInt(fa);
    NEXT(4);
  }
  CASE(F2iB) {
    ib = floatToInt(fb);
    NEXT(4);
  }
  CASE(NegA) {
    ia = wrapNeg(ia);
    NEXT(4);
  }
  CASE(NegB) {
    ib = wrapNeg(ib);
    NEXT(4);
  }
  CASE(NotA) {
    ia = ~ia;
    NEXT(4);
  }
  CASE(NotB) {
    ib = ~ib;
    NEXT(4);
  }
  CASE(IncA) {
    ia = wrapAdd(ia, 1);
    NEXT(4);
  }
  CASE(IncB) {
    ib = wrapAdd(ib, 1);
    NEXT(4);
  }
  CASE(DecA) {
    ia = wrapAdd(ia, -1);
    NEXT(4);
  }
  CASE(DecB) {
    ib = wrapAdd(ib, -1);
    NEXT(4);
  }
  CASE(AbsA) {
    if (ia < 0) ia = wrapNeg(ia);
    NEXT(4);
  }
  CASE(SgnA) {
    ia = (ia > 0) - (ia < 0);
    NEXT(4);
  }
  CASE(Add) {
    ia = wrapAdd(ia, ib);
    NEXT(4);
  }
  CASE(Sub) {
    ia = wrapSub(ia, ib);
    NEXT(4);
  }
  CASE(Mod) {
    ip += 4;
    if (ib == 0) RAISE(kErrDivisionByZero);
    ia = ib == -1 ? 0 : ia % ib;
    DISPATCH();
  }
  CASE(Mul) {
    ia = wrapMul(ia, ib);
    NEXT(4);
  }
  CASE(Div) {
    ip += 4;
    if (ib == 0) RAISE(kErrDivisionByZero);
    ia = ib == -1 ? wrapNeg(ia) : ia / ib;  // the smallest int divided by -1 wraps to itself
    DISPATCH();
  }
  CASE(Pow) {
    ia = floatToInt(power(ia, ib));
    NEXT(4);
  }
  CASE(Shl) {
    ia = shiftLeft(ia, ib);
    NEXT(4);
  }
  CASE(Shr) {
    ia = ia >> (ib & 31);
    NEXT(4);
  }
  CASE(ShlI) {
    ia = shiftLeft(ia, OP1);
    NEXT(8);
  }
  CASE(ShrI) {
    ia = ia >> (OP1 & 31);
    NEXT(8);
  }
  CASE(Eq) {
    ia = ia == ib;
    NEXT(4);
  }
  CASE(Ne) {
    ia = ia != ib;
    NEXT(4);
  }
  CASE(Lt) {
    ia = ia < ib;
    NEXT(4);
  }
  CASE(Le) {
    ia = ia <= ib;
    NEXT(4);
  }
  CASE(Gt) {
    ia = ia > ib;
    NEXT(4);
  }
  CASE(Ge) {
    ia = ia >= ib;
    NEXT(4);
  }
  CASE(BitAnd) {
    ia &= ib;
    NEXT(4);
  }
  CASE(BitOr) {
    ia |= ib;
    NEXT(4);
  }
  CASE(BitXor) {
    ia ^= ib;
    NEXT(4);
  }
  CASE(LNot) {
    ia = ia == 0;
    NEXT(4);
  }
  CASE(LAnd) {
    ia = ia != 0 && ib != 0;
    NEXT(4);
  }
  CASE(LOr) {
    ia = ia != 0 || ib != 0;
    NEXT(4);
  }
  CASE(LXor) {
    ia = ia != ib;
    NEXT(4);
  }

  // ---- floats ----
  CASE(LfA) {
    fa = bitsToFloat(OP1);
    NEXT(8);
  }
  CASE(LfB) {
    fb = bitsToFloat(OP1);
    NEXT(8);
  }
  CASE(LdfA) {
    fa = ar ? loadF32(base, ar) : 0.0;
    NEXT(4);
  }
  CASE(LdifA) {
    fa = ar ? LD(ar) : 0.0;
    NEXT(4);
  }
  CASE(LdfB) {
    fb = ar ? loadF32(base, ar) : 0.0;
    NEXT(4);
  }
  CASE(LdifB) {
    fb = ar ? LD(ar) : 0.0;
    NEXT(4);
  }
  CASE(StfA) {
    if (ar) storeF32(base, ar, static_cast<float>(fa));
    NEXT(4);
  }
  CASE(StfB) {
    if (ar) storeF32(base, ar, static_cast<float>(fb));
    NEXT(4);
  }
  CASE(Fb2Fa) {
    fa = fb;
    NEXT(4);
  }
  CASE(Fa2Fb) {
    fb = fa;
    NEXT(4);
  }
  CASE(FSwap) {
    const double t = fa;
    fa = fb;
    fb = t;
    NEXT(4);
  }
  CASE(PushFa) {
    PUSH(floatToBits(fa), 4);
    NEXT(4);
  }
  CASE(PushFb) {
    PUSH(floatToBits(fb), 4);
    NEXT(4);
  }
  CASE(PopFa) {
    fa = bitsToFloat(POP());
    NEXT(4);
  }
  CASE(PopFb) {
    fb = bitsToFloat(POP());
    NEXT(4);
  }
  CASE(I2fA) {
    fa = ia;
    NEXT(4);
  }
  CASE(I2fB) {
    fb = ib;
    NEXT(4);
  }
  CASE(FNegA) {
    fa = -fa;
    NEXT(4);
  }
  CASE(FNegB) {
    fb = -fb;
    NEXT(4);
  }
  CASE(FIncA) {
    fa += 1;
    NEXT(4);
  }
  CASE(FIncB) {
    fb += 1;
    NEXT(4);
  }
  CASE(FDecA) {
    fa -= 1;
    NEXT(4);
  }
  CASE(FDecB) {
    fb -= 1;
    NEXT(4);
  }
  CASE(Floor) {
    fa = std::floor(fa);
    NEXT(4);
  }
  CASE(FAbs) {
    fa = std::fabs(fa);
    NEXT(4);
  }
  CASE(FSgn) {
    fa = (fa > 0) - (fa < 0);
    NEXT(4);
  }
  CASE(Val) {
    fa = textToNumber(strings.get(static_cast<StringHandle>(ia)));
    NEXT(4);
  }
  CASE(Frac) {
    fa = fa - std::trunc(fa);
    NEXT(4);
  }
  CASE(Ceil) {
    fa = std::ceil(fa);
    NEXT(4);
  }
  CASE(Fix) {
    fa = std::trunc(fa);
    NEXT(4);
  }
  CASE(Round) {
    fa = std::nearbyint(fa);
    NEXT(4);
  }
  CASE(Tan) {
    fa = std::tan(fa);
    NEXT(4);
  }
  CASE(Atan) {
    fa = std::atan(fa);
    NEXT(4);
  }
  CASE(Cos) {
    fa = std::cos(fa);
    NEXT(4);
  }
  CASE(Sin) {
    fa = std::sin(fa);
    NEXT(4);
  }
  CASE(Exp) {
    fa = std::exp(fa);
    NEXT(4);
  }
  CASE(Exp2) {
    fa = std::exp2(fa);
    NEXT(4);
  }
  CASE(Exp10) {
    fa = std::pow(10.0, fa);
    NEXT(4);
  }
  CASE(Log) {
    fa = std::log(fa);
    NEXT(4);
  }
  CASE(Log2) {
    fa = std::log2(fa);
    NEXT(4);
  }
  CASE(Log10) {
    fa = std::log10(fa);
    NEXT(4);
  }
  CASE(Sqr) {
    if (fa >= 0) fa = std::sqrt(fa);
    NEXT(4);
  }
  CASE(FAdd) {
    fa += fb;
    NEXT(4);
  }
  CASE(FSub) {
    fa -= fb;
    NEXT(4);
  }
  CASE(FMod) {
    fa = fb == 0 ? 0.0 : std::fmod(fa, fb);
    NEXT(4);
  }
  CASE(FMul) {
    fa *= fb;
    NEXT(4);
  }
  CASE(FDiv) {
    ip += 4;
    if (fb == 0) RAISE(kErrDivisionByZero);
    fa /= fb;
    DISPATCH();
  }
  CASE(FPow) {
    fa = power(fa, fb);
    NEXT(4);
  }
  CASE(FEq) {
    ia = fa == fb;
    NEXT(4);
  }
  CASE(FNe) {
    ia = fa != fb;
    NEXT(4);
  }
  CASE(FLt) {
    ia = fa < fb;
    NEXT(4);
  }
  CASE(FLe) {
    ia = fa <= fb;
    NEXT(4);
  }
  CASE(FGt) {
    ia = fa > fb;
    NEXT(4);
  }
  CASE(FGe) {
    ia = fa >= fb;
    NEXT(4);
  }

  // ---- strings ----
  CASE(StrA) CASE(StrB) {
    // The text lies after the three words; only what is inside the code block is read.
    const uint32_t offset = ip - codeBase + 12;
    const uint32_t inside = offset < task.codeSize ? task.codeSize - offset : 0;
    const uint32_t wanted = static_cast<uint32_t>(OP1);
    const uint32_t n = wanted < inside ? wanted : inside;
    const StringHandle h = strings.createFrom(
        std::string_view(reinterpret_cast<const char*>(base + ip + 12), n));
    if (op == kOpStrA)
      ia = static_cast<int32_t>(h);
    else
      ib = static_cast<int32_t>(h);
    NEXT(12 + static_cast<uint32_t>(OP2));
  }
  CASE(CopyA) {
    if (ia) ia = static_cast<int32_t>(strings.copy(static_cast<StringHandle>(ia)));
    NEXT(4);
  }
  CASE(CopyB) {
    if (ib) ib = static_cast<int32_t>(strings.copy(static_cast<StringHandle>(ib)));
    NEXT(4);
  }
  CASE(Cat) {
    if (ib) {
      if (!ia) ia = static_cast<int32_t>(strings.create());
      strings.append(static_cast<StringHandle>(ia), strings.get(static_cast<StringHandle>(ib)));
    }
    NEXT(4);
  }
  CASE(IToS) {
    ia = static_cast<int32_t>(strings.createFrom(intToText(ia)));
    NEXT(4);
  }
  CASE(FToS) {
    ia = static_cast<int32_t>(strings.createFrom(numberToText(fa, kFloatDigits)));
    NEXT(4);
  }
  CASE(SStore) {
    if (ar) {
      const StringHandle old = static_cast<StringHandle>(LD(ar));
      if (old != static_cast<StringHandle>(ia)) {
        strings.free(old);
        ST(ar, ia);
      }
    } else {
      strings.free(static_cast<StringHandle>(ia));
      ia = 0;
    }
    NEXT(4);
  }
  CASE(SFreeA) {
    strings.free(static_cast<StringHandle>(ia));
    ia = 0;
    NEXT(4);
  }
  CASE(SFreeB) {
    strings.free(static_cast<StringHandle>(ib));
    ib = 0;
    NEXT(4);
  }
  CASE(SEq) {
    ia = strings.compare(static_cast<StringHandle>(ia), static_cast<StringHandle>(ib)) == 0;
    NEXT(4);
  }
  CASE(SNe) {
    ia = strings.compare(static_cast<StringHandle>(ia), static_cast<StringHandle>(ib)) != 0;
    NEXT(4);
  }
  CASE(SLt) {
    ia = strings.compare(static_cast<StringHandle>(ia), static_cast<StringHandle>(ib)) < 0;
    NEXT(4);
  }
  CASE(SGt) {
    ia = strings.compare(static_cast<StringHandle>(ia), static_cast<StringHandle>(ib)) > 0;
    NEXT(4);
  }

  // ---- objects ----
  CASE(Elem) {
    ip += 4;
    const ElementRoutines routines = elementRoutines(rt, static_cast<ObjectHandle>(ia));
    if (!routines.accessor) {
      ar = 0;
      DISPATCH();
    }
    rt.error.clear();
    ar = routines.accessor(rt, static_cast<ObjectHandle>(ia), stk, sp);
    if (rt.error.code) goto raisePending;
    DISPATCH();
  }
  CASE(EnumReset) {
    ip += 4;
    const ElementRoutines routines = elementRoutines(rt, static_cast<ObjectHandle>(ia));
    if (!routines.reset || !routines.step) DISPATCH();
    rt.error.clear();
    routines.reset(rt, static_cast<ObjectHandle>(ia));
    if (rt.error.code) goto raisePending;
    DISPATCH();
  }
  CASE(EnumStep) {
    ip += 4;
    const ElementRoutines routines = elementRoutines(rt, static_cast<ObjectHandle>(ia));
    if (!routines.reset || !routines.step) {
      ar = 0;
      DISPATCH();
    }
    rt.error.clear();
    ar = routines.step(rt, static_cast<ObjectHandle>(ia));
    if (rt.error.code) goto raisePending;
    DISPATCH();
  }
  CASE(Self) {
    ia = static_cast<int32_t>(self);
    NEXT(4);
  }
  CASE(Prog) {
    ia = static_cast<int32_t>(rt.program);
    NEXT(4);
  }
  CASE(New) {
    ia = static_cast<int32_t>(objects.create(OP1));
    NEXT(8);
  }
  CASE(Adopt) {
    if (ObjectRecord* r = objects.find(static_cast<ObjectHandle>(ia))) r->parent = self;
    NEXT(4);
  }
  CASE(AddRef) {
    objects.addRef(static_cast<ObjectHandle>(ia));
    NEXT(4);
  }
  CASE(OStore) {
    if (ar) {
      objects.release(static_cast<ObjectHandle>(LD(ar)));
      ST(ar, ia);
    } else {
      objects.release(static_cast<ObjectHandle>(ia));
      ia = 0;
    }
    NEXT(4);
  }
  CASE(RelA) {
    objects.release(static_cast<ObjectHandle>(ia));
    ia = 0;
    NEXT(4);
  }
  CASE(RelB) {
    objects.release(static_cast<ObjectHandle>(ib));
    ib = 0;
    NEXT(4);
  }
  CASE(Nop) { NEXT(4); }
  CASE(Reparent) {
    if (ia) moveUnderParentOfSelf(rt, static_cast<ObjectHandle>(ia), self);
    NEXT(4);
  }

  // ---- calls ----
  {
    // Shared tails of the call instructions. Each sets len, and for script calls target and newData.
    uint32_t len;
    VmAddr target;
    VmAddr newData;
    const MethodEntry* entry;
    NativeHandler handler;
    ObjectHandle receiver;

    CASE(Call) {
      len = 8;
      if (!liveObject(objects, ia)) goto nullReceiver;
      target = ip + 8 + static_cast<uint32_t>(OP1);
      newData = objects.data(static_cast<ObjectHandle>(ia));
      goto scriptCall;
    }
    CASE(CallX) {
      len = 12;
      if (!liveObject(objects, ia)) goto nullReceiver;
      target = ip + 12 + static_cast<uint32_t>(OP2);
      newData = OP1 > 0 ? objects.data(static_cast<ObjectHandle>(ia)) : 0;
      goto scriptCall;
    }
    CASE(NCall) CASE(LCall) CASE(DCall) {
      len = 8;
      if (!liveObject(objects, ia)) goto nullReceiver;
      entry = methodEntry(rt, objects.classOf(static_cast<ObjectHandle>(ia)), OP1);
      newData = objects.data(static_cast<ObjectHandle>(ia));
      goto methodCall;
    }
    CASE(SNCall) CASE(SLCall) CASE(SCall) {
      len = 12;
      if (!liveObject(objects, ia)) goto nullReceiver;
      entry = methodEntry(rt, OP1, OP2);
      newData = OP1 > 0 ? objects.data(static_cast<ObjectHandle>(ia)) : 0;
      goto methodCall;
    }
    CASE(GCall) {
      // Global functions have no receiver: IA is handed over as it is, null or not.
      len = 8;
      handler = rt.globals ? rt.globals->handler(OP1) : nullptr;
      if (!handler) {
        ip += len;
        RAISE(kErrInternal);
      }
      receiver = static_cast<ObjectHandle>(ia);
      goto nativeCall;
    }

  methodCall: {
    // 154/158 name a native method, 155/159 a latent one, 156/160 take what the entry says.
    const bool byEntry = op == kOpDCall || op == kOpSCall;
    if (!entry) {
      ip += len;
      RAISE(kErrInternal);
    }
    if (entry->kind == kHandlerScript && byEntry) {
      target = entry->handler;
      goto scriptCall;
    }
    if (entry->kind != kHandlerNative) {
      if (byEntry) NEXT(len);  // neither native nor script: no call
      ip += len;
      RAISE(kErrInternal);
    }
    handler = NativeRoutineTable::instance().at(entry->handler);
    if (!handler) {
      ip += len;
      RAISE(kErrInternal);
    }
    receiver = static_cast<ObjectHandle>(ia);
    const bool latent = op == kOpLCall || op == kOpSLCall || (byEntry && entry->latent);
    if (!latent) goto nativeCall;
    if (!taskMode) {
      ip += len;
      RAISE(kErrLatent);
    }
    const NativeOutcome out = callNative(rt, handler, receiver, stk, sp, ia, fa);
    ia = out.ia;
    fa = out.fa;
    if (out.status & 1)
      task.flags |= kTaskLatentWaiting;
    else
      task.flags &= ~static_cast<uint32_t>(kTaskLatentWaiting);
    if (rt.error.code) {
      ip += len;
      goto raisePending;
    }
    if (out.status == kLatentWaiting) {
      // Not finished: let the frame step run, then make the same call again.
      if (task.callback) task.callback(rt, rt.program);
      if (rt.stopFlag) goto finished;
      countdown = slice.restart(task.slice);
      SPEND();
      DISPATCH();
    }
    NEXT(len);
  }

  nativeCall: {
    const NativeOutcome out = callNative(rt, handler, receiver, stk, sp, ia, fa);
    ia = out.ia;
    fa = out.fa;
    ip += len;
    if (rt.error.code) goto raisePending;
    DISPATCH();
  }

  scriptCall:
    if (sp + 4 >= kStackSlots) {
      ip += len;
      RAISE(kErrStackOverflow);
    }
    SPEND();
    ST(SLOT(sp + 1), fp);
    ST(SLOT(sp + 2), static_cast<int32_t>(self));
    ST(SLOT(sp + 3), static_cast<int32_t>(selfData));
    ST(SLOT(sp + 4), static_cast<int32_t>(ip + len));
    sp += 4;
    fp = sp;
    self = static_cast<ObjectHandle>(ia);
    selfData = newData;
    ip = target;
    DISPATCH();

  nullReceiver:
    ip += len;
    RAISE(kErrNullObject);
  }

  CASE(Bad164) CASE(Bad165) goto badOpcode;

#if !VESPRA_COMPUTED_GOTO
    default:
      goto badOpcode;
  }
#endif

badOpcode:
  // Not an instruction: the program is damaged, so it stops.
  ip += 4;
  rt.stopFlag = true;
  RAISE(kErrInternal);

badAddress:
  // IP left the code block.
  rt.stopFlag = true;
  RAISE(kErrInternal);

raisePending:
  errCode = rt.error.code;
  errText = rt.error.text;
  goto raiseErrorWithText;

raiseError:
  errText.clear();
raiseErrorWithText: {
  const ObjectHandle ex = makeException(rt, sourceFileName(task, file), line, errCode,
                                        messageFor(errCode, errText), self);
  rt.error.clear();
  if (rt.stopFlag || !(task.flags & kTaskTrapping)) {
    pending = ex;
    hasPending = true;
    goto finished;
  }
  storeTrap(rt, ex);  // a failed exception (0) empties the slot
  DISPATCH();
}

finished:
  if (taskMode) {
    task.ip = ip;
    task.selfData = selfData;
    task.ia = ia;
    task.ib = ib;
    task.fa = fa;
    task.fb = fb;
    task.ar = ar;
    task.sp = sp;
    task.fp = fp;
    task.self = self;
    storeTrap(rt, hasPending ? pending : 0);
  }
  if (hasPending) {
    if (taskMode) task.ip = 0;
    reportError(rt, pending);  // shows nothing when the exception could not be made
    if (!taskMode) objects.release(pending);
  }
  if (ownStack) arena.free(ownStack);
  return ia;

#undef LD
#undef ST
#undef SLOT
#undef OP1
#undef OP2
#undef OP3
#undef POP
#undef PUSH
#undef RAISE
#undef SPEND
#undef CASE
#undef DISPATCH
#undef NEXT
}

int32_t callSpecial(Runtime& rt, ObjectHandle obj, SpecialRole role, const int32_t* args, int32_t argc,
                    bool* found) {
  if (found) *found = false;
  if (role < 0 || role >= kRoleCount || !rt.objects || !rt.classes) return 0;
  const ClassRecord* r = rt.classes->get(rt.objects->classOf(obj));
  if (!r) return 0;
  const SpecialSlot slot = r->special[role];
  if (slot.kind != kHandlerNative && slot.kind != kHandlerScript) return 0;
  if (found) *found = true;
  if (argc < 0) argc = 0;
  if (argc > 8) argc = 8;

  const VmAddr stack = rt.arena.allocate(4u * kStackSlots);
  if (!stack) {
    rt.error.raise(kErrOutOfMemory);
    return 0;
  }
  for (int32_t i = 0; i < argc; ++i) rt.arena.storeI32(stack + 4u * static_cast<uint32_t>(i + 1), args[i]);

  int32_t result = static_cast<int32_t>(obj);
  if (slot.kind == kHandlerNative) {
    if (NativeHandler h = NativeRoutineTable::instance().at(slot.handler))
      result = callNative(rt, h, obj, stack, argc, result, 0.0).ia;
  } else {
    result = run(rt, obj, slot.handler, stack, argc);
  }
  rt.arena.free(stack);
  return result;
}

}  // namespace vespra
