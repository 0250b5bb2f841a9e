// The run loop: one function whose locals are the registers, dispatching through a 167-entry label
// table (computed goto) or, where the compiler has none, a switch. Both come from the opcode table.
//
// Every memory access goes through the arena (base + 32-bit offset), so no address a script computes
// can reach outside it. Integer, float, stack and jump instructions are inline; strings, objects and
// native routines are called out.
#include "core/interpreter.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "core/exceptions.h"
#include "core/fast_kinds.h"
#include "core/global_function_table.h"
#include "core/interpreter_support.h"
#include "core/native.h"
#include "core/number_text.h"
#include "core/object_store.h"
#include "core/opcodes.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "platform/stack_room.h"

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
int32_t runDepth() { return gRunDepth; }

bool spendBudget(Runtime& rt, uint64_t transfers) {
  if (gBudget > transfers) {
    gBudget -= transfers;
    return true;
  }
  gBudget = 1;  // the next transfer stops every run (0 would wrap to unlimited)
  rt.stopFlag = true;
  return false;
}
void setFastLoop(bool on) { FastCode::allow(on); }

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

// Compares the text of h with the literal at ip (as literal() would make it): below, equal or above 0.
// The fast loop's (unused in the portable build, which has none).
[[gnu::noinline, maybe_unused]] int compareWithLiteral(Runtime& rt, int32_t h, VmAddr ip) {
  const TaskState& task = rt.task;
  const uint32_t offset = ip - task.codeBase + 12;
  const uint32_t inside = offset < task.codeSize ? task.codeSize - offset : 0;
  const uint32_t wanted = rt.arena.loadU32(ip + 4);
  const uint32_t n = wanted < inside ? wanted : inside;
  return StringTable::compare(rt.strings.get(static_cast<StringHandle>(h)),
                              std::string_view(reinterpret_cast<const char*>(rt.arena.ptr(ip + 12)), n));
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

// The fast loop's s = s + "text" on the local at R.ar (not null): strb, lda, copya, cat, sfreeb,
// sstore in the order the code has them, the literal first or after the copy.
[[gnu::noinline, maybe_unused]] void appendToLocal(Runtime& rt, Regs& R, bool literalFirst, VmAddr literalAt) {
  StringTable& strings = rt.strings;
  if (literalFirst) R.ib = static_cast<int32_t>(literal(rt, literalAt));
  const auto old = static_cast<StringHandle>(rt.arena.loadI32(R.ar));
  R.ia = static_cast<int32_t>(old);
  if (old) {
    chargeBytes(strings.length(old));
    // A stale number in the local may name the literal just made: that one is copied.
    const bool unread = !literalFirst || old != static_cast<StringHandle>(R.ib);
    R.ia = static_cast<int32_t>(unread ? strings.take(old) : strings.copy(old));
  }
  if (!literalFirst) R.ib = static_cast<int32_t>(literal(rt, literalAt));
  R.ia = concatenate(rt, R.ia, R.ib);
  strings.free(static_cast<StringHandle>(R.ib));
  R.ib = 0;
  stringStore(rt, R);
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
inline NativeHandler nativeHandler(const Runtime& rt, bool global, uint32_t routine) {
  return global ? (rt.globals ? rt.globals->handler(static_cast<int32_t>(routine)) : nullptr)
                : NativeRoutineTable::instance().at(routine);
}

// The same with the routine itself (the fast loop keeps it per call site).
[[gnu::noinline]] void invokeHandler(Runtime& rt, Regs& R, VmAddr stk, NativeHandler h, int32_t& status) {
  const NativeOutcome out = callNative(rt, h, static_cast<ObjectHandle>(R.ia), stk, R.sp, R.ia, R.fa);
  R.ia = out.ia;
  R.fa = out.fa;
  status = out.status;
}

bool invokeNative(Runtime& rt, Regs& R, VmAddr stk, bool global, uint32_t routine, int32_t& status) {
  const NativeHandler h = nativeHandler(rt, global, routine);
  if (!h) return false;
  invokeHandler(rt, R, stk, h, status);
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

// What each instruction of VESPRA_FAST_STRAIGHT_OPS does: one body serves both loops and every
// fused form (OPA is the first operand).
#define OP_BODY_Nop (void)0
#define OP_BODY_PeekAr ar = sp > 0 ? static_cast<VmAddr>(LD(SLOT(sp))) : 0
#define OP_BODY_PopAr ar = static_cast<VmAddr>(POP())
#define OP_BODY_Glob ar = rt.task.globals + static_cast<uint32_t>(OPA)
#define OP_BODY_Field ar = selfData + static_cast<uint32_t>(OPA)
#define OP_BODY_Stk ar = stk + 4u * (static_cast<uint32_t>(sp) + static_cast<uint32_t>(OPA))
#define OP_BODY_Deref if (ar) ar = static_cast<VmAddr>(LD(ar))
#define OP_BODY_PopA ia = POP()
#define OP_BODY_PopB ib = POP()
#define OP_BODY_Ar2A ia = static_cast<int32_t>(ar)
#define OP_BODY_LiA ia = OPA
#define OP_BODY_LiA2 ia = OPA
#define OP_BODY_LiB ib = OPA
#define OP_BODY_LdA ia = ar ? LD(ar) : 0
#define OP_BODY_LdB ib = ar ? LD(ar) : 0
#define OP_BODY_BoolA ia = ia != 0
#define OP_BODY_BtoA ia = ib
#define OP_BODY_AtoB ib = ia
#define OP_BODY_Swap std::swap(ia, ib)
#define OP_BODY_F2iA ia = floatToInt(fa)
#define OP_BODY_F2iB ib = floatToInt(fb)
#define OP_BODY_NegA ia = wrapNeg(ia)
#define OP_BODY_NegB ib = wrapNeg(ib)
#define OP_BODY_NotA ia = ~ia
#define OP_BODY_NotB ib = ~ib
#define OP_BODY_IncA ia = wrapAdd(ia, 1)
#define OP_BODY_IncB ib = wrapAdd(ib, 1)
#define OP_BODY_DecA ia = wrapAdd(ia, -1)
#define OP_BODY_DecB ib = wrapAdd(ib, -1)
#define OP_BODY_AbsA if (ia < 0) ia = wrapNeg(ia)
#define OP_BODY_SgnA ia = (ia > 0) - (ia < 0)
#define OP_BODY_Add ia = wrapAdd(ia, ib)
#define OP_BODY_Sub ia = wrapSub(ia, ib)
#define OP_BODY_Mul ia = wrapMul(ia, ib)
#define OP_BODY_Shl ia = shiftLeft(ia, ib)
#define OP_BODY_Shr ia = ia >> (ib & 31)
#define OP_BODY_ShlI ia = shiftLeft(ia, OPA)
#define OP_BODY_ShrI ia = ia >> (OPA & 31)
#define OP_BODY_Eq ia = ia == ib
#define OP_BODY_Ne ia = ia != ib
#define OP_BODY_Lt ia = ia < ib
#define OP_BODY_Le ia = ia <= ib
#define OP_BODY_Gt ia = ia > ib
#define OP_BODY_Ge ia = ia >= ib
#define OP_BODY_BitAnd ia &= ib
#define OP_BODY_BitOr ia |= ib
#define OP_BODY_BitXor ia ^= ib
#define OP_BODY_LNot ia = ia == 0
#define OP_BODY_LAnd ia = ia != 0 && ib != 0
#define OP_BODY_LOr ia = ia != 0 || ib != 0
#define OP_BODY_LXor ia = ia != ib
#define OP_BODY_LfA fa = bitsToFloat(OPA)
#define OP_BODY_LfB fb = bitsToFloat(OPA)
#define OP_BODY_LdfA fa = ar ? loadF32(base, ar) : 0.0
#define OP_BODY_LdifA fa = ar ? LD(ar) : 0.0
#define OP_BODY_LdfB fb = ar ? loadF32(base, ar) : 0.0
#define OP_BODY_LdifB fb = ar ? LD(ar) : 0.0
#define OP_BODY_Fb2Fa fa = fb
#define OP_BODY_Fa2Fb fb = fa
#define OP_BODY_FSwap std::swap(fa, fb)
#define OP_BODY_PopFa fa = bitsToFloat(POP())
#define OP_BODY_PopFb fb = bitsToFloat(POP())
#define OP_BODY_I2fA fa = ia
#define OP_BODY_I2fB fb = ib
#define OP_BODY_FNegA fa = -fa
#define OP_BODY_FNegB fb = -fb
#define OP_BODY_FIncA fa += 1
#define OP_BODY_FIncB fb += 1
#define OP_BODY_FDecA fa -= 1
#define OP_BODY_FDecB fb -= 1
#define OP_BODY_FAbs fa = std::fabs(fa)
#define OP_BODY_FSgn fa = (fa > 0) - (fa < 0)
#define OP_BODY_FAdd fa += fb
#define OP_BODY_FSub fa -= fb
#define OP_BODY_FMul fa *= fb
#define OP_BODY_FEq ia = fa == fb
#define OP_BODY_FNe ia = fa != fb
#define OP_BODY_FLt ia = fa < fb
#define OP_BODY_FLe ia = fa <= fb
#define OP_BODY_FGt ia = fa > fb
#define OP_BODY_FGe ia = fa >= fb
#define OP_BODY_Self ia = static_cast<int32_t>(self)

// Pushes: the value; they fail only when the stack is full.
#define VESPRA_PUSH_OPS(X)                   \
  X(PushAr, static_cast<int32_t>(ar))        \
  X(PushA, ia)                               \
  X(PushB, ib)                               \
  X(PushFa, floatToBits(fa))                 \
  X(PushFb, floatToBits(fb))

// Stores through AR (nothing when AR is null): the value and how it is written.
#define VESPRA_STORE_OPS(X)                             \
  X(StA, storeI32(base, ar, ia))                        \
  X(StB, storeI32(base, ar, ib))                        \
  X(StfA, storeF32(base, ar, static_cast<float>(fa)))   \
  X(StfB, storeF32(base, ar, static_cast<float>(fb)))

// Arena access by VM address, and the value stack (slot i at stk + 4 i; slot 0 is never used).
#define LD(a) loadI32(base, (a))
#define ST(a, v) storeI32(base, (a), (v))
#define SLOT(i) (stk + 4u * static_cast<uint32_t>(i))
#define POP() (sp > 0 ? LD(SLOT(sp--)) : 0)
// Slot arithmetic wraps like every VM address (FP comes from the stack and may be anything).
#define LOCAL_ADDRESS(n) (stk + 4u * (static_cast<uint32_t>(fp) + static_cast<uint32_t>(n)))

// The method a dynamic call site names for the receiver's class, cached in the record per class.
inline const MethodEntry* siteMethod(const Runtime& rt, const ObjectStore& objects, FastOp* site, int32_t receiver) {
  const ClassId cls = objects.classOf(static_cast<ObjectHandle>(receiver));
  if (cls == site->cachedClass && cls) return site->entry;
  const MethodEntry* const e = methodEntry(rt, cls, site->a);
  if (e) {
    site->cachedClass = cls;
    site->entry = e;
  }
  return e;
}

// The element accessor of the receiver's class (found up its parents once per class and site).
inline SubscriptAccessor siteAccessor(const Runtime& rt, const ObjectStore& objects, FastOp* site, int32_t receiver) {
  const ClassId cls = objects.classOf(static_cast<ObjectHandle>(receiver));
  if (cls == site->cachedClass && cls) return site->accessor;
  const SubscriptAccessor accessor = elementRoutines(rt, static_cast<ObjectHandle>(receiver)).accessor;
  if (cls) {
    site->cachedClass = cls;
    site->accessor = accessor;
  }
  return accessor;
}

// Whether the value stack at stk, the globals and the code lie in separate places of the arena.
inline bool apart(const Runtime& rt, VmAddr stk) {
  const uint64_t stack = stk, stackEnd = stack + 4ull * kStackSlots;
  const uint64_t globals = rt.task.globals, globalsEnd = globals + rt.task.globalsSize;
  const uint64_t code = rt.task.codeBase, codeEnd = code + rt.task.codeSize + kCodeTail;
  const auto disjoint = [](uint64_t a, uint64_t aEnd, uint64_t b, uint64_t bEnd) { return aEnd <= b || bEnd <= a; };
  return stack && globals && stackEnd <= (1ull << 32) && globalsEnd <= (1ull << 32) &&
         disjoint(stack, stackEnd, globals, globalsEnd) && disjoint(stack, stackEnd, code, codeEnd) &&
         disjoint(globals, globalsEnd, code, codeEnd);
}

#if VESPRA_COMPUTED_GOTO
// How the fast loop hands back: the plain loop goes on at R's IP, the run stops (the instruction
// budget is spent), or a native routine's error is to be raised (IP is past the call).
enum class FastStop { kContinue, kFinish, kRaisePending };

// The fast loop: runs decoded records from `fo` (no bounds or opcode checks: the decoder made them)
// until one hands back to the plain loop, with R holding the registers and the IP to go on at.
// A separate function, so that its few registers all stay in machine registers. Called with null
// once, to hand over its labels.
[[gnu::noinline]] FastStop runFast(Runtime& rt, Regs& R, VmAddr stk, bool taskMode, const FastOp* fo) {
  static const void* labels[kFastAllKinds];
  if (!fo) {
    for (const void*& label : labels) label = &&F_Exit;
#define FAST_LABEL(id) labels[kOp##id] = &&F_##id;
    VESPRA_FAST_OPS(FAST_LABEL)
#undef FAST_LABEL
    labels[kFastContinue] = &&F_Continue;
#define FUSED_LABEL(p, id, s) labels[kFast##p##id##s] = &&F_##p##id##s;
    VESPRA_FAST_FUSED(FUSED_LABEL)
#undef FUSED_LABEL
#define PAIRED_LABEL(p, id, s, q) labels[kFast##p##id##s##q] = &&F_##p##id##s##q;
    VESPRA_FAST_PAIRED(PAIRED_LABEL)
#undef PAIRED_LABEL
#define NESTED_LABEL(o1, o2, s, q) labels[kFastNest##o1##o2##s##q] = &&F_Nest##o1##o2##s##q;
    VESPRA_FAST_NESTED(NESTED_LABEL)
#undef NESTED_LABEL
    labels[kFastStrBCompare] = &&F_StrBCompare;
    labels[kFastPushStrACompare] = &&F_PushStrACompare;
    labels[kFastBlock] = &&F_Block;
#define REG_LABEL(id) labels[kFastR##id] = &&F_R##id;
    VESPRA_REG_OPS(REG_LABEL)
#undef REG_LABEL
#define REG_PAIRED_LABEL(id, l, r) labels[kFastR##id##l##r] = &&F_R##id##l##r;
    VESPRA_REG_PAIRED(REG_PAIRED_LABEL)
#undef REG_PAIRED_LABEL
    rt.fast.setHandlers(labels);
    return FastStop::kContinue;
  }
  // Only the hot registers are locals; the code block's address and the globals are read from rt
  // where used (rarely), to leave the machine registers to them.
  uint8_t* const base = rt.arena.base();
  VmAddr ar = R.ar;
  int32_t ia = R.ia, ib = R.ib, sp = R.sp, fp = R.fp;
  double fa = R.fa, fb = R.fb;
  // SELF and its data stay in R, as in the plain loop: only calls and a few instructions use them.
  VmAddr& selfData = R.selfData;
  ObjectHandle& self = R.self;
  ObjectStore& objects = *rt.objects;
  VmAddr newData = 0;
  // Outside task mode yield does nothing: a countdown that never runs out in practice (and if it
  // does, the plain loop's yield still does nothing).
  int32_t countdown = taskMode ? R.countdown : INT32_MAX;
  uint32_t resume = 0;
  FastStop stop = FastStop::kContinue;
  // Register-form stretches: their temporaries, and whether the stack, the globals and the code
  // lie apart (then no push, local or global a stretch touches can land in another of them).
  int32_t ti[kBlockTemps];
  double tf[kBlockTemps];
  VmAddr sinkBase[4] = {};  // where a record's result may also go (see makeSink), set by the guard
  double previous = 0;      // the last float result (a P operand)
  // Worked out by the first guard after the run starts or a native routine returns (a native may
  // move the globals), so that native calls pay nothing for it.
  enum : uint8_t { kLayoutUnknown, kLayoutApart, kLayoutOverlapping } layout = kLayoutUnknown;
  // Native calls.
  bool nativeGlobal = false;
  uint32_t routine = 0;
  NativeHandler handler = nullptr;
  goto* fo->handler;

#define OPA (fo->a)
#define FNEXT()           \
  do {                    \
    ++fo;                 \
    goto* fo->handler;    \
  } while (0)
// A call out of the loop: the registers go to R and come back, so that none of them has to live
// across the call (the compiler would otherwise keep some in memory all the time).
#define FCOLD(...)                                                                                 \
  do {                                                                                             \
    R.ar = ar, R.ia = ia, R.ib = ib, R.sp = sp, R.fp = fp, R.fa = fa, R.fb = fb, R.countdown = countdown; \
    __VA_ARGS__;                                                                                   \
    ar = R.ar, ia = R.ia, ib = R.ib, sp = R.sp, fp = R.fp, fa = R.fa, fb = R.fb, countdown = R.countdown; \
  } while (0)
// The plain loop runs the record's instruction from the code block: errors, the end of a slice and
// every other unusual case are left to it.
#define FEXIT()           \
  do {                    \
    resume = fo->pc;      \
    goto leave;           \
  } while (0)
// A store that lands in the code block makes the decoded form stale: the plain loop goes on.
#define FAST_STORE_BODY(store)           \
  if (ar) {                              \
    store;                               \
    if (rt.arena.insideWatch(ar)) {      \
      rt.arena.noteStore(ar);            \
      resume = fo[1].pc;                 \
      goto leave;                        \
    }                                    \
  }                                      \
  FNEXT()
#define FAST_STRAIGHT(id) \
  F_##id : {              \
    OP_BODY_##id;         \
    FNEXT();              \
  }
#define FAST_PUSH(id, value)               \
  F_##id : {                               \
    if (sp >= kStackSlots - 1) FEXIT();    \
    ++sp;                                  \
    ST(SLOT(sp), (value));                 \
    FNEXT();                               \
  }
#define FAST_STORE(id, store) \
  F_##id : {                  \
    FAST_STORE_BODY(store);   \
  }
  VESPRA_FAST_STRAIGHT_OPS(FAST_STRAIGHT)
  VESPRA_PUSH_OPS(FAST_PUSH)
  VESPRA_STORE_OPS(FAST_STORE)
#undef FAST_STRAIGHT
#undef FAST_PUSH
#undef FAST_STORE

F_Line:
  if (rt.stopFlag) FEXIT();
  R.line = fo->a;
  R.file = fo->b;
  FNEXT();
F_Yield:
  if (countdown <= 1) FEXIT();  // the slice ends here: the plain loop runs the step
  --countdown;
  FNEXT();
F_LineYield:  // the plain loop runs both when either would hand over (the line marker again is harmless)
  if (rt.stopFlag || countdown <= 1) FEXIT();
  R.line = fo->a;
  R.file = fo->b;
  --countdown;
  FNEXT();
F_Jz:
  if (ia != 0) FNEXT();
  goto fastTaken;
F_Jnz:
  if (ia == 0) FNEXT();
  goto fastTaken;
F_Jmp:
fastTaken:
  if (--gBudget == 0) {
    resume = fo->pc + static_cast<uint32_t>(fo->b);  // at the jump, as the plain loop stops
    rt.stopFlag = true;
    stop = FastStop::kFinish;
    goto leave;
  }
F_Continue:
fastTakenLinked:
  if (!fo->target) {
    // First time taken: look the target up (decoding it if need be; records never move).
    FastOp* const from = const_cast<FastOp*>(fo);
    FastOp* to = nullptr;
    FCOLD(to = rt.fast.at(rt.arena.base() + rt.task.codeBase, from->targetPc));
    if (!to) {
      resume = from->targetPc;
      goto leave;
    }
    from->target = to;
  }
  fo = fo->target;
  goto* fo->handler;
F_Drop: {
  const int64_t to = static_cast<int64_t>(sp) - fo->a;
  if (to >= kStackSlots) FEXIT();
  sp = to < 0 ? 0 : static_cast<int32_t>(to);
  FNEXT();
}
F_Local:
  ar = LOCAL_ADDRESS(fo->a);
  FNEXT();
  // A local's address and the load through it.
#define FAST_LOCAL_LOAD(id)        \
  F_Local##id : {                  \
    ar = LOCAL_ADDRESS(fo->a);     \
    OP_BODY_##id;                  \
    FNEXT();                       \
  }
  FAST_LOCAL_LOAD(LdA)
  FAST_LOCAL_LOAD(LdfA)
  FAST_LOCAL_LOAD(LdifA)
