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

#if defined(__GNUC__) && !defined(__clang__)
// GCC on a computed-goto loop: without these it merges every handler's dispatch into one shared
// block (cross-jumping), hoists loads across it (GCSE) and packs registers into vectors at that
// merge point (SLP), which costs about a third of the loop's speed.
#pragma GCC optimize("no-tree-slp-vectorize", "no-gcse", "no-crossjumping")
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

namespace {

// The registers of one run, and what the run leaves behind. The loop keeps the registers in locals and
// writes them here around every call out of it (SPILL/FILL below), so that between calls they can
// live in any machine register.
struct Regs {
  VmAddr ip = 0, ar = 0, selfData = 0;
  int32_t ia = 0, ib = 0, sp = 0, fp = 0;
  double fa = 0, fb = 0;
  ObjectHandle self = 0;
  int32_t countdown = 0;
  int32_t line = 0, file = 0;
  SliceState slice;
  ObjectHandle pending = 0;  // the untrapped exception that ended the run
  bool hasPending = false;
};

// Turns an error into an exception with the current file, line and SELF. Trapped (trap flag on, stop
// flag clear): the exception replaces the trap slot's and the run goes on (true). Otherwise the run
// ends with the exception pending (false).
[[gnu::noinline]] bool takeError(Runtime& rt, Regs& R, int32_t code, std::string_view text) {
  const std::string message = messageFor(code, text);
  const ObjectHandle ex = makeException(rt, sourceFileName(rt.task, R.file), R.line, code, message, R.self);
  rt.error.clear();
  if (rt.stopFlag || !(rt.task.flags & kTaskTrapping)) {
    R.pending = ex;
    R.hasPending = true;
    return false;
  }
  storeTrap(rt, ex);  // an exception that could not be made (0) empties the slot
  return true;
}

[[gnu::noinline]] bool takePendingError(Runtime& rt, Regs& R) {
  const std::string text = rt.error.text;
  return takeError(rt, R, rt.error.code, text);
}

// Instruction raise: error 2 with the text of the string in IA, which is freed.
[[gnu::noinline]] bool raiseScriptText(Runtime& rt, Regs& R) {
  const std::string text = rt.strings.str(static_cast<StringHandle>(R.ia));
  rt.strings.free(static_cast<StringHandle>(R.ia));
  R.ia = 0;
  return takeError(rt, R, kErrRaised, text);
}

// A string literal: count and padded count at IP + 4 and + 8, the bytes after the three words. Only
// the part inside the code block is read.
[[gnu::noinline]] StringHandle literal(Runtime& rt, VmAddr ip) {
  const TaskState& task = rt.task;
  const uint32_t offset = ip - task.codeBase + 12;
  const uint32_t inside = offset < task.codeSize ? task.codeSize - offset : 0;
  const uint32_t wanted = rt.arena.loadU32(ip + 4);
  const uint32_t n = wanted < inside ? wanted : inside;
  return rt.strings.createFrom(std::string_view(reinterpret_cast<const char*>(rt.arena.ptr(ip + 12)), n));
}

// Work on long texts counts against the instruction budget too (a byte is a 64th of a transfer), so
// that a bounded run also bounds the memory it can fill.
void chargeBytes(uint64_t bytes) {
  const uint64_t cost = bytes >> 6;
  gBudget = gBudget > cost ? gBudget - cost : 1;
}

[[gnu::noinline]] int32_t copyString(Runtime& rt, int32_t h) {
  chargeBytes(rt.strings.length(static_cast<StringHandle>(h)));
  return static_cast<int32_t>(rt.strings.copy(static_cast<StringHandle>(h)));
}

[[gnu::noinline]] int32_t concatenate(Runtime& rt, int32_t ia, int32_t ib) {
  if (!ib) return ia;
  chargeBytes(uint64_t{rt.strings.length(static_cast<StringHandle>(ia))} +
              rt.strings.length(static_cast<StringHandle>(ib)));
  if (!ia) ia = static_cast<int32_t>(rt.strings.create());
  rt.strings.append(static_cast<StringHandle>(ia), rt.strings.get(static_cast<StringHandle>(ib)));
  return ia;
}

[[gnu::noinline]] void stringStore(Runtime& rt, Regs& R) {
  if (R.ar) {
    const StringHandle old = rt.arena.loadU32(R.ar);
    if (old != static_cast<StringHandle>(R.ia)) {
      rt.strings.free(old);
      rt.arena.storeI32(R.ar, R.ia);
    }
  } else {
    rt.strings.free(static_cast<StringHandle>(R.ia));
    R.ia = 0;
  }
}

[[gnu::noinline]] void objectStore(Runtime& rt, Regs& R) {
  if (R.ar) {
    rt.objects->release(rt.arena.loadU32(R.ar));
    rt.arena.storeI32(R.ar, R.ia);
  } else {
    rt.objects->release(static_cast<ObjectHandle>(R.ia));
    R.ia = 0;
  }
}

enum class ElementOp { kAddress, kReset, kStep };

// Instructions elem, enumreset and enumstep. Answers false when the routine raised an error.
[[gnu::noinline]] bool elementOp(Runtime& rt, Regs& R, VmAddr stk, ElementOp what) {
  const ElementRoutines routines = elementRoutines(rt, static_cast<ObjectHandle>(R.ia));
  const bool enumerable = routines.reset && routines.step;
  rt.error.clear();
  switch (what) {
    case ElementOp::kAddress:
      R.ar = routines.accessor ? routines.accessor(rt, static_cast<ObjectHandle>(R.ia), stk, R.sp) : 0;
      break;
    case ElementOp::kReset:
      if (enumerable) routines.reset(rt, static_cast<ObjectHandle>(R.ia));
      break;
    case ElementOp::kStep:
      R.ar = enumerable ? routines.step(rt, static_cast<ObjectHandle>(R.ia)) : 0;
      break;
  }
  return rt.error.code == 0;
}

// Calls a native routine with the NativeHandler convention: a NativeRoutineTable index, or for global
// functions an index of the GlobalFunctionTable. IA and FA take the results. False when there is no
// such routine (nothing was called).
[[gnu::noinline]] bool invokeNative(Runtime& rt, Regs& R, VmAddr stk, bool global, uint32_t routine,
                                    int32_t& status) {
  const NativeHandler h = global ? (rt.globals ? rt.globals->handler(static_cast<int32_t>(routine)) : nullptr)
                                 : NativeRoutineTable::instance().at(routine);
  if (!h) return false;
  const NativeOutcome out = callNative(rt, h, static_cast<ObjectHandle>(R.ia), stk, R.sp, R.ia, R.fa);
  R.ia = out.ia;
  R.fa = out.fa;
  status = out.status;
  return true;
}

// A latent routine has not finished: run the frame step. False when the stop flag ends the wait.
[[gnu::noinline]] bool latentWait(Runtime& rt, Regs& R) {
  if (rt.task.callback) rt.task.callback(rt, rt.program);
  if (rt.stopFlag) return false;
  R.countdown = R.slice.restart(rt.task.slice);
  return true;
}

enum class CallKind { kNative, kLatent, kByEntry };

void execute(Runtime& rt, Regs& R, VmAddr stk, bool taskMode) {
  uint8_t* const base = rt.arena.base();
  const VmAddr globals = rt.task.globals;
  const VmAddr codeBase = rt.task.codeBase;
  // An instruction word may start at codeBase + [0, codeLimit).
  const uint32_t codeLimit = rt.task.codeSize >= 4 ? rt.task.codeSize - 3 : 0;
  ObjectStore& objects = *rt.objects;
  StringTable& strings = rt.strings;

  VmAddr ip = R.ip, ar = R.ar;
  int32_t ia = R.ia, ib = R.ib, sp = R.sp, fp = R.fp;
  double fa = R.fa, fb = R.fb;
  // SELF and its data live in R: the hot loops do not use them, and the registers they would take
  // are better spent on the arena base and the code bounds.
  VmAddr& selfData = R.selfData;
  ObjectHandle& self = R.self;
  int32_t countdown = R.countdown;
  [[maybe_unused]] uint32_t op = 0;

  // Call-out state of the call instructions.
  uint32_t len = 0;
  VmAddr target = 0, newData = 0;
  const MethodEntry* entry = nullptr;
  CallKind callKind = CallKind::kNative;
  int32_t status = 0;

#define SPILL()                                                                                   \
  (R.ip = ip, R.ar = ar, R.ia = ia, R.ib = ib, R.sp = sp, R.fp = fp, R.fa = fa, R.fb = fb, \
   R.countdown = countdown)
#define FILL()                                                                                    \
  (ip = R.ip, ar = R.ar, ia = R.ia, ib = R.ib, sp = R.sp, fp = R.fp, fa = R.fa, fb = R.fb, \
   countdown = R.countdown)
// A call out of the loop: the statement works on R.
#define COLD(...)  \
  do {             \
    SPILL();       \
    __VA_ARGS__;   \
    FILL();        \
  } while (0)
#define LD(a) loadI32(base, (a))
#define ST(a, v) storeI32(base, (a), (v))
#define SLOT(i) (stk + 4u * static_cast<uint32_t>(i))
#define OP1 LD(ip + 4)
#define OP2 LD(ip + 8)
#define OP3 LD(ip + 12)
#define POP() (sp > 0 ? LD(SLOT(sp--)) : 0)
// Errors: IP has already moved past the failing instruction.
#define RAISE(c)                                   \
  do {                                             \
    SPILL();                                       \
    if (!takeError(rt, R, (c), {})) return;        \
    FILL();                                        \
    DISPATCH();                                    \
  } while (0)
#define RAISE_PENDING()                            \
  do {                                             \
    SPILL();                                       \
    if (!takePendingError(rt, R)) return;          \
    FILL();                                        \
    DISPATCH();                                    \
  } while (0)
// Fails with 300 (IP past the instruction, SP unchanged) when the stack is full.
#define PUSH(v, length)                \
  do {                                 \
    if (sp >= kStackSlots - 1) {       \
      ip += (length);                  \
      RAISE(kErrStackOverflow);        \
    }                                  \
    ++sp;                              \
    ST(SLOT(sp), (v));                 \
  } while (0)
// Taken transfers count against the instruction budget.
#define SPEND()                \
  do {                         \
    if (--gBudget == 0) {      \
      rt.stopFlag = true;      \
      goto finished;           \
    }                          \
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
#define NEXT(length) \
  do {               \
    ip += (length);  \
    DISPATCH();      \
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
    R.line = R.file = 0;
    rt.stopFlag = true;
    goto finished;
  }
  CASE(Line) {
    if (rt.stopFlag) goto finished;
    R.line = OP2;
    R.file = OP3;
    NEXT(16);
  }
  CASE(Yield) {
    if (taskMode && --countdown <= 0) COLD(R.countdown = sliceStep(rt, R.slice));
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
    ip += 4;
    SPILL();
    if (!raiseScriptText(rt, R)) return;
    FILL();
    DISPATCH();
  }

  // ---- stack and addresses ----
  CASE(BoxI) {
    COLD(R.ar = rt.arena.allocate(4); if (R.ar) rt.arena.storeI32(R.ar, R.ia));
    NEXT(4);
  }
  CASE(BoxF) {
    COLD(R.ar = rt.arena.allocate(4); if (R.ar) rt.arena.storeF32(R.ar, static_cast<float>(R.fa)));
    NEXT(4);
  }
  CASE(Unbox) {
    COLD(rt.arena.free(R.ar); R.ar = 0);
    NEXT(4);
  }
  CASE(Reserve) {
    const uint32_t n = static_cast<uint32_t>(OP1);
    ip += 8;
    if (n != 0 && static_cast<uint64_t>(sp) + n >= static_cast<uint64_t>(kStackSlots))
      RAISE(kErrStackOverflow);
    COLD(std::memset(base + stk + 4u * static_cast<uint32_t>(R.sp + 1), 0, 4u * n));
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
  // Slot arithmetic wraps like every VM address (FP comes from the stack and may be anything).
  CASE(Local) {
    ar = stk + 4u * (static_cast<uint32_t>(fp) + static_cast<uint32_t>(OP1));
#if VESPRA_COMPUTED_GOTO
    // A local's address is almost always followed by a load or store through it: read the next
    // word here (exactly as dispatch would) and run those inline, saving an indirect jump.
    ip += 8;
    if (static_cast<uint32_t>(ip - codeBase) >= codeLimit) goto badAddress;
    op = static_cast<uint32_t>(LD(ip));
    if (op == kOpLdA) {
      ia = ar ? LD(ar) : 0;
      NEXT(4);
    }
    if (op == kOpStA) {
      if (ar) ST(ar, ia);
      NEXT(4);
    }
    if (op == kOpLdfA) {
      fa = ar ? loadF32(base, ar) : 0.0;
      NEXT(4);
    }
    if (op == kOpStfA) {
      if (ar) storeF32(base, ar, static_cast<float>(fa));
      NEXT(4);
    }
    if (op >= kOpcodeCount) goto badOpcode;
    goto* kLabels[op];
#else
    NEXT(8);
#endif
  }
  CASE(Stk) {
    ar = stk + 4u * (static_cast<uint32_t>(sp) + static_cast<uint32_t>(OP1));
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
    COLD(R.ia = floatToInt(power(R.ia, R.ib)));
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
  CASE(FAbs) {
    fa = std::fabs(fa);
    NEXT(4);
  }
  CASE(FSgn) {
    fa = (fa > 0) - (fa < 0);
    NEXT(4);
  }
  // The libm routines are calls.
  CASE(Floor) { COLD(R.fa = std::floor(R.fa)); NEXT(4); }
  CASE(Ceil) { COLD(R.fa = std::ceil(R.fa)); NEXT(4); }
  CASE(Fix) { COLD(R.fa = std::trunc(R.fa)); NEXT(4); }
  CASE(Frac) { COLD(R.fa = R.fa - std::trunc(R.fa)); NEXT(4); }
  CASE(Round) { COLD(R.fa = std::nearbyint(R.fa)); NEXT(4); }
  CASE(Tan) { COLD(R.fa = std::tan(R.fa)); NEXT(4); }
  CASE(Atan) { COLD(R.fa = std::atan(R.fa)); NEXT(4); }
  CASE(Cos) { COLD(R.fa = std::cos(R.fa)); NEXT(4); }
  CASE(Sin) { COLD(R.fa = std::sin(R.fa)); NEXT(4); }
  CASE(Exp) { COLD(R.fa = std::exp(R.fa)); NEXT(4); }
  CASE(Exp2) { COLD(R.fa = std::exp2(R.fa)); NEXT(4); }
  CASE(Exp10) { COLD(R.fa = std::pow(10.0, R.fa)); NEXT(4); }
  CASE(Log) { COLD(R.fa = std::log(R.fa)); NEXT(4); }
  CASE(Log2) { COLD(R.fa = std::log2(R.fa)); NEXT(4); }
  CASE(Log10) { COLD(R.fa = std::log10(R.fa)); NEXT(4); }
  CASE(Sqr) { COLD(if (R.fa >= 0) R.fa = std::sqrt(R.fa)); NEXT(4); }  // a negative FA stays
  CASE(FMod) { COLD(R.fa = R.fb == 0 ? 0.0 : std::fmod(R.fa, R.fb)); NEXT(4); }
  CASE(FPow) { COLD(R.fa = power(R.fa, R.fb)); NEXT(4); }
  CASE(Val) { COLD(R.fa = textToNumber(strings.get(static_cast<StringHandle>(R.ia)))); NEXT(4); }
  CASE(FAdd) {
    fa += fb;
    NEXT(4);
  }
  CASE(FSub) {
    fa -= fb;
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
  CASE(StrA) {
    COLD(R.ia = static_cast<int32_t>(literal(rt, R.ip)));
    if (OP2 < 0) SPEND();  // a negative padded count steps back: a transfer like a jump
    NEXT(12 + static_cast<uint32_t>(OP2));
  }
  CASE(StrB) {
    COLD(R.ib = static_cast<int32_t>(literal(rt, R.ip)));
    if (OP2 < 0) SPEND();  // a negative padded count steps back: a transfer like a jump
    NEXT(12 + static_cast<uint32_t>(OP2));
  }
  CASE(CopyA) {
    if (ia) COLD(R.ia = copyString(rt, R.ia));
    NEXT(4);
  }
  CASE(CopyB) {
    if (ib) COLD(R.ib = copyString(rt, R.ib));
    NEXT(4);
  }
  CASE(Cat) {
    COLD(R.ia = concatenate(rt, R.ia, R.ib));
    NEXT(4);
  }
  CASE(IToS) {
    COLD(R.ia = static_cast<int32_t>(strings.createFrom(intToText(R.ia))));
    NEXT(4);
  }
  CASE(FToS) {
    COLD(R.ia = static_cast<int32_t>(strings.createFrom(numberToText(R.fa, kFloatDigits))));
    NEXT(4);
  }
  CASE(SStore) {
    COLD(stringStore(rt, R));
    NEXT(4);
  }
  CASE(SFreeA) {
    COLD(strings.free(static_cast<StringHandle>(R.ia)); R.ia = 0);
    NEXT(4);
  }
  CASE(SFreeB) {
    COLD(strings.free(static_cast<StringHandle>(R.ib)); R.ib = 0);
    NEXT(4);
  }
  CASE(SEq) {
    COLD(R.ia = strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) == 0);
    NEXT(4);
  }
  CASE(SNe) {
    COLD(R.ia = strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) != 0);
    NEXT(4);
  }
  CASE(SLt) {
    COLD(R.ia = strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) < 0);
    NEXT(4);
  }
  CASE(SGt) {
    COLD(R.ia = strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) > 0);
    NEXT(4);
  }

  // ---- objects ----
  CASE(Elem) {
    ip += 4;
    if (!ia) {
      ar = 0;
      DISPATCH();
    }
    SPILL();
    const bool ok = elementOp(rt, R, stk, ElementOp::kAddress);
    FILL();
    if (!ok) RAISE_PENDING();
    DISPATCH();
  }
  CASE(EnumReset) {
    ip += 4;
    if (!ia) DISPATCH();
    SPILL();
    const bool ok = elementOp(rt, R, stk, ElementOp::kReset);
    FILL();
    if (!ok) RAISE_PENDING();
    DISPATCH();
  }
  CASE(EnumStep) {
    ip += 4;
    if (!ia) {
      ar = 0;
      DISPATCH();
    }
    SPILL();
    const bool ok = elementOp(rt, R, stk, ElementOp::kStep);
    FILL();
    if (!ok) RAISE_PENDING();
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
    COLD(R.ia = static_cast<int32_t>(objects.create(loadI32(base, R.ip + 4))));
    NEXT(8);
  }
  CASE(Adopt) {
    if (ia) COLD(objects.setParent(static_cast<ObjectHandle>(R.ia), R.self));
    NEXT(4);
  }
  CASE(AddRef) {
    COLD(objects.addRef(static_cast<ObjectHandle>(R.ia)));
    NEXT(4);
  }
  CASE(OStore) {
    COLD(objectStore(rt, R));
    NEXT(4);
  }
  CASE(RelA) {
    COLD(objects.release(static_cast<ObjectHandle>(R.ia)); R.ia = 0);
    NEXT(4);
  }
  CASE(RelB) {
    COLD(objects.release(static_cast<ObjectHandle>(R.ib)); R.ib = 0);
    NEXT(4);
  }
  CASE(Nop) { NEXT(4); }
  CASE(Reparent) {
    if (ia) COLD(moveUnderParentOfSelf(rt, static_cast<ObjectHandle>(R.ia), R.self));
    NEXT(4);
  }

  // ---- calls ----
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
  CASE(NCall) {
    callKind = CallKind::kNative;
    goto dynamicCall;
  }
  CASE(LCall) {
    callKind = CallKind::kLatent;
    goto dynamicCall;
  }
  CASE(DCall) {
    callKind = CallKind::kByEntry;
    goto dynamicCall;
  }
  CASE(SNCall) {
    callKind = CallKind::kNative;
    goto staticCall;
  }
  CASE(SLCall) {
    callKind = CallKind::kLatent;
    goto staticCall;
  }
  CASE(SCall) {
    callKind = CallKind::kByEntry;
    goto staticCall;
  }
  CASE(GCall) {
    // Global functions have no receiver: IA is handed over as it is, null or not.
    ip += 8;
    SPILL();
    if (!invokeNative(rt, R, stk, true, static_cast<uint32_t>(loadI32(base, R.ip - 4)), status)) {
      FILL();
      RAISE(kErrInternal);
    }
    FILL();
    if (rt.error.code) RAISE_PENDING();
    DISPATCH();
  }

dynamicCall:
  len = 8;
  if (!liveObject(objects, ia)) goto nullReceiver;
  entry = methodEntry(rt, objects.classOf(static_cast<ObjectHandle>(ia)), OP1);
  newData = objects.data(static_cast<ObjectHandle>(ia));
  goto methodCall;

staticCall:
  len = 12;
  if (!liveObject(objects, ia)) goto nullReceiver;
  entry = methodEntry(rt, OP1, OP2);
  newData = OP1 > 0 ? objects.data(static_cast<ObjectHandle>(ia)) : 0;
  goto methodCall;

methodCall:
  // ncall/sncall name a native method, lcall/slcall a latent one, dcall/scall take the entry's word.
  if (!entry) {
    ip += len;
    RAISE(kErrInternal);
  }
  if (callKind == CallKind::kByEntry) {
    if (entry->kind == kHandlerScript) {
      target = entry->handler;
      goto scriptCall;
    }
    if (entry->kind != kHandlerNative) NEXT(len);  // neither native nor script: no call
    if (entry->latent) callKind = CallKind::kLatent;
  } else if (entry->kind != kHandlerNative) {
    ip += len;
    RAISE(kErrInternal);
  }
  if (callKind == CallKind::kLatent && !taskMode) {
    ip += len;
    RAISE(kErrLatent);
  }
  SPILL();
  if (!invokeNative(rt, R, stk, false, entry->handler, status)) {
    FILL();
    ip += len;
    RAISE(kErrInternal);
  }
  FILL();
  if (callKind == CallKind::kLatent) {
    if (status & 1)
      rt.task.flags |= kTaskLatentWaiting;
    else
      rt.task.flags &= ~static_cast<uint32_t>(kTaskLatentWaiting);
    if (!rt.error.code && status == kLatentWaiting) {
      // Not finished: let the frame step run, then make the same call again.
      SPILL();
      if (!latentWait(rt, R)) return;
      FILL();
      SPEND();
      DISPATCH();
    }
  }
  ip += len;
  if (rt.error.code) RAISE_PENDING();
  DISPATCH();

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

finished:
  SPILL();
  return;

#undef SPILL
#undef FILL
#undef COLD
#undef LD
#undef ST
#undef SLOT
#undef OP1
#undef OP2
#undef OP3
#undef POP
#undef PUSH
#undef RAISE
#undef RAISE_PENDING
#undef SPEND
#undef CASE
#undef DISPATCH
#undef NEXT
}

}  // namespace

