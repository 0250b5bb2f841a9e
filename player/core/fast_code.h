// The decoded form of the program's code that the interpreter's fast loop runs: one record per
// instruction (or per fused pair), with the operands unpacked and jump targets linked once taken.
//
// It is only a cache of the code block in the arena. The arena counts every write into that block
// (see Arena::watch), and the cache is thrown away whenever the count moved, so a script that
// rewrites its own code runs the new code. Instructions the fast loop does not run end a decoded run
// with an exit record, and the plain loop runs them from the code block itself.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/native.h"
#include "core/opcodes.h"
#include "core/types.h"

namespace vespra {

class Arena;
struct MethodEntry;

// Instructions that cannot fail and do not transfer control (one body each serves both loops).
#define VESPRA_FAST_STRAIGHT_OPS(X) \
  X(Nop) X(PeekAr) X(PopAr) X(Glob) X(Field) X(Stk) X(Deref) X(PopA) X(PopB) X(Ar2A) X(LiA) \
  X(LiA2) X(LiB) X(LdA) X(LdB) X(BoolA) X(BtoA) X(AtoB) X(Swap) X(F2iA) X(F2iB) X(NegA) X(NegB) \
  X(NotA) X(NotB) X(IncA) X(IncB) X(DecA) X(DecB) X(AbsA) X(SgnA) X(Add) X(Sub) X(Mul) X(Shl) \
  X(Shr) X(ShlI) X(ShrI) X(Eq) X(Ne) X(Lt) X(Le) X(Gt) X(Ge) X(BitAnd) X(BitOr) X(BitXor) \
  X(LNot) X(LAnd) X(LOr) X(LXor) X(LfA) X(LfB) X(LdfA) X(LdifA) X(LdfB) X(LdifB) X(Fb2Fa) \
  X(Fa2Fb) X(FSwap) X(PopFa) X(PopFb) X(I2fA) X(I2fB) X(FNegA) X(FNegB) X(FIncA) X(FIncB) \
  X(FDecA) X(FDecB) X(FAbs) X(FSgn) X(FAdd) X(FSub) X(FMul) X(FEq) X(FNe) X(FLt) X(FLe) X(FGt) \
  X(FGe) X(Self)

// The instructions the fast loop runs itself (each also has a record kind of its own number).
#define VESPRA_FAST_OPS(X)                                                                        \
  VESPRA_FAST_STRAIGHT_OPS(X)                                                                     \
  X(PushAr) X(PushA) X(PushB) X(PushFa) X(PushFb) X(StA) X(StB) X(StfA) X(StfB)                   \
  X(Line) X(Yield) X(Jmp) X(Jz) X(Jnz) X(Drop) X(Local) X(Mod) X(Div) X(FDiv)                     \
  X(Call) X(CallX) X(DCall) X(Ret) X(GCall) X(NCall) VESPRA_FAST_CALLOUT_OPS(X)

// Instructions that call out of the loop (strings, objects, element access) and go on in it.
#define VESPRA_FAST_CALLOUT_OPS(X)                                                                \
  X(Elem) X(StrA) X(StrB) X(CopyA) X(CopyB) X(Cat) X(IToS) X(FToS) X(Val) X(SStore) X(SFreeA)     \
  X(SFreeB) X(SEq) X(SNe) X(SLt) X(SGt) X(AddRef) X(OStore) X(RelA) X(RelB)

// Binary instructions that cannot fail, in families the decoder fuses with what usually surrounds
// them. The lists pass a prefix and a suffix (and for operand pairs, the pair) through to X, to name
// fused kinds.
#define VESPRA_FAST_INT_COMPARES(X, p, ...)                                                   \
  X(p, Eq, __VA_ARGS__) X(p, Ne, __VA_ARGS__) X(p, Lt, __VA_ARGS__) X(p, Le, __VA_ARGS__) \
  X(p, Gt, __VA_ARGS__) X(p, Ge, __VA_ARGS__)
#define VESPRA_FAST_INT_ARITH(X, p, ...)                                                       \
  X(p, Add, __VA_ARGS__) X(p, Sub, __VA_ARGS__) X(p, Mul, __VA_ARGS__) X(p, Shl, __VA_ARGS__) \
  X(p, Shr, __VA_ARGS__) X(p, BitAnd, __VA_ARGS__) X(p, BitOr, __VA_ARGS__) X(p, BitXor, __VA_ARGS__)
#define VESPRA_FAST_INT_BINARY(X, p, ...) \
  VESPRA_FAST_INT_ARITH(X, p, __VA_ARGS__) VESPRA_FAST_INT_COMPARES(X, p, __VA_ARGS__)
#define VESPRA_FAST_FLOAT_COMPARES(X, p, ...)                                                   \
  X(p, FEq, __VA_ARGS__) X(p, FNe, __VA_ARGS__) X(p, FLt, __VA_ARGS__) X(p, FLe, __VA_ARGS__) \
  X(p, FGt, __VA_ARGS__) X(p, FGe, __VA_ARGS__)
#define VESPRA_FAST_FLOAT_ARITH(X, p, ...) X(p, FAdd, __VA_ARGS__) X(p, FSub, __VA_ARGS__) X(p, FMul, __VA_ARGS__)
#define VESPRA_FAST_FLOAT_BINARY(X, p, ...) \
  VESPRA_FAST_FLOAT_ARITH(X, p, __VA_ARGS__) VESPRA_FAST_FLOAT_COMPARES(X, p, __VA_ARGS__)

// Push records whose operands are of the most common kinds have a kind for each pair, so that the
// record reads its operands without asking what they are (that costs more than the work in a loop
// of such records). A pair names the left operand (A: the value in A, L: a local, I: an integer local
// read as a float) and the right one (C: a constant, L: a local). X(p, id, s, pair).
#define VESPRA_FAST_PAIRED_INT_KINDS(X, q)                                                          \
  VESPRA_FAST_INT_BINARY(X, Push, , q) VESPRA_FAST_INT_COMPARES(X, Push, Jz, q)                     \
  VESPRA_FAST_INT_COMPARES(X, Push, Jnz, q) VESPRA_FAST_INT_ARITH(X, Push, St, q)
#define VESPRA_FAST_PAIRED_FLOAT_KINDS(X, q) \
  VESPRA_FAST_FLOAT_BINARY(X, PushF, , q) VESPRA_FAST_FLOAT_ARITH(X, PushF, St, q)
// The nested float expressions: X(op1, op2, suffix, pair), with the inner operands of any kinds (no
// pair) or of the pairs that have records of their own.
#define VESPRA_FAST_NESTED_FLOAT_OUTER(X, o1, ...) \
  X(o1, FAdd, __VA_ARGS__) X(o1, FSub, __VA_ARGS__) X(o1, FMul, __VA_ARGS__)
#define VESPRA_FAST_NESTED_FLOAT(X, ...)                                                               \
  VESPRA_FAST_NESTED_FLOAT_OUTER(X, FAdd, __VA_ARGS__) VESPRA_FAST_NESTED_FLOAT_OUTER(X, FSub, __VA_ARGS__) \
  VESPRA_FAST_NESTED_FLOAT_OUTER(X, FMul, __VA_ARGS__)
#define VESPRA_FAST_NESTED(X)                                                                  \
  VESPRA_FAST_NESTED_FLOAT(X, , ) VESPRA_FAST_NESTED_FLOAT(X, St, )                            \
  VESPRA_FAST_NESTED_FLOAT(X, , LC) VESPRA_FAST_NESTED_FLOAT(X, St, LC)                        \
  VESPRA_FAST_NESTED_FLOAT(X, , IC) VESPRA_FAST_NESTED_FLOAT(X, St, IC)                        \
  VESPRA_FAST_NESTED_FLOAT(X, , LL) VESPRA_FAST_NESTED_FLOAT(X, St, LL)
#define VESPRA_FAST_PAIRED(X)                                                                       \
  VESPRA_FAST_PAIRED_INT_KINDS(X, AC) VESPRA_FAST_PAIRED_INT_KINDS(X, AL)                           \
  VESPRA_FAST_PAIRED_INT_KINDS(X, LC) VESPRA_FAST_PAIRED_INT_KINDS(X, LL)                           \
  VESPRA_FAST_PAIRED_FLOAT_KINDS(X, AC) VESPRA_FAST_PAIRED_FLOAT_KINDS(X, AL)                       \
  VESPRA_FAST_PAIRED_FLOAT_KINDS(X, LC) VESPRA_FAST_PAIRED_FLOAT_KINDS(X, LL)                       \
  VESPRA_FAST_PAIRED_FLOAT_KINDS(X, IC) VESPRA_FAST_PAIRED_FLOAT_KINDS(X, IL)

// Record kinds past the opcodes: sequences a compiler emits all the time, run as one record.
//   LocalLdA ...     a local's address and the load or store through it
//   LocalInc/Dec     local n, lda, inca/deca, local n, sta
//   LiAPushA         a constant pushed; LocalLdAPushA a local's value pushed (where the push starts
//                    no sequence of its own)
//   LineYield        a line marker and the yield after it (where the yield starts no sequence)
//   PushALocalLdAPopB, PushFaLocalLdfAPopFb   push, load a local, pop the pushed value into B
//   YieldJmp         the end of a loop
//   LiB<op>, LfB<op>, PopB<op>, PopFb<op>     a binary instruction with its right operand
//   <compare>Jz/Jnz, LiB<compare>Jz/Jnz, LfB<compare>Jz/Jnz   a compare and the branch on it
//   Push<op>[Jz/Jnz] a binary instruction with its operands pushed and popped around the right one:
//                    [left,] pusha, right, atob, popa, op [, jz/jnz]; PushF<op> the same for floats
//                    ([left,] pushfa, right, fa2fb, popfa, op). Each operand is a constant, a local or
//                    a global (FastOperand); a missing left one is the value already in A
//   AtoBPopA<op>[Jz/Jnz], Fa2FbPopFa<op>   atob, popa, op: the end of the same shape when the right
//                    operand was more than one load
//   ...St            an arithmetic record of the two shapes above and the store of its result into a
//                    local after it (local n, sta / stfa; b: the local)
//   Nest<op1><op2>[St][pair]   pushfa, <a PushF<op1> record>, fa2fb, popfa, <op2> [, local n, stfa]: a
//                    float expression that applies op2 to A and the result of an inner one, as a
//                    compiler emits `x op2 (y op1 z)`; the inner operands as in PushF records
//   PushElem[LdA]    [index,] pusha, container, elem, drop 1 [, lda]: an element's address (and its
//                    value) with the index (a) and the container (b) each a constant, a local or a
//                    global (a missing index is the value already in A); targetPc is the elem's offset
//   StrBAppendLocal  strb text, local n, lda, copya, cat, sfreeb, local n, sstore: s = s + "text"
//   LocalAppendStrB  local n, lda, copya, strb text, cat, sfreeb, local n, sstore: the same
//                    (the copy takes the old text instead of copying it: the sstore frees it)
#define VESPRA_FAST_FUSED(X)                                                                      \
  X(, LocalLdA, ) X(, LocalStA, ) X(, LocalLdfA, ) X(, LocalStfA, ) X(, LocalLdifA, )               \
  X(, StrBAppendLocal, ) X(, LocalAppendStrB, ) X(, PushMod, ) X(, PushDiv, )                       \
  X(, PushElem, ) X(, PushElemLdA, ) X(, PushModSt, ) X(, PushDivSt, )                             \
  VESPRA_FAST_INT_ARITH(X, Push, St) VESPRA_FAST_INT_ARITH(X, AtoBPopA, St)                          \
  VESPRA_FAST_FLOAT_ARITH(X, PushF, St) VESPRA_FAST_FLOAT_ARITH(X, Fa2FbPopFa, St)                   \
  VESPRA_FAST_INT_BINARY(X, Push, ) VESPRA_FAST_INT_COMPARES(X, Push, Jz)                           \
  VESPRA_FAST_INT_COMPARES(X, Push, Jnz) VESPRA_FAST_FLOAT_BINARY(X, PushF, )                       \
  VESPRA_FAST_INT_BINARY(X, AtoBPopA, ) VESPRA_FAST_INT_COMPARES(X, AtoBPopA, Jz)                   \
  VESPRA_FAST_INT_COMPARES(X, AtoBPopA, Jnz) VESPRA_FAST_FLOAT_BINARY(X, Fa2FbPopFa, )              \
  X(, LocalInc, ) X(, LocalDec, ) X(, LiAPushA, ) X(, LocalLdAPushA, ) X(, PushALocalLdAPopB, )     \
  X(, LineYield, )                                                                                  \
  X(, PushFaLocalLdfAPopFb, ) X(, YieldJmp, ) X(, LiBMod, ) X(, LiBDiv, )                           \
  VESPRA_FAST_INT_BINARY(X, LiB, ) VESPRA_FAST_INT_BINARY(X, PopB, )                                \
  VESPRA_FAST_FLOAT_BINARY(X, LfB, ) VESPRA_FAST_FLOAT_BINARY(X, PopFb, )                           \
  VESPRA_FAST_INT_COMPARES(X, , Jz) VESPRA_FAST_INT_COMPARES(X, , Jnz)                              \
  VESPRA_FAST_FLOAT_COMPARES(X, , Jz) VESPRA_FAST_FLOAT_COMPARES(X, , Jnz)                          \
  VESPRA_FAST_INT_COMPARES(X, LiB, Jz) VESPRA_FAST_INT_COMPARES(X, LiB, Jnz)                        \
  VESPRA_FAST_FLOAT_COMPARES(X, LfB, Jz) VESPRA_FAST_FLOAT_COMPARES(X, LfB, Jnz)

enum FastKind : uint16_t {
  kFastBeforeFused = kOpcodeCount - 1,
#define VESPRA_FAST_KIND(p, id, s) kFast##p##id##s,
  VESPRA_FAST_FUSED(VESPRA_FAST_KIND)
#undef VESPRA_FAST_KIND
#define VESPRA_FAST_PAIRED_KIND(p, id, s, q) kFast##p##id##s##q,
  VESPRA_FAST_PAIRED(VESPRA_FAST_PAIRED_KIND)
#undef VESPRA_FAST_PAIRED_KIND
#define VESPRA_FAST_NESTED_KIND(o1, o2, s, q) kFastNest##o1##o2##s##q,
  VESPRA_FAST_NESTED(VESPRA_FAST_NESTED_KIND)
#undef VESPRA_FAST_NESTED_KIND
  kFastContinue,  // a long run goes on in the run decoded at targetPc
  kFastExit,      // not run here: the plain loop runs the instruction at pc
  kFastKindCount
};

// Where an operand of a Push record comes from (the loads a compiler puts around a push).
enum FastOperand : uint8_t {
  kOperandA,            // the value already in A (left operands only)
  kOperandConstant,     // lia k / lfa k
  kOperandLocal,        // local n, lda / ldfa
  kOperandLocalInt,     // local n, ldifa
  kOperandGlobal,       // glob k, lda / ldfa
  kOperandGlobalInt,    // glob k, ldifa
};

// A register-form tail: the temporaries the registers come from (A, B, FA, FB), and the yields
// (an exit's tail: those past the exit, which the guard counted down and the exit gives back; a
// loop's tail: those of a pass).
struct RegisterTail {
  uint8_t from[4];
  int32_t yields;
};

struct FastOp {
  const void* handler = nullptr;  // the fast loop's label for the kind
  union {
    FastOp* target = nullptr;        // jumps: the target's record, linked when first taken
    const MethodEntry* entry;        // dynamic calls: the method of cachedClass
    SubscriptAccessor accessor;      // elem: the element accessor of cachedClass
    NativeHandler native;            // gcall: the routine, once found
    RegisterTail tail;               // the register form's tails (fast_block.h)
  };
  uint32_t pc = 0;                // code offset of the (first) instruction
  uint32_t targetPc = 0;          // jumps: code offset of the target
  int32_t a = 0;                  // the first operand (a constant, a local, a line)
  int32_t b = 0;                  // line markers: the file; jumps: offset of the jump from pc;
                                  // appends: the bytes the sequence covers
  uint16_t kind = kFastExit;
  FastOperand left = kOperandA, right = kOperandA;  // Push records: a is the left operand, c the right
  union {
    // Dynamic calls and elem: the receiver class the call site saw last (0: none yet). Classes keep
    // their method tables and element routines once loaded, so the answer for a class stays right.
    ClassId cachedClass = 0;
    int32_t c;
  };
};

// Where straight stretches of code run in the register form (fast_block.h): where that costs less
// than the instruction-level records, always (tests and the fuzzer's comparison), or never.
enum class RegisterForm : uint8_t { kWhereCheaper, kAlways, kNever };

class FastCode {
 public:
  // Code blocks larger than this run in the plain loop only (the lookup table is 2 words a word).
  static constexpr uint32_t kMaxCodeBytes = 16u << 20;
  static constexpr uint32_t kMaxRun = 256;          // records in one decoded run, exit included
  static constexpr uint32_t kChunk = 8192;          // records per storage chunk
  static constexpr uint32_t kMaxRecords = 1u << 20;
  static constexpr size_t kKeptChunks = 4;          // storage a reset keeps for reuse