#undef FAST_LOCAL_LOAD
F_LocalInc:
  ar = LOCAL_ADDRESS(fo->a);
  ia = wrapAdd(ar ? LD(ar) : 0, 1);
  FAST_STORE_BODY(storeI32(base, ar, ia));
F_LocalDec:
  ar = LOCAL_ADDRESS(fo->a);
  ia = wrapAdd(ar ? LD(ar) : 0, -1);
  FAST_STORE_BODY(storeI32(base, ar, ia));
F_LiAPushA:
  if (sp >= kStackSlots - 1) FEXIT();
  ia = fo->a;
  ST(SLOT(++sp), ia);
  FNEXT();
F_LocalLdAPushA:
  if (sp >= kStackSlots - 1) FEXIT();
  ar = LOCAL_ADDRESS(fo->a);
  ia = ar ? LD(ar) : 0;
  ST(SLOT(++sp), ia);
  FNEXT();
F_PushALocalLdAPopB:
  if (sp >= kStackSlots - 1) FEXIT();
  ST(SLOT(sp + 1), ia);  // the slot keeps the pushed value, as after a real push and pop
  ib = ia;
  ar = LOCAL_ADDRESS(fo->a);
  ia = ar ? LD(ar) : 0;
  FNEXT();
F_PushFaLocalLdfAPopFb: {
  if (sp >= kStackSlots - 1) FEXIT();
  const int32_t bits = floatToBits(fa);
  ST(SLOT(sp + 1), bits);
  fb = bitsToFloat(bits);
  ar = LOCAL_ADDRESS(fo->a);
  fa = ar ? loadF32(base, ar) : 0.0;
  FNEXT();
}
F_YieldJmp:
  if (countdown <= 1) FEXIT();
  --countdown;
  goto fastTaken;