int32_t run(Runtime& rt, ObjectHandle self, VmAddr code, VmAddr stack, int32_t argc) {
  if (gRunDepth >= kMaxNestedRuns) {
    rt.error.raise(kErrStackOverflow);
    return 0;
  }
  const DepthGuard depthGuard;
  TaskState& task = rt.task;
  const bool taskMode = code == 0;
  Regs R;
  VmAddr stk = 0, ownStack = 0;

  if (taskMode) {
    if (!task.ip || !task.stack) return task.ia;
    R.ip = task.ip;
    R.selfData = task.selfData;
    R.ia = task.ia;
    R.ib = task.ib;
    R.fa = task.fa;
    R.fb = task.fb;
    R.ar = task.ar;
    R.sp = clampStackIndex(task.sp);
    R.fp = task.fp;
    R.self = task.self;
    stk = task.stack;
  } else {
    if (stack) {
      if (argc < 0 || argc > kStackSlots - 5) {
        rt.error.raise(kErrStackOverflow);
        return 0;
      }
      stk = stack;
      // A frame header of four zero slots: returning from it ends the run.
      std::memset(rt.arena.ptr(stk + 4u * static_cast<uint32_t>(argc + 1)), 0, 16);
      R.sp = R.fp = argc + 4;
    } else {
      stk = ownStack = rt.arena.allocate(4u * kStackSlots);
      if (!stk) {
        rt.error.raise(kErrOutOfMemory);
        return 0;
      }
    }
    R.ip = code;
    R.self = self;
    R.selfData = rt.objects->data(self);
  }
  R.slice.start(task.slice);
  R.countdown = R.slice.batch;

  execute(rt, R, stk, taskMode);

  if (taskMode) {
    task.ip = R.ip;
    task.selfData = R.selfData;
    task.ia = R.ia;
    task.ib = R.ib;
    task.fa = R.fa;
    task.fb = R.fb;
    task.ar = R.ar;
    task.sp = R.sp;
    task.fp = R.fp;
    task.self = R.self;
    // An untrapped exception goes to the trap slot. Without one the slot keeps the last trapped
    // exception: a finished main task has no script left to look at it, but the run's owner can.
    if (R.hasPending) storeTrap(rt, R.pending);
  }
  if (R.hasPending) {
    if (taskMode) task.ip = 0;
    reportError(rt, R.pending);  // shows nothing when the exception could not be made
    if (!taskMode) rt.objects->release(R.pending);
  }
  // Native callers of script methods (dispatch, destructors) learn that the method failed. Set last:
  // releasing the exception above may run other special methods.
  if (!taskMode) rt.callFailed = R.hasPending;
  if (ownStack) rt.arena.free(ownStack);
  return R.ia;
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