  // The fast loop's label for each record kind, once, before any decoding.
  void setHandlers(const void* const* handlers) { handlers_ = handlers; }
  bool hasHandlers() const { return handlers_ != nullptr; }
  // Process-wide: whether code may be decoded at all (see setFastLoop).
  static void allow(bool on) { allowed_ = on; }
  static void setRegisterForm(RegisterForm form) { registerForm_ = form; }
  static RegisterForm registerForm() { return registerForm_; }

  // The record at code offset pc, when the cache is current for `writes` (the arena's count of
  // writes into the code) and has decoded pc; null otherwise.
  FastOp* find(uint64_t writes, uint32_t pc) const { return writes == writes_ ? decoded(pc) : nullptr; }
  // Whether enter() may find a record: the code changed since the last look, or decoding is on.
  bool mayEnter(uint64_t writes) const { return writes != writes_ || enabled_; }

  // Makes the cache current for the code block (dropping every record when the code was written or
  // replaced) and returns the record at pc, decoding as needed. Null: run pc in the plain loop.
  FastOp* enter(const Arena& arena, const uint8_t* code, VmAddr codeBase, uint32_t codeSize, uint32_t pc);

  // The record at pc in the current cache, decoding as needed (never drops records). Null: run pc
  // in the plain loop.
  FastOp* at(const uint8_t* code, uint32_t pc);
  // The same without decoding, for the fast loop itself (null: not decoded).
  FastOp* decoded(uint32_t pc) const { return pc < limit_ && !(pc & 3u) ? entry_[pc >> 2] : nullptr; }
  // How many storage chunks were ever allocated (reuse keeps this small however often code changes).
  uint64_t chunkAllocations() const { return chunkAllocations_; }
  // How many stretches were ever decoded into the register form.
  uint64_t registerStretches() const { return registerStretches_; }

 private:
  void reset(const Arena& arena, VmAddr codeBase, uint32_t codeSize);
  FastOp* decode(const uint8_t* code, uint32_t pc);
  FastOp* room(uint32_t records);

  static inline bool allowed_ = true;
  static inline RegisterForm registerForm_ = RegisterForm::kWhereCheaper;
  const void* const* handlers_ = nullptr;
  bool enabled_ = false;
  uint64_t writes_ = ~uint64_t{0};
  VmAddr codeBase_ = 0;
  uint32_t codeSize_ = 0;
  uint32_t limit_ = 0;                   // instructions start at offsets below this
  std::vector<FastOp*> entry_;           // per code word: its record, or null (not decoded)
  std::vector<std::unique_ptr<FastOp[]>> chunks_;  // allocated storage, kept across resets
  uint64_t chunkAllocations_ = 0;
  uint64_t registerStretches_ = 0;
  size_t inUse_ = 0;                     // chunks holding records of the current cache
  uint32_t used_ = kChunk;               // records used in the last chunk in use
};

}  // namespace vespra