F_LiBMod:  // the decoder fuses only a divisor other than 0
  ib = fo->a;
  ia = intMod(ia, ib);
  FNEXT();
F_LiBDiv:
  ib = fo->a;
  ia = intDiv(ia, ib);
  FNEXT();
#define FAST_WITH_OPERAND(p, id, s, operand) \
  F_##p##id##s : {                          \
    operand;                                \
    OP_BODY_##id;                           \
    FNEXT();                                \
  }
#define FAST_LIB(p, id, s) FAST_WITH_OPERAND(p, id, s, ib = fo->a)
#define FAST_POPB(p, id, s) FAST_WITH_OPERAND(p, id, s, ib = POP())
#define FAST_LFB(p, id, s) FAST_WITH_OPERAND(p, id, s, fb = bitsToFloat(fo->a))
#define FAST_POPFB(p, id, s) FAST_WITH_OPERAND(p, id, s, fb = bitsToFloat(POP()))
  VESPRA_FAST_INT_BINARY(FAST_LIB, LiB, )
  VESPRA_FAST_INT_BINARY(FAST_POPB, PopB, )
  VESPRA_FAST_FLOAT_BINARY(FAST_LFB, LfB, )
  VESPRA_FAST_FLOAT_BINARY(FAST_POPFB, PopFb, )
#undef FAST_LIB
#undef FAST_POPB
#undef FAST_LFB
#undef FAST_POPFB
#undef FAST_WITH_OPERAND
  // Compare and branch: the compare's result stays in IA, as it would.
#define FAST_COMPARE_BRANCH(p, id, s, operand, taken) \
  F_##p##id##s : {                                    \
    operand;                                          \
    OP_BODY_##id;                                     \
    if (!(taken)) FNEXT();                            \
    goto fastTaken;                                   \
  }
#define FAST_JZ(p, id, s) FAST_COMPARE_BRANCH(p, id, s, (void)0, ia == 0)
#define FAST_JNZ(p, id, s) FAST_COMPARE_BRANCH(p, id, s, (void)0, ia != 0)
#define FAST_LIB_JZ(p, id, s) FAST_COMPARE_BRANCH(p, id, s, ib = fo->a, ia == 0)
#define FAST_LIB_JNZ(p, id, s) FAST_COMPARE_BRANCH(p, id, s, ib = fo->a, ia != 0)
#define FAST_LFB_JZ(p, id, s) FAST_COMPARE_BRANCH(p, id, s, fb = bitsToFloat(fo->a), ia == 0)
#define FAST_LFB_JNZ(p, id, s) FAST_COMPARE_BRANCH(p, id, s, fb = bitsToFloat(fo->a), ia != 0)
  VESPRA_FAST_INT_COMPARES(FAST_JZ, , Jz)
  VESPRA_FAST_INT_COMPARES(FAST_JNZ, , Jnz)
  VESPRA_FAST_FLOAT_COMPARES(FAST_JZ, , Jz)
  VESPRA_FAST_FLOAT_COMPARES(FAST_JNZ, , Jnz)
  VESPRA_FAST_INT_COMPARES(FAST_LIB_JZ, LiB, Jz)
  VESPRA_FAST_INT_COMPARES(FAST_LIB_JNZ, LiB, Jnz)
  VESPRA_FAST_FLOAT_COMPARES(FAST_LFB_JZ, LfB, Jz)
  VESPRA_FAST_FLOAT_COMPARES(FAST_LFB_JNZ, LfB, Jnz)
#undef FAST_JZ
#undef FAST_JNZ
#undef FAST_LIB_JZ
#undef FAST_LIB_JNZ
#undef FAST_LFB_JZ
#undef FAST_LFB_JNZ
#undef FAST_COMPARE_BRANCH
  // Push records: the left operand is loaded and pushed, the right one loaded into A and moved to B,
  // the left one popped back into A. The slot keeps the pushed value, as after a real push and pop;
  // a right operand read through that very slot sees it. Nothing writes the slot in between, so what
  // the pop reads is the pushed value (a float rounded to single precision): it stays in the register
  // rather than making a round trip through memory. Only a full stack fails, before anything.
#define FAST_OPERAND_INT(kind, v, into)                                   \
  switch (kind) {                                                         \
    case kOperandConstant: into = (v); break;                             \
    case kOperandLocal:                                                   \
      ar = LOCAL_ADDRESS(v);                                              \
      into = ar ? LD(ar) : 0;                                             \
      break;                                                              \
    case kOperandGlobal:                                                  \
      ar = rt.task.globals + static_cast<uint32_t>(v);                    \
      into = ar ? LD(ar) : 0;                                             \
      break;                                                              \
    default: break;                                                       \
  }
#define FAST_OPERAND_FLOAT(kind, v, into)                                 \
  switch (kind) {                                                         \
    case kOperandConstant: into = bitsToFloat(v); break;                  \
    case kOperandLocal:                                                   \
      ar = LOCAL_ADDRESS(v);                                              \
      into = ar ? loadF32(base, ar) : 0.0;                                \
      break;                                                              \
    case kOperandLocalInt:                                                \
      ar = LOCAL_ADDRESS(v);                                              \
      into = ar ? LD(ar) : 0.0;                                           \
      break;                                                              \
    case kOperandGlobal:                                                  \
      ar = rt.task.globals + static_cast<uint32_t>(v);                    \
      into = ar ? loadF32(base, ar) : 0.0;                                \
      break;                                                              \
    case kOperandGlobalInt:                                               \
      ar = rt.task.globals + static_cast<uint32_t>(v);                    \
      into = ar ? LD(ar) : 0.0;                                           \
      break;                                                              \
    default: break;                                                       \
  }
#define FAST_PUSH_OPERANDS()                       \
  if (sp >= kStackSlots - 1) FEXIT();              \
  FAST_OPERAND_INT(fo->left, fo->a, ia);           \
  ST(SLOT(sp + 1), ia);                            \
  FAST_OPERAND_INT(fo->right, fo->c, ib)
  // How a record ends (the suffix of its kind): on to the next record, the branch on the compare's
  // result, or the store of the result into a local (the local is in b).
#define FAST_INTO_LOCAL(store) \
  ar = LOCAL_ADDRESS(fo->b);   \
  FAST_STORE_BODY(store)
#define FAST_END_ FNEXT()
#define FAST_END_Jz     \
  if (ia != 0) FNEXT(); \
  goto fastTaken
#define FAST_END_Jnz    \
  if (ia == 0) FNEXT(); \
  goto fastTaken
#define FAST_END_St FAST_INTO_LOCAL(storeI32(base, ar, ia))
#define FAST_FEND_ FNEXT()
#define FAST_FEND_St FAST_INTO_LOCAL(storeF32(base, ar, static_cast<float>(fa)))
#define FAST_PUSH_BINARY(p, id, s) \
  F_##p##id##s : {                 \
    FAST_PUSH_OPERANDS();          \
    OP_BODY_##id;                  \
    FAST_END_##s;                  \
  }
#define FAST_PUSH_FLOAT(p, id, s)                      \
  F_##p##id##s : {                                     \
    if (sp >= kStackSlots - 1) FEXIT();                \
    FAST_OPERAND_FLOAT(fo->left, fo->a, fa);           \
    fa = static_cast<float>(fa);                       \
    ST(SLOT(sp + 1), floatToBits(fa));                 \
    FAST_OPERAND_FLOAT(fo->right, fo->c, fb);          \
    OP_BODY_##id;                                      \
    FAST_FEND_##s;                                     \
  }
  VESPRA_FAST_INT_BINARY(FAST_PUSH_BINARY, Push, )
  VESPRA_FAST_INT_COMPARES(FAST_PUSH_BINARY, Push, Jz)
  VESPRA_FAST_INT_COMPARES(FAST_PUSH_BINARY, Push, Jnz)
  VESPRA_FAST_INT_ARITH(FAST_PUSH_BINARY, Push, St)
  VESPRA_FAST_FLOAT_BINARY(FAST_PUSH_FLOAT, PushF, )
  VESPRA_FAST_FLOAT_ARITH(FAST_PUSH_FLOAT, PushF, St)
#undef FAST_PUSH_FLOAT
#undef FAST_PUSH_BINARY
F_PushMod:  // the decoder fuses only a constant divisor other than 0
  FAST_PUSH_OPERANDS();
  ia = intMod(ia, ib);
  FNEXT();
F_PushDiv:
  FAST_PUSH_OPERANDS();
  ia = intDiv(ia, ib);
  FNEXT();
F_PushModSt:
  FAST_PUSH_OPERANDS();
  ia = intMod(ia, ib);
  FAST_END_St;
F_PushDivSt:
  FAST_PUSH_OPERANDS();
  ia = intDiv(ia, ib);
  FAST_END_St;
  // The same records for operand pairs of their own (see VESPRA_FAST_PAIRED): the operand loads
  // are spelled out per pair. The suffix says how the record ends.
#define FAST_INT_A(v, into) (void)0
#define FAST_INT_L(v, into)  \
  ar = LOCAL_ADDRESS(v);     \
  into = ar ? LD(ar) : 0
#define FAST_INT_C(v, into) into = (v)
// Left float operands come rounded to single precision, as the push leaves them (a float local is
// already: no conversion back and forth on the way of the value).
#define FAST_FLOAT_A(v, into) into = static_cast<float>(into)
#define FAST_FLOAT_L(v, into) \
  ar = LOCAL_ADDRESS(v);      \
  into = ar ? loadF32(base, ar) : 0.0
#define FAST_FLOAT_I(v, into) \
  ar = LOCAL_ADDRESS(v);      \
  into = static_cast<float>(ar ? LD(ar) : 0)
#define FAST_FLOAT_C(v, into) into = bitsToFloat(v)
#define FAST_LEFT_AC FAST_INT_A
#define FAST_LEFT_AL FAST_INT_A
#define FAST_LEFT_LC FAST_INT_L
#define FAST_LEFT_LL FAST_INT_L
#define FAST_RIGHT_AC FAST_INT_C
#define FAST_RIGHT_AL FAST_INT_L
#define FAST_RIGHT_LC FAST_INT_C
#define FAST_RIGHT_LL FAST_INT_L
#define FAST_FLEFT_AC FAST_FLOAT_A
#define FAST_FLEFT_AL FAST_FLOAT_A
#define FAST_FLEFT_LC FAST_FLOAT_L
#define FAST_FLEFT_LL FAST_FLOAT_L
#define FAST_FLEFT_IC FAST_FLOAT_I
#define FAST_FLEFT_IL FAST_FLOAT_I
#define FAST_FRIGHT_AC FAST_FLOAT_C
#define FAST_FRIGHT_AL FAST_FLOAT_L
#define FAST_FRIGHT_LC FAST_FLOAT_C
#define FAST_FRIGHT_LL FAST_FLOAT_L
#define FAST_FRIGHT_IC FAST_FLOAT_C
#define FAST_FRIGHT_IL FAST_FLOAT_L
#define FAST_PAIRED_INT(p, id, s, q)      \
  F_##p##id##s##q : {                     \
    if (sp >= kStackSlots - 1) FEXIT();   \
    FAST_LEFT_##q(fo->a, ia);             \
    ST(SLOT(sp + 1), ia);                 \
    FAST_RIGHT_##q(fo->c, ib);            \
    OP_BODY_##id;                         \
    FAST_END_##s;                         \
  }
#define FAST_PAIRED_FLOAT(p, id, s, q)                     \
  F_##p##id##s##q : {                                      \
    if (sp >= kStackSlots - 1) FEXIT();                    \
    FAST_FLEFT_##q(fo->a, fa);                             \
    storeF32(base, SLOT(sp + 1), static_cast<float>(fa));  \
    FAST_FRIGHT_##q(fo->c, fb);           \
    OP_BODY_##id;                         \
    FAST_FEND_##s;                        \
  }
  VESPRA_FAST_PAIRED_INT_KINDS(FAST_PAIRED_INT, AC)
  VESPRA_FAST_PAIRED_INT_KINDS(FAST_PAIRED_INT, AL)
  VESPRA_FAST_PAIRED_INT_KINDS(FAST_PAIRED_INT, LC)
  VESPRA_FAST_PAIRED_INT_KINDS(FAST_PAIRED_INT, LL)
  VESPRA_FAST_PAIRED_FLOAT_KINDS(FAST_PAIRED_FLOAT, AC)
  VESPRA_FAST_PAIRED_FLOAT_KINDS(FAST_PAIRED_FLOAT, AL)
  VESPRA_FAST_PAIRED_FLOAT_KINDS(FAST_PAIRED_FLOAT, LC)
  VESPRA_FAST_PAIRED_FLOAT_KINDS(FAST_PAIRED_FLOAT, LL)
  VESPRA_FAST_PAIRED_FLOAT_KINDS(FAST_PAIRED_FLOAT, IC)
  VESPRA_FAST_PAIRED_FLOAT_KINDS(FAST_PAIRED_FLOAT, IL)
  // pushfa, inner, fa2fb, popfa, op2: A pushed (as single precision), the inner record's work above
  // it, then op2 of the pushed value and the inner result.
#define FAST_FLEFT_(v, into)                \
  FAST_OPERAND_FLOAT(fo->left, v, into);    \
  into = static_cast<float>(into)
#define FAST_FRIGHT_(v, into) FAST_OPERAND_FLOAT(fo->right, v, into)
#define FAST_NESTED_FLOAT(o1, o2, s, q)            \
  F_Nest##o1##o2##s##q : {                         \
    if (sp >= kStackSlots - 2) FEXIT();            \
    const float outer = static_cast<float>(fa);    \
    storeF32(base, SLOT(sp + 1), outer);           \
    FAST_FLEFT_##q(fo->a, fa);                     \
    storeF32(base, SLOT(sp + 2), static_cast<float>(fa)); \
    FAST_FRIGHT_##q(fo->c, fb);                    \
    OP_BODY_##o1;                                  \
    fb = fa;                                       \
    fa = outer;                                    \
    OP_BODY_##o2;                                  \
    FAST_FEND_##s;                                 \
  }
  VESPRA_FAST_NESTED(FAST_NESTED_FLOAT)
#undef FAST_NESTED_FLOAT
#undef FAST_PAIRED_INT
#undef FAST_PAIRED_FLOAT
#undef FAST_INT_A
#undef FAST_INT_L
#undef FAST_INT_C
#undef FAST_FLOAT_A
#undef FAST_FLOAT_L
#undef FAST_FLOAT_I
#undef FAST_FLOAT_C
#undef FAST_FLEFT_
#undef FAST_FRIGHT_
#undef FAST_LEFT_AC
#undef FAST_RIGHT_AC
#undef FAST_LEFT_AL
#undef FAST_RIGHT_AL
#undef FAST_LEFT_LC
#undef FAST_RIGHT_LC
#undef FAST_LEFT_LL
#undef FAST_RIGHT_LL
#undef FAST_FLEFT_AC
#undef FAST_FRIGHT_AC
#undef FAST_FLEFT_AL
#undef FAST_FRIGHT_AL
#undef FAST_FLEFT_LC
#undef FAST_FRIGHT_LC
#undef FAST_FLEFT_LL
#undef FAST_FRIGHT_LL
#undef FAST_FLEFT_IC
#undef FAST_FRIGHT_IC
#undef FAST_FLEFT_IL
#undef FAST_FRIGHT_IL
  // The index pushed, the container loaded into A: the element access goes on at fastElem.
F_PushElem:
F_PushElemLdA:
  if (sp >= kStackSlots - 1) FEXIT();
  FAST_OPERAND_INT(fo->left, fo->a, ia);
  ++sp;
  ST(SLOT(sp), ia);
  FAST_OPERAND_INT(fo->right, fo->b, ia);
  goto fastElem;
#undef FAST_PUSH_OPERANDS
#undef FAST_OPERAND_INT
#undef FAST_OPERAND_FLOAT
  // atob, popa, op (and fa2fb, popfa, op): the right operand moves to B, the left one comes back.
#define FAST_ATOB_BINARY(p, id, s) \
  F_##p##id##s : {                 \
    ib = ia;                       \
    ia = POP();                    \
    OP_BODY_##id;                  \
    FAST_END_##s;                  \
  }
#define FAST_FA2FB_BINARY(p, id, s) \
  F_##p##id##s : {                  \
    fb = fa;                        \
    fa = bitsToFloat(POP());        \
    OP_BODY_##id;                   \
    FAST_FEND_##s;                  \
  }
  VESPRA_FAST_INT_BINARY(FAST_ATOB_BINARY, AtoBPopA, )
  VESPRA_FAST_INT_COMPARES(FAST_ATOB_BINARY, AtoBPopA, Jz)
  VESPRA_FAST_INT_COMPARES(FAST_ATOB_BINARY, AtoBPopA, Jnz)
  VESPRA_FAST_INT_ARITH(FAST_ATOB_BINARY, AtoBPopA, St)
  VESPRA_FAST_FLOAT_BINARY(FAST_FA2FB_BINARY, Fa2FbPopFa, )
  VESPRA_FAST_FLOAT_ARITH(FAST_FA2FB_BINARY, Fa2FbPopFa, St)
#undef FAST_FA2FB_BINARY
#undef FAST_ATOB_BINARY
#undef FAST_END_
#undef FAST_END_Jz
#undef FAST_END_Jnz
#undef FAST_END_St
#undef FAST_FEND_
#undef FAST_FEND_St
#undef FAST_INTO_LOCAL
F_LocalStA:
  ar = LOCAL_ADDRESS(fo->a);
  FAST_STORE_BODY(storeI32(base, ar, ia));
F_LocalStfA:
  ar = LOCAL_ADDRESS(fo->a);
  FAST_STORE_BODY(storeF32(base, ar, static_cast<float>(fa)));
F_Mod:
  if (ib == 0) FEXIT();
  ia = intMod(ia, ib);
  FNEXT();
F_Div:
  if (ib == 0) FEXIT();
  ia = intDiv(ia, ib);
  FNEXT();
F_FDiv:
  if (fb == 0) FEXIT();
  fa /= fb;
  FNEXT();
F_Exit:
  FEXIT();

  // ---- the register form (see fast_block.h) ----
  // The guard: everything the stretch would otherwise have to check on the way. A stretch whose
  // guard fails runs in the plain loop from its start.
F_Block: {
  if (layout != kLayoutApart) {
    if (layout == kLayoutUnknown) layout = apart(rt, stk) ? kLayoutApart : kLayoutOverlapping;
    if (layout != kLayoutApart) FEXIT();
  }
  if ((blockFlags(*fo) & kBlockMarker) && rt.stopFlag) FEXIT();
  // SP below 0 fails as a large unsigned number. A countdown of 0 or less (a slice of no time)
  // fails even a stretch without yields: the plain loop runs it then.
  if (static_cast<uint32_t>(sp) + blockDepth(*fo) >= kStackSlots || countdown <= fo->b) FEXIT();
  // Locals from the lowest to the highest, or none.
  if (const int64_t frame = fp; frame + fo->c < 0 || frame + static_cast<int32_t>(fo->targetPc) > sp) FEXIT();
  if (static_cast<uint32_t>(fo->a) > rt.task.globalsSize) FEXIT();
  countdown -= fo->b;
  ti[kRegisterA] = ia, ti[kRegisterB] = ib, tf[kRegisterA] = fa, tf[kRegisterB] = fb;
  sinkBase[kSinkSlot >> 30] = SLOT(sp);
  sinkBase[kSinkLocal >> 30] = LOCAL_ADDRESS(0);
  sinkBase[kSinkGlobal >> 30] = rt.task.globals;
  FNEXT();
}
  // Operands of any kind (the generic records).
#define REG_INT(kind, v, into)                                                          \
  switch (static_cast<int>(kind)) {                                                     \
    case kOperandTemp: into = ti[v]; break;                                             \
    case kOperandConstant: into = (v); break;                                           \
    case kOperandLocal: into = LD(LOCAL_ADDRESS(v)); break;                             \
    case kOperandGlobal: into = LD(rt.task.globals + static_cast<uint32_t>(v)); break;  \
    default: into = 0; break;                                                           \
  }
#define REG_FLOAT(kind, v, into)                                                                   \
  switch (static_cast<int>(kind)) {                                                                \
    case kOperandTemp: into = tf[v]; break;                                                        \
    case kOperandConstant: into = bitsToFloat(v); break;                                           \
    case kOperandLocal: into = loadF32Converted(base, LOCAL_ADDRESS(v)); break;                    \
    case kOperandLocalInt: into = LD(LOCAL_ADDRESS(v)); break;                                     \
    case kOperandLocalIntRounded: into = static_cast<float>(LD(LOCAL_ADDRESS(v))); break;          \
    case kOperandGlobal: into = loadF32Converted(base, rt.task.globals + static_cast<uint32_t>(v)); break; \
    case kOperandGlobalInt: into = LD(rt.task.globals + static_cast<uint32_t>(v)); break;          \
    default: into = 0; break;                                                                      \
  }
  // Operands of the paired records: temporary, local, constant, int local read as a float, none.
#define REG_I_T(v) ti[v]
#define REG_I_L(v) LD(LOCAL_ADDRESS(v))
#define REG_I_C(v) (v)
#define REG_I_N(v) 0
#define REG_F_T(v) tf[v]
#define REG_F_L(v) loadF32Converted(base, LOCAL_ADDRESS(v))
#define REG_F_I(v) static_cast<double>(LD(LOCAL_ADDRESS(v)))
#define REG_F_C(v) static_cast<double>(bitsToFloat(v))
#define REG_F_P(v) previous
#define REG_F_N(v) 0.0
  // A result into its temporary or the register, and into the place it is stored (if any).
#define REG_SINK(bits) \
  if (const uint32_t sink = fo->targetPc) ST(sinkBase[sink >> 30] + static_cast<uint32_t>(sinkValue(sink)), (bits));
#define REG_SET_INT(expr) \
  const int32_t r = expr; \
  ti[fo->b] = r;          \
  REG_SINK(r)
#define REG_SET_FLOAT(expr) \
  const double r = expr;    \
  tf[fo->b] = r;            \
  previous = r; /* for a P operand of the next record */ \
  REG_SINK(floatToBits(r))
  // What each operation computes from x and y, and of which types they and the result are.
#define REG_EXPR_Add wrapAdd(x, y)
#define REG_EXPR_Sub wrapSub(x, y)
#define REG_EXPR_Mul wrapMul(x, y)
#define REG_EXPR_Shl shiftLeft(x, y)
#define REG_EXPR_Shr (x >> (y & 31))
#define REG_EXPR_BitAnd (x & y)
#define REG_EXPR_BitOr (x | y)
#define REG_EXPR_BitXor (x ^ y)
#define REG_EXPR_Eq (x == y)
#define REG_EXPR_Ne (x != y)
#define REG_EXPR_Lt (x < y)
#define REG_EXPR_Le (x <= y)
#define REG_EXPR_Gt (x > y)
#define REG_EXPR_Ge (x >= y)
#define REG_EXPR_LAnd (x != 0 && y != 0)
#define REG_EXPR_LOr (x != 0 || y != 0)
#define REG_EXPR_LXor (x != y)
#define REG_EXPR_Mod intMod(x, y)  // the translation takes only constant divisors other than 0
#define REG_EXPR_Div intDiv(x, y)
#define REG_EXPR_NegA wrapNeg(x)
#define REG_EXPR_NotA (~x)
#define REG_EXPR_IncA wrapAdd(x, 1)
#define REG_EXPR_DecA wrapAdd(x, -1)
#define REG_EXPR_AbsA (x < 0 ? wrapNeg(x) : x)
#define REG_EXPR_SgnA ((x > 0) - (x < 0))
#define REG_EXPR_BoolA (x != 0)
#define REG_EXPR_LNot (x == 0)
#define REG_EXPR_Mov x
#define REG_EXPR_FAdd (x + y)
#define REG_EXPR_FSub (x - y)
#define REG_EXPR_FMul (x * y)
#define REG_EXPR_FDiv (x / y)  // a constant divisor other than 0
#define REG_EXPR_FAddR REG_ROUND(x + y)
#define REG_EXPR_FSubR REG_ROUND(x - y)
#define REG_EXPR_FMulR REG_ROUND(x * y)
#define REG_EXPR_FDivR REG_ROUND(x / y)
#define REG_EXPR_FEq (x == y)
#define REG_EXPR_FNe (x != y)
#define REG_EXPR_FLt (x < y)
#define REG_EXPR_FLe (x <= y)
#define REG_EXPR_FGt (x > y)
#define REG_EXPR_FGe (x >= y)
#define REG_EXPR_FNegA (-x)
#define REG_EXPR_FIncA (x + 1)
#define REG_EXPR_FDecA (x - 1)
#define REG_EXPR_FAbs std::fabs(x)
#define REG_EXPR_FSgn static_cast<double>((x > 0) - (x < 0))
#define REG_EXPR_FMov x
#define REG_ROUND(v) static_cast<double>(bitsToFloat(floatToBits(v)))
#define REG_EXPR_Round REG_ROUND(x)
#define REG_EXPR_I2f static_cast<double>(x)
#define REG_EXPR_F2i floatToInt(x)
  // int, float: the operands' type and the result's.
#define REG_BODY(type, set, id, readX, readY) \
  [[maybe_unused]] const type x = readX;       \
  [[maybe_unused]] const type y = readY;       \
  set(REG_EXPR_##id)
#define REG_BODY_INT_INT(id, readX, readY) REG_BODY(int32_t, REG_SET_INT, id, readX, readY)
#define REG_BODY_FLT_FLT(id, readX, readY) REG_BODY(double, REG_SET_FLOAT, id, readX, readY)
#define REG_BODY_FLT_INT(id, readX, readY) REG_BODY(double, REG_SET_INT, id, readX, readY)
#define REG_READ_INTS()           \
  int32_t x0 = 0, y0 = 0;         \
  REG_INT(fo->left, fo->a, x0);   \
  REG_INT(fo->right, fo->c, y0)
#define REG_READ_FLOATS()         \
  double x0 = 0, y0 = 0;          \
  REG_FLOAT(fo->left, fo->a, x0); \
  REG_FLOAT(fo->right, fo->c, y0)
#define REG_GENERIC_INT_INT(id) \
  REG_READ_INTS();              \
  REG_BODY_INT_INT(id, x0, y0)
#define REG_GENERIC_FLT_FLT(id) \
  REG_READ_FLOATS();            \
  REG_BODY_FLT_FLT(id, x0, y0)
#define REG_GENERIC_FLT_INT(id) \
  REG_READ_FLOATS();            \
  REG_BODY_FLT_INT(id, x0, y0)
#define REG_GENERIC_INT_FLT(id)               \
  int32_t x0 = 0;                             \
  REG_INT(fo->left, fo->a, x0);               \
  [[maybe_unused]] const int32_t x = x0;      \
  REG_SET_FLOAT(REG_EXPR_##id)
#define REG_GENERIC(id, types) \
  F_R##id : {                  \
    REG_GENERIC_##types(id);   \
    FNEXT();                   \
  }
#define REG_GENERIC_INT(id) REG_GENERIC(id, INT_INT)
#define REG_GENERIC_FLT(id) REG_GENERIC(id, FLT_FLT)
#define REG_GENERIC_CMP(id) REG_GENERIC(id, FLT_INT)
  VESPRA_REG_INT_BINARY(REG_GENERIC_INT)
  VESPRA_REG_INT_UNARY(REG_GENERIC_INT)
  VESPRA_REG_FLOAT_BINARY(REG_GENERIC_FLT)
  VESPRA_REG_FLOAT_UNARY(REG_GENERIC_FLT)
  VESPRA_REG_FLOAT_COMPARE(REG_GENERIC_CMP)
  REG_GENERIC(I2f, INT_FLT)
  REG_GENERIC(F2i, FLT_INT)
  // The paired records: the op's types from the list it is in.
#define REG_PAIRED_INT(id, l, r)                                   \
  F_R##id##l##r : {                                                \
    REG_BODY_INT_INT(id, REG_I_##l(fo->a), REG_I_##r(fo->c));      \
    FNEXT();                                                       \
  }
#define REG_PAIRED_FLT(id, l, r)                                   \
  F_R##id##l##r : {                                                \
    REG_BODY_FLT_FLT(id, REG_F_##l(fo->a), REG_F_##r(fo->c));      \
    FNEXT();                                                       \
  }
#define REG_PAIRED_CMP(id, l, r)                                   \
  F_R##id##l##r : {                                                \
    REG_BODY_FLT_INT(id, REG_F_##l(fo->a), REG_F_##r(fo->c));      \
    FNEXT();                                                       \
  }
#define REG_PAIRED_FLOAT(id, l, r) REG_PAIRED_FLOAT_##id(id, l, r)
#define REG_PAIRED_FLOAT_FAdd REG_PAIRED_FLT
#define REG_PAIRED_FLOAT_FSub REG_PAIRED_FLT
#define REG_PAIRED_FLOAT_FMul REG_PAIRED_FLT
#define REG_PAIRED_FLOAT_FDiv REG_PAIRED_FLT
#define REG_PAIRED_FLOAT_FAddR REG_PAIRED_ROUNDED
#define REG_PAIRED_FLOAT_FSubR REG_PAIRED_ROUNDED
#define REG_PAIRED_FLOAT_FMulR REG_PAIRED_ROUNDED
#define REG_PAIRED_FLOAT_FDivR REG_PAIRED_ROUNDED
  // A rounded result of two single-precision operands (float locals, constants) is the operation in
  // single precision: the double result of two floats rounded to float is the float result (for
  // +, -, * and /, double has more than twice float's precision), and a signalling NaN comes out
  // quiet either way. It spares the conversions on a loop's float variable.
#define REG_S_L(v) std::bit_cast<float>(LD(LOCAL_ADDRESS(v)))
#define REG_S_C(v) std::bit_cast<float>(static_cast<int32_t>(v))
#define REG_S_J(v) static_cast<float>(LD(LOCAL_ADDRESS(v)))
#define REG_SINGLE_FAddR (x + y)
#define REG_SINGLE_FSubR (x - y)
#define REG_SINGLE_FMulR (x * y)
#define REG_SINGLE_FDivR (x / y)
#define REG_PAIRED_ROUNDED(id, l, r) REG_PAIRED_ROUNDED_##l##r(id, l, r)
#define REG_PAIRED_ROUNDED_SINGLE(id, l, r)                              \
  F_R##id##l##r : {                                                    \
    const float x = REG_S_##l(fo->a), y = REG_S_##r(fo->c);            \
    REG_SET_FLOAT(static_cast<double>(REG_SINGLE_##id));                \
    FNEXT();                                                           \
  }
#define REG_PAIRED_ROUNDED_LC REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_CL REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_LL REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_JC REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_CJ REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_JL REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_LJ REG_PAIRED_ROUNDED_SINGLE
#define REG_PAIRED_ROUNDED_TT REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_TL REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_TC REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_LT REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_CT REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_IT REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_IL REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_IC REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_PT REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_TP REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_PC REG_PAIRED_FLT
#define REG_PAIRED_ROUNDED_LP REG_PAIRED_FLT
#define REG_PAIRED_FLOAT_FEq REG_PAIRED_CMP
#define REG_PAIRED_FLOAT_FNe REG_PAIRED_CMP
#define REG_PAIRED_FLOAT_FLt REG_PAIRED_CMP
#define REG_PAIRED_FLOAT_FLe REG_PAIRED_CMP
#define REG_PAIRED_FLOAT_FGt REG_PAIRED_CMP
#define REG_PAIRED_FLOAT_FGe REG_PAIRED_CMP
#define REG_PAIRED_FLOAT_Round REG_PAIRED_FLT
#define REG_PAIRED_FLOAT_FMov REG_PAIRED_FLT
  VESPRA_REG_PAIRED_INT_KINDS(REG_PAIRED_INT)
  VESPRA_REG_PAIRED_FLOAT_KINDS(REG_PAIRED_FLOAT)
F_RStore: {
  int32_t y;
  REG_INT(fo->right, fo->c, y);
  ST(fo->left == kOperandLocal ? LOCAL_ADDRESS(fo->a) : rt.task.globals + static_cast<uint32_t>(fo->a), y);
  FNEXT();
}
F_RStoreF: {
  double y;
  REG_FLOAT(fo->right, fo->c, y);
  storeF32(base, fo->left == kOperandLocal ? LOCAL_ADDRESS(fo->a) : rt.task.globals + static_cast<uint32_t>(fo->a),
           static_cast<float>(y));
  FNEXT();
}
  // AR and the line marker as a tail or an exit leaves them.
#define REG_TAIL_STATE()                                                                          \
  if (fo->left == kOperandLocal) ar = LOCAL_ADDRESS(fo->a);                                       \
  else if (fo->left == kOperandGlobal) ar = rt.task.globals + static_cast<uint32_t>(fo->a);        \
  if (fo->right == kOperandConstant) {                                                            \
    R.line = fo->c;                                                                               \
    R.file = static_cast<int32_t>(fo->targetPc);                                                  \
  }
F_RTail:
  ia = ti[fo->tail.from[0]], ib = ti[fo->tail.from[1]], fa = tf[fo->tail.from[2]], fb = tf[fo->tail.from[3]];
  REG_TAIL_STATE();
  sp += fo->b;
  FNEXT();
F_RLoop:
  ia = ti[fo->tail.from[0]], ib = ti[fo->tail.from[1]], fa = tf[fo->tail.from[2]], fb = tf[fo->tail.from[3]];
  REG_TAIL_STATE();
  // The next pass, when the guard would pass it: nothing else it checks can have changed (SP, the
  // frame, the globals and the layout stay as they were: no native routine runs in a stretch).
  if (countdown > fo->tail.yields && !(fo->right == kOperandConstant && rt.stopFlag) && gBudget > 1) {
    --gBudget;  // the jump's
    countdown -= fo->tail.yields;
    ti[kRegisterA] = ia, ti[kRegisterB] = ib, tf[kRegisterA] = fa, tf[kRegisterB] = fb;
    fo += fo->b;
    goto* fo->handler;
  }
  FNEXT();
  // A conditional jump inside a stretch: taken, it goes to its exit's records.
#define REG_EXIT_IF(taken) \
  if (taken) {             \
    fo += fo->b;           \
    goto* fo->handler;     \
  }                        \
  FNEXT()
F_RExitZ: {
  int32_t x = 0;
  REG_INT(fo->left, fo->a, x);
  REG_EXIT_IF(x == 0);
}
F_RExitNz: {
  int32_t x = 0;
  REG_INT(fo->left, fo->a, x);
  REG_EXIT_IF(x != 0);
}
#define REG_PAIRED_EXIT(id, l, r) \
  F_R##id##l##r : {               \
    const int32_t x = REG_I_##l(fo->a); \
    REG_EXIT_IF(REG_TAKEN_##id);  \
  }
#define REG_TAKEN_ExitZ (x == 0)
#define REG_TAKEN_ExitNz (x != 0)
  VESPRA_REG_PAIRED_EXIT_KINDS(REG_PAIRED_EXIT)
F_RExitRegs:
  REG_INT(fo->left, fo->a, ia);
  REG_INT(fo->right, fo->c, ib);
  FNEXT();
F_RExitFRegs:
  REG_FLOAT(fo->left, fo->a, fa);
  REG_FLOAT(fo->right, fo->c, fb);
  FNEXT();
F_RSlots: {
  const VmAddr slots = sinkBase[kSinkSlot >> 30];
  ST(slots + fo->targetPc, fo->a);
  if (fo->b) ST(slots + static_cast<uint32_t>(fo->b), fo->c);
  FNEXT();
}
F_RExitTail:
  REG_TAIL_STATE();
  sp += fo->b;
  countdown += fo->tail.yields;  // the yields past the exit, which the guard counted down
  FNEXT();

  // ---- call-outs: strings, objects, elements ----
  // String work and a reference count touch no arena memory and run no script.
#define FAST_CALLOUT(id, ...) \
  F_##id : {                  \
    FCOLD(__VA_ARGS__);       \
    FNEXT();                  \
  }
  FAST_CALLOUT(StrA, R.ia = static_cast<int32_t>(literal(rt, rt.task.codeBase + fo->pc)))
  FAST_CALLOUT(StrB, R.ib = static_cast<int32_t>(literal(rt, rt.task.codeBase + fo->pc)))
  FAST_CALLOUT(CopyA, if (R.ia) R.ia = copyString(rt, R.ia))
  FAST_CALLOUT(CopyB, if (R.ib) R.ib = copyString(rt, R.ib))
  FAST_CALLOUT(Cat, R.ia = concatenate(rt, R.ia, R.ib))
  FAST_CALLOUT(IToS, R.ia = static_cast<int32_t>(rt.strings.createFrom(intToText(R.ia))))
  FAST_CALLOUT(FToS, R.ia = static_cast<int32_t>(rt.strings.createFrom(numberToText(R.fa, kFloatDigits))))
  FAST_CALLOUT(Val, R.fa = textToNumber(rt.strings.get(static_cast<StringHandle>(R.ia))))
  FAST_CALLOUT(SFreeA, rt.strings.free(static_cast<StringHandle>(R.ia)); R.ia = 0)
  FAST_CALLOUT(SFreeB, rt.strings.free(static_cast<StringHandle>(R.ib)); R.ib = 0)
  FAST_CALLOUT(SEq, R.ia = rt.strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) == 0)
  FAST_CALLOUT(SNe, R.ia = rt.strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) != 0)
  FAST_CALLOUT(SLt, R.ia = rt.strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) < 0)
  FAST_CALLOUT(SGt, R.ia = rt.strings.compare(static_cast<StringHandle>(R.ia), static_cast<StringHandle>(R.ib)) > 0)
  FAST_CALLOUT(AddRef, objects.addRef(static_cast<ObjectHandle>(R.ia)))
#undef FAST_CALLOUT
  // A call-out that stores into the arena or releases an object (whose destructor may run any
  // script, one that rewrites the code included): when the code was written, the records may be
  // gone, so the plain loop goes on at the next instruction, taken before the call. A destructor
  // that could not start (300 past the nesting bound) or a native one that failed leaves its error
  // pending for the plain loop to raise.
#define FAST_RELEASING(id, ...)                          \
  F_##id : {                                             \
    const uint32_t next = fo->pc + 4;                    \
    const uint64_t writes = rt.arena.watchedWrites();    \
    FCOLD(__VA_ARGS__);                                  \
    if (rt.error.code) {                                 \
      resume = next;                                     \
      stop = FastStop::kRaisePending;                    \
      goto leave;                                        \
    }                                                    \
    if (rt.arena.watchedWrites() != writes) {            \
      resume = next;                                     \
      goto leave;                                        \
    }                                                    \
    FNEXT();                                             \
  }
  FAST_RELEASING(SStore, stringStore(rt, R))
  FAST_RELEASING(OStore, objectStore(rt, R))
  FAST_RELEASING(RelA, objects.release(static_cast<ObjectHandle>(R.ia)); R.ia = 0)
  FAST_RELEASING(RelB, objects.release(static_cast<ObjectHandle>(R.ib)); R.ib = 0)
#undef FAST_RELEASING
  // s = s + "text" (either order of the load and the literal): as the instructions do it, except
  // that the copy of the old text takes it over, since the store frees the old text unread.
F_StrBAppendLocal:
F_LocalAppendStrB: {
  ar = LOCAL_ADDRESS(fo->a);
  if (!ar) FEXIT();
  const uint32_t next = fo->pc + static_cast<uint32_t>(fo->b);
  const uint64_t writes = rt.arena.watchedWrites();
  FCOLD(appendToLocal(rt, R, fo->kind == kFastStrBAppendLocal, rt.task.codeBase + fo->targetPc));
  if (rt.arena.watchedWrites() != writes) {
    resume = next;
    goto leave;
  }
  FNEXT();
}
F_StrBCompare:
F_PushStrACompare: {
  // The plain loop makes the literal when the table has no free record for it (it may grow or be
  // full), and when A holds a number that is not a live text (the literal may take that number).
  StringTable& strings = rt.strings;
  if (strings.liveCount() >= strings.tableCapacity() || (ia && !strings.valid(static_cast<StringHandle>(ia))))
    FEXIT();
  VmAddr literalAt = rt.task.codeBase + fo->pc;
  if (fo->kind == kFastPushStrACompare) {
    if (sp >= kStackSlots - 1) FEXIT();
    ST(SLOT(sp + 1), ia);  // the slot keeps the pushed value, as after a real push and pop
    literalAt = rt.task.codeBase + fo->targetPc;
  }
  int order = 0;
  FCOLD(order = compareWithLiteral(rt, R.ia, literalAt));
  switch (fo->a) {
    case kOpSEq: ia = order == 0; break;
    case kOpSNe: ia = order != 0; break;
    case kOpSLt: ia = order < 0; break;
    default: ia = order > 0; break;
  }
  ib = 0;
  FNEXT();
}
F_Elem:
fastElem: {
  // elem alone, or inside a PushElem record (whose elem is at targetPc; drop 1 and lda follow).
  if (!ia) {
    ar = 0;
    goto fastElemDone;
  }
  // The common case without calling out: the class seen here before, which publishes its element
  // words to this accessor, idle, and the index inside (the accessor answers the same slot).
  if (const ObjectRecord* const r = objects.find(static_cast<ObjectHandle>(ia));
      r && r->cls == fo->cachedClass && r->native) {
    const InlineWords* const w = r->native->inlineWords;
    if (w && w->accessor == fo->accessor && *w->busy == 0) {
      const auto i = static_cast<uint32_t>(LD(SLOT(sp)));
      if (i < *w->count) {
        rt.error.clear();
        ar = *w->data + 4u * i;
        goto fastElemDone;
      }
    }
  }
  const SubscriptAccessor accessor = siteAccessor(rt, objects, const_cast<FastOp*>(fo), ia);
  rt.error.clear();
  if (!accessor) {
    ar = 0;
    goto fastElemDone;
  }
  // An error or a write into the code: the plain loop goes on after the elem itself.
  const uint32_t next = (fo->kind == kOpElem ? fo->pc : fo->targetPc) + 4;
  const uint64_t writes = rt.arena.watchedWrites();
  FCOLD(R.ar = accessor(rt, static_cast<ObjectHandle>(R.ia), stk, R.sp));
  if (rt.error.code) {
    resume = next;
    stop = FastStop::kRaisePending;
    goto leave;
  }
  if (rt.arena.watchedWrites() != writes) {
    resume = next;
    goto leave;
  }
}
fastElemDone:
  if (fo->kind != kOpElem) {
    --sp;  // drop 1: the push made sp at least 1
    if (fo->kind == kFastPushElemLdA) ia = ar ? LD(ar) : 0;
  }
  FNEXT();

  // Script calls and returns; anything else about a call (native methods, errors, the end of a
  // call-mode run) is the plain loop's.
F_Call:
  if (!liveObject(objects, ia)) FEXIT();
  newData = objects.data(static_cast<ObjectHandle>(ia));
  goto fastCall;
F_CallX:
  if (!liveObject(objects, ia)) FEXIT();
  newData = fo->a > 0 ? objects.data(static_cast<ObjectHandle>(ia)) : 0;
  goto fastCall;
F_DCall: {
  if (!liveObject(objects, ia)) FEXIT();
  const MethodEntry* const e = siteMethod(rt, objects, const_cast<FastOp*>(fo), ia);
  if (!e) FEXIT();
  if (e->kind != kHandlerScript) {
    // A native method runs here too; a latent one (which may wait) and anything else do not.
    if (e->kind != kHandlerNative || e->latent) FEXIT();
    nativeGlobal = false;
    routine = e->handler;
    goto fastNative;
  }
  newData = objects.data(static_cast<ObjectHandle>(ia));
  resume = e->handler - rt.task.codeBase;  // from the class, not the code: looked up each time
  goto fastCall;
}
fastCall: {
  if (sp + 4 >= kStackSlots) FEXIT();
  if (--gBudget == 0) goto fastSpent;
  const uint32_t length = fo->kind == kOpCallX ? 12 : 8;
  ST(SLOT(sp + 1), fp);
  ST(SLOT(sp + 2), static_cast<int32_t>(self));
  ST(SLOT(sp + 3), static_cast<int32_t>(selfData));
  ST(SLOT(sp + 4), static_cast<int32_t>(rt.task.codeBase + fo->pc + length));
  sp += 4;
  fp = sp;
  self = static_cast<ObjectHandle>(ia);
  selfData = newData;
  if (fo->kind == kOpDCall) goto fastLand;
  goto fastTakenLinked;
}
F_Ret:
  if (sp <= 0 || LD(SLOT(sp)) == 0) FEXIT();  // the end of a call-mode run
  if (--gBudget == 0) goto fastSpent;
  resume = static_cast<uint32_t>(POP()) - rt.task.codeBase;
  selfData = static_cast<VmAddr>(POP());
  self = static_cast<ObjectHandle>(POP());
  fp = POP();
fastLand: {
  // A transfer whose target is known only now: go on where it landed, decoded or not.
  const FastOp* to = rt.fast.decoded(resume);
  if (!to) FCOLD(to = rt.fast.at(rt.arena.base() + rt.task.codeBase, resume));
  if (!to) goto leave;
  fo = to;
  goto* fo->handler;
}
  // Native routines: the plain loop's convention, without its transitions. The routine may do
  // anything, run script code included: records are not touched after it unless the code was not
  // written meanwhile (nothing else drops them).
F_GCall:
  // The global function table is fixed once made: the call site keeps the routine it found.
  if (!fo->native) {
    const NativeHandler found = nativeHandler(rt, true, static_cast<uint32_t>(fo->a));
    if (!found) FEXIT();
    const_cast<FastOp*>(fo)->native = found;
  }
  nativeGlobal = true;
  routine = static_cast<uint32_t>(fo->a);
  handler = fo->native;
  goto fastNative;
F_NCall: {
  if (!liveObject(objects, ia)) FEXIT();
  const MethodEntry* const e = siteMethod(rt, objects, const_cast<FastOp*>(fo), ia);
  if (!e || e->kind != kHandlerNative) FEXIT();
  nativeGlobal = false;
  routine = e->handler;
  goto fastNative;
}
fastNative: {
  // A count method of a class that publishes its element words: answered here (it cannot fail on
  // a live receiver of that class, and changes nothing but IA).
  if (!nativeGlobal) {
    const NativeState* const n = objects.find(static_cast<ObjectHandle>(ia))->native.get();
    const InlineWords* const w = n ? n->inlineWords : nullptr;
    if (w && w->countRoutine == routine) {
      rt.error.clear();
      ia = static_cast<int32_t>(*w->count) + w->countOffset;
      FNEXT();
    }
  }
  if (!nativeGlobal) {
    handler = NativeRoutineTable::instance().at(routine);
    if (!handler) FEXIT();
  }
  const uint32_t next = fo->pc + 8;
  const uint64_t writes = rt.arena.watchedWrites();
  int32_t status = 0;
  FCOLD(invokeHandler(rt, R, stk, handler, status));
  layout = kLayoutUnknown;  // a native routine may have moved the globals
  if (rt.error.code) {
    resume = next;
    stop = FastStop::kRaisePending;
    goto leave;
  }
  if (rt.arena.watchedWrites() != writes) {
    resume = next;
    goto leave;
  }
  FNEXT();
}
fastSpent:
  resume = fo->pc;
  rt.stopFlag = true;
  stop = FastStop::kFinish;
  goto leave;

leave:
  R.ip = rt.task.codeBase + resume;
  R.ar = ar;
  R.ia = ia;
  R.ib = ib;
  R.sp = sp;
  R.fp = fp;
  R.fa = fa;
  R.fb = fb;
  if (taskMode) R.countdown = countdown;
  return stop;
#undef OPA
#undef FNEXT
#undef FEXIT
#undef FAST_STORE_BODY
#undef FCOLD

}
#endif

void execute(Runtime& rt, Regs& R, VmAddr stk, bool taskMode) {
  uint8_t* const base = rt.arena.base();
  const VmAddr codeBase = rt.task.codeBase;
  // IP is kept as an offset into the code block (PC), which makes the bounds check one compare and
  // fetches straight from the block. An instruction word may start at PC in [0, codeLimit); the
  // loader pads the block, so the operands of any such instruction lie inside its allocation.
  const uint32_t codeLimit = rt.task.codeSize >= 4 ? rt.task.codeSize - 3 : 0;
  const uint8_t* const code = base + codeBase;
  ObjectStore& objects = *rt.objects;
  StringTable& strings = rt.strings;

  uint32_t pc = R.ip - codeBase;
  VmAddr ar = R.ar;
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
  (R.ip = codeBase + pc, R.ar = ar, R.ia = ia, R.ib = ib, R.sp = sp, R.fp = fp, R.fa = fa, R.fb = fb, \
   R.countdown = countdown)
#define FILL()                                                                                    \
  (pc = R.ip - codeBase, ar = R.ar, ia = R.ia, ib = R.ib, sp = R.sp, fp = R.fp, fa = R.fa, fb = R.fb, \
   countdown = R.countdown)
// A call out of the loop: the statement works on R.
#define COLD(...)  \
  do {             \
    SPILL();       \
    __VA_ARGS__;   \
    FILL();        \
  } while (0)
#define CODE(offset) loadI32(code, (offset))
#define OP1 CODE(pc + 4)
#define OP2 CODE(pc + 8)
#define OP3 CODE(pc + 12)
// IP as a VM address, and setting it from one.
#define IP_ADDRESS() (codeBase + pc)
#define JUMP_TO(address) (pc = static_cast<VmAddr>(address) - codeBase)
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
      pc += (length);                  \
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
    if (pc >= codeLimit) goto badAddress;                                   \
    op = static_cast<uint32_t>(CODE(pc));                                   \
    if (op >= kOpcodeCount) goto badOpcode;                                 \
    goto* kLabels[op];                                                      \
  } while (0)
#else
#define CASE(id) case kOp##id:
#define DISPATCH() goto dispatch
#endif
#define NEXT(length) \
  do {               \
    pc += (length);  \
    DISPATCH();      \
  } while (0)
#if VESPRA_COMPUTED_GOTO
  FastCode& fast = rt.fast;
  if (!fast.hasHandlers()) runFast(rt, R, stk, taskMode, nullptr);
// A transfer has landed at PC: go on in the fast loop when the decoded form has the code there.
#define LAND()                                                                          \
  do {                                                                                  \
    const uint64_t writes_ = rt.arena.watchedWrites();                                  \
    const FastOp* f_ = fast.find(writes_, pc);                                          \
    if (!f_ && fast.mayEnter(writes_))                                                  \
      COLD(f_ = fast.enter(rt.arena, code, codeBase, rt.task.codeSize, pc));            \
    if (f_ && f_->kind != kFastExit) {                                                  \
      SPILL();                                                                          \
      const FastStop stop = runFast(rt, R, stk, taskMode, f_);                          \
      FILL();                                                                           \
      if (stop == FastStop::kFinish) goto finished;                                     \
      if (stop == FastStop::kRaisePending) RAISE_PENDING();                             \
    }                                                                                   \
    DISPATCH();                                                                         \
  } while (0)
#else
#define LAND() DISPATCH()
#endif

#if VESPRA_COMPUTED_GOTO
  LAND();
#else
dispatch:
  if (pc >= codeLimit) goto badAddress;
  op = static_cast<uint32_t>(CODE(pc));
  switch (op) {
#endif

  // ---- control ----
  CASE(End) {
    JUMP_TO(0);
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
    pc += 8 + static_cast<uint32_t>(OP1);
    LAND();
  }
  CASE(Jz) {
    if (ia != 0) NEXT(8);
    SPEND();
    pc += 8 + static_cast<uint32_t>(OP1);
    LAND();
  }
  CASE(Jnz) {
    if (ia == 0) NEXT(8);
    SPEND();
    pc += 8 + static_cast<uint32_t>(OP1);
    LAND();
  }
  CASE(Gosub) {
    SPEND();
    PUSH(static_cast<int32_t>(IP_ADDRESS() + 8), 8);
    pc += 8 + static_cast<uint32_t>(OP1);
    DISPATCH();
  }
  CASE(RetSub) {
    SPEND();
    JUMP_TO(POP());
    DISPATCH();
  }
  CASE(Ret) {
    if (sp <= 0 || LD(SLOT(sp)) == 0) {
      JUMP_TO(0);
      goto finished;
    }
    SPEND();
    JUMP_TO(POP());
    selfData = static_cast<VmAddr>(POP());
    self = static_cast<ObjectHandle>(POP());
    fp = POP();
    LAND();
  }
  CASE(Raise) {
    pc += 4;
    SPILL();
    if (!raiseScriptText(rt, R)) return;
    FILL();
    DISPATCH();
  }

  // ---- instructions both loops share ----
#define OPA OP1
#define SLOW_STRAIGHT(id) \
  CASE(id) {              \
    OP_BODY_##id;         \
    NEXT(kOpcodes[kOp##id].bytes()); \
  }
#define SLOW_PUSH(id, value) \
  CASE(id) {                 \
    PUSH((value), 4);        \
    NEXT(4);                 \
  }
  // A store into the code block is counted, so that its decoded form is dropped.
#define SLOW_STORE(id, store)        \
  CASE(id) {                         \
    if (ar) {                        \
      store;                         \
      rt.arena.noteStore(ar);        \
    }                                \
    NEXT(4);                         \
  }
  VESPRA_FAST_STRAIGHT_OPS(SLOW_STRAIGHT)
  VESPRA_PUSH_OPS(SLOW_PUSH)
  VESPRA_STORE_OPS(SLOW_STORE)
#undef SLOW_STRAIGHT
#undef SLOW_PUSH
#undef SLOW_STORE
#undef OPA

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
    pc += 8;
    if (n != 0 && static_cast<uint64_t>(sp) + n >= static_cast<uint64_t>(kStackSlots))
      RAISE(kErrStackOverflow);
    COLD(std::memset(base + stk + 4u * static_cast<uint32_t>(R.sp + 1), 0, 4u * n));
    sp += static_cast<int32_t>(n);
    DISPATCH();
  }
  CASE(Drop) {
    // Dropping more than the stack holds empties it; a negative count that would pass the top fails.
    const int64_t to = static_cast<int64_t>(sp) - OP1;
    pc += 8;
    if (to >= kStackSlots) RAISE(kErrStackOverflow);
    sp = to < 0 ? 0 : static_cast<int32_t>(to);
    DISPATCH();
  }
  CASE(Local) {
    ar = LOCAL_ADDRESS(OP1);
    NEXT(8);
  }
  CASE(Ref) {
    const ObjectHandle h = ar ? static_cast<ObjectHandle>(LD(ar)) : 0;
    const VmAddr d = h ? objects.data(h) : 0;
    ar = d ? d + static_cast<uint32_t>(OP1) : 0;
    NEXT(8);
  }

  // ---- integers ----
  CASE(Mod) {
    pc += 4;
    if (ib == 0) RAISE(kErrDivisionByZero);
    ia = intMod(ia, ib);
    DISPATCH();
  }
  CASE(Div) {
    pc += 4;
    if (ib == 0) RAISE(kErrDivisionByZero);
    ia = intDiv(ia, ib);
    DISPATCH();
  }
  CASE(Pow) {
    COLD(R.ia = floatToInt(power(R.ia, R.ib)));
    NEXT(4);
  }

  // ---- floats ----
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
  CASE(FDiv) {
    pc += 4;
    if (fb == 0) RAISE(kErrDivisionByZero);
    fa /= fb;
    DISPATCH();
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
    pc += 4;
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
    pc += 4;
    if (!ia) DISPATCH();
    SPILL();
    const bool ok = elementOp(rt, R, stk, ElementOp::kReset);
    FILL();
    if (!ok) RAISE_PENDING();
    DISPATCH();
  }
  CASE(EnumStep) {
    pc += 4;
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
  // A release runs the destructor: one that could not start (300 past the nesting bound) or a
  // native one that failed leaves its error pending, raised here like any native call's.
  CASE(OStore) {
    COLD(objectStore(rt, R));
    pc += 4;
    if (rt.error) RAISE_PENDING();
    DISPATCH();
  }
  CASE(RelA) {
    COLD(objects.release(static_cast<ObjectHandle>(R.ia)); R.ia = 0);
    pc += 4;
    if (rt.error) RAISE_PENDING();
    DISPATCH();
  }
  CASE(RelB) {
    COLD(objects.release(static_cast<ObjectHandle>(R.ib)); R.ib = 0);
    pc += 4;
    if (rt.error) RAISE_PENDING();
    DISPATCH();
  }
  CASE(Reparent) {
    if (ia) COLD(moveUnderParentOfSelf(rt, static_cast<ObjectHandle>(R.ia), R.self));
    NEXT(4);
  }

  // ---- calls ----
  CASE(Call) {
    len = 8;
    if (!liveObject(objects, ia)) goto nullReceiver;
    target = IP_ADDRESS() + 8 + static_cast<uint32_t>(OP1);
    newData = objects.data(static_cast<ObjectHandle>(ia));
    goto scriptCall;
  }
  CASE(CallX) {
    len = 12;
    if (!liveObject(objects, ia)) goto nullReceiver;
    target = IP_ADDRESS() + 12 + static_cast<uint32_t>(OP2);
    newData = OP1 > 0 ? objects.data(static_cast<ObjectHandle>(ia)) : 0;
    goto scriptCall;
  }
  // Method calls: what the entry must name, and whether it comes from the receiver's class
  // (dynamic) or from the instruction (static).
#define METHOD_CALL(id, kind, lookup) \
  CASE(id) {                          \
    callKind = CallKind::kind;        \
    goto lookup;                      \
  }
  METHOD_CALL(NCall, kNative, dynamicCall)
  METHOD_CALL(LCall, kLatent, dynamicCall)
  METHOD_CALL(DCall, kByEntry, dynamicCall)
  METHOD_CALL(SNCall, kNative, staticCall)
  METHOD_CALL(SLCall, kLatent, staticCall)
  METHOD_CALL(SCall, kByEntry, staticCall)
#undef METHOD_CALL
  CASE(GCall) {
    // Global functions have no receiver: IA is handed over as it is, null or not.
    pc += 8;
    SPILL();
    if (!invokeNative(rt, R, stk, true, static_cast<uint32_t>(loadI32(base, R.ip - 4)), status)) {
      FILL();
      RAISE(kErrInternal);
    }
    FILL();
    if (rt.error.code) RAISE_PENDING();
    LAND();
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
    pc += len;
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
    pc += len;
    RAISE(kErrInternal);
  }
  if (callKind == CallKind::kLatent && !taskMode) {
    pc += len;
    RAISE(kErrLatent);
  }
  SPILL();
  if (!invokeNative(rt, R, stk, false, entry->handler, status)) {
    FILL();
    pc += len;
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
  pc += len;
  if (rt.error.code) RAISE_PENDING();
  LAND();

scriptCall:
  if (sp + 4 >= kStackSlots) {
    pc += len;
    RAISE(kErrStackOverflow);
  }
  SPEND();
  ST(SLOT(sp + 1), fp);
  ST(SLOT(sp + 2), static_cast<int32_t>(self));
  ST(SLOT(sp + 3), static_cast<int32_t>(selfData));
  ST(SLOT(sp + 4), static_cast<int32_t>(IP_ADDRESS() + len));
  sp += 4;
  fp = sp;
  self = static_cast<ObjectHandle>(ia);
  selfData = newData;
  JUMP_TO(target);
  LAND();

nullReceiver:
  pc += len;
  RAISE(kErrNullObject);

  CASE(Bad164) CASE(Bad165) goto badOpcode;

#if !VESPRA_COMPUTED_GOTO
    default:
      goto badOpcode;
  }
#endif

badOpcode:
  // Not an instruction: the program is damaged, so it stops.
  pc += 4;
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
#undef OP1
#undef OP2
#undef OP3
#undef CODE
#undef IP_ADDRESS
#undef JUMP_TO
#undef PUSH
#undef RAISE
#undef RAISE_PENDING
#undef SPEND
#undef CASE
#undef DISPATCH
#undef NEXT
#undef LAND
}

#undef LD
#undef ST
#undef SLOT
#undef POP
#undef LOCAL_ADDRESS

}  // namespace

int32_t run(Runtime& rt, ObjectHandle self, VmAddr code, VmAddr stack, int32_t argc) {
  if (gRunDepth >= kMaxNestedRuns || platform::stackRoomLeft() < kStackReserve) {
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
