// The register form of a straight stretch of code, which the fast loop runs in place of the
// instruction-level records of the same code (see FastCode::decode in fast_code.cpp).
//
// A guard record (Block) checks once that nothing in the stretch can fail or leave; three-address
// records then compute into temporaries, and write-back records leave the registers, the stack
// slots the pushes wrote, AR, SP and the line exactly as the instructions would.
//   R<int op>      an int result from one or two int operands (Mod and Div only with a constant
//                  divisor other than 0); Mov copies
//   R<float op>    a float result from float operands (FDiv only with a constant divisor other than
//                  0); FMov copies, Round rounds to single precision, as a push and pop would, and
//                  R<float op>R round their result so (a result pushed and popped, read nowhere else)
//   R<float compare>, RF2i   an int result from float operands; RI2f the reverse
//   RStore, RStoreF          an int or float operand (c) stored into a local or a global (a)
//   RExitZ, RExitNz         a conditional jump inside the stretch (jz, jnz on operand a): when
//                  taken, the exit records at b records on write back the state at the jump, and a
//                  jump record takes it
//   RExitRegs, RExitFRegs    A and B (FA and FB) as the exit leaves them, from operands a and c
//   RExitTail      AR, SP and the line marker an exit leaves behind; gives back the yields past it
//   RSlots         constants into the slots the pushes wrote (a into slot byte offset targetPc, and
//                  when b is not 0, c into slot byte offset b)
//   RTail          the registers, AR, SP and the line marker the stretch leaves behind
//   RLoop          the tail of a stretch that the jump after it takes back to its start (a loop
//                  body that leaves SP as it found it): when the guard's checks that can change
//                  from one pass to the next hold (the yields, the stop flag, the budget), the next
//                  pass starts at once, b records back, with the registers in temporaries 0 and 1;
//                  otherwise the jump record after it runs as usual
// Operands are (left, a) and (right, c); b is the result's temporary; a record
// that makes a value may store it too (see kSinkSlot).
#pragma once
#include <cstdint>

#include "core/fast_code.h"

namespace vespra {

#define VESPRA_REG_INT_BINARY(X) \
  X(Add) X(Sub) X(Mul) X(Shl) X(Shr) X(BitAnd) X(BitOr) X(BitXor) X(Eq) X(Ne) X(Lt) X(Le) X(Gt) \
  X(Ge) X(LAnd) X(LOr) X(LXor) X(Mod) X(Div)
#define VESPRA_REG_INT_UNARY(X) X(NegA) X(NotA) X(IncA) X(DecA) X(AbsA) X(SgnA) X(BoolA) X(LNot) X(Mov)
#define VESPRA_REG_FLOAT_BINARY(X) X(FAdd) X(FSub) X(FMul) X(FDiv) X(FAddR) X(FSubR) X(FMulR) X(FDivR)
#define VESPRA_REG_FLOAT_UNARY(X) X(FNegA) X(FIncA) X(FDecA) X(FAbs) X(FSgn) X(FMov) X(Round)
#define VESPRA_REG_FLOAT_COMPARE(X) X(FEq) X(FNe) X(FLt) X(FLe) X(FGt) X(FGe)
#define VESPRA_REG_OTHER(X) \
  X(I2f) X(F2i) X(Store) X(StoreF) X(ExitZ) X(ExitNz) X(ExitRegs) X(ExitFRegs) X(ExitTail) X(Slots) X(Loop) X(Tail)
#define VESPRA_REG_OPS(X)                                                                          \
  VESPRA_REG_INT_BINARY(X) VESPRA_REG_INT_UNARY(X) VESPRA_REG_FLOAT_BINARY(X)                      \
  VESPRA_REG_FLOAT_UNARY(X) VESPRA_REG_FLOAT_COMPARE(X) VESPRA_REG_OTHER(X)

// Operands past those of the Push records: a temporary. The guard copies A and B into int
// temporaries 0 and 1, FA and FB into float temporaries 0 and 1, and the tail copies the
// registers back from the temporaries that hold their final values, so that the registers are
// operands and results like any other temporary.
constexpr FastOperand kOperandTemp = static_cast<FastOperand>(kOperandGlobalInt + 1);
// And an int local read as a float rounded to single precision (read, pushed and popped).
constexpr FastOperand kOperandLocalIntRounded = static_cast<FastOperand>(kOperandTemp + 1);
// Temporary 2 takes values only stored (into a slot), never read.
enum : int32_t { kRegisterA = 0, kRegisterB = 1, kScratch = 2, kRegisterTemps = 3 };
inline bool isRegister(FastOperand kind, int32_t v, int32_t r) { return kind == kOperandTemp && v == r; }

// A record that makes a value may also store it (targetPc, 0: nothing more): the top two bits name
// the base (the stack slots as the stretch found SP, the frame, the globals) and the low 30 bits,
// signed, the byte offset from it. The guard sets the bases once for the whole stretch.
enum : uint32_t { kSinkSlot = 1u << 30, kSinkLocal = 2u << 30, kSinkGlobal = 3u << 30 };
constexpr int32_t kSinkLimit = 1 << 29;  // byte offsets a sink can name
inline int32_t sinkValue(uint32_t sink) { return static_cast<int32_t>(sink << 2) >> 2; }
inline uint32_t makeSink(uint32_t where, int32_t bytes) { return where | (static_cast<uint32_t>(bytes) & (kSinkSlot - 1)); }

// Records whose operands are temporaries (T), locals (L), constants (C) or, for floats, int locals
// read as floats (I) have a kind for each pair, so that they read their operands without asking
// what they are; others read them through the generic record. X(op, left, right); N: no operand.
// P, for floats: the result of the float record just before, which the fast loop keeps in a
// variable of its own. J: an int local read as a float rounded to single precision.
#define VESPRA_REG_INT_OPS2(X, l, r)                                                               \
  X(Add, l, r) X(Sub, l, r) X(Mul, l, r) X(Shl, l, r) X(Shr, l, r) X(BitAnd, l, r) X(BitOr, l, r)  \
  X(BitXor, l, r) X(Eq, l, r) X(Ne, l, r) X(Lt, l, r) X(Le, l, r) X(Gt, l, r) X(Ge, l, r)          \
  X(Mod, l, r) X(Div, l, r)
#define VESPRA_REG_FLOAT_OPS2(X, l, r)                                                             \
  X(FAdd, l, r) X(FSub, l, r) X(FMul, l, r) X(FDiv, l, r) X(FEq, l, r) X(FNe, l, r) X(FLt, l, r)   \
  X(FLe, l, r) X(FGt, l, r) X(FGe, l, r) X(FAddR, l, r) X(FSubR, l, r) X(FMulR, l, r) X(FDivR, l, r)
#define VESPRA_REG_INT_UNARY2(X, l) X(IncA, l, N) X(DecA, l, N) X(Mov, l, N)
#define VESPRA_REG_FLOAT_UNARY2(X, l) X(Round, l, N) X(FMov, l, N)
#define VESPRA_REG_PAIRED_INT_KINDS(X)                                                             \
  VESPRA_REG_INT_OPS2(X, T, T) VESPRA_REG_INT_OPS2(X, T, L) VESPRA_REG_INT_OPS2(X, T, C)             \
  VESPRA_REG_INT_OPS2(X, L, T) VESPRA_REG_INT_OPS2(X, L, L) VESPRA_REG_INT_OPS2(X, L, C)             \
  VESPRA_REG_INT_OPS2(X, C, T) VESPRA_REG_INT_OPS2(X, C, L) VESPRA_REG_INT_UNARY2(X, T)              \
  VESPRA_REG_INT_UNARY2(X, L) X(Mov, C, N)
#define VESPRA_REG_PAIRED_FLOAT_KINDS(X)                                                           \
  VESPRA_REG_FLOAT_OPS2(X, T, T) VESPRA_REG_FLOAT_OPS2(X, T, L) VESPRA_REG_FLOAT_OPS2(X, T, C)       \
  VESPRA_REG_FLOAT_OPS2(X, L, T) VESPRA_REG_FLOAT_OPS2(X, L, L) VESPRA_REG_FLOAT_OPS2(X, L, C)       \
  VESPRA_REG_FLOAT_OPS2(X, C, T) VESPRA_REG_FLOAT_OPS2(X, C, L) VESPRA_REG_FLOAT_OPS2(X, I, T)       \
  VESPRA_REG_FLOAT_OPS2(X, I, L) VESPRA_REG_FLOAT_OPS2(X, I, C) VESPRA_REG_FLOAT_ARITH2(X, P, T)     \
  VESPRA_REG_FLOAT_ARITH2(X, T, P) VESPRA_REG_FLOAT_ARITH2(X, P, C) VESPRA_REG_FLOAT_ARITH2(X, L, P)  \
  VESPRA_REG_FLOAT_UNARY2(X, T) VESPRA_REG_FLOAT_UNARY2(X, L) X(Round, P, N)                        \
  X(FMov, C, N) X(Round, I, N) VESPRA_REG_FLOAT_ROUNDED2(X, J, C) VESPRA_REG_FLOAT_ROUNDED2(X, C, J)  \
  VESPRA_REG_FLOAT_ROUNDED2(X, J, L) VESPRA_REG_FLOAT_ROUNDED2(X, L, J)
#define VESPRA_REG_FLOAT_ROUNDED2(X, l, r) X(FAddR, l, r) X(FSubR, l, r) X(FMulR, l, r) X(FDivR, l, r)
#define VESPRA_REG_FLOAT_ARITH2(X, l, r) \
  X(FAdd, l, r) X(FSub, l, r) X(FMul, l, r) X(FAddR, l, r) X(FSubR, l, r) X(FMulR, l, r)
#define VESPRA_REG_PAIRED_EXIT_KINDS(X) X(ExitZ, T, N) X(ExitNz, T, N) X(ExitZ, L, N) X(ExitNz, L, N)
#define VESPRA_REG_PAIRED(X) \
  VESPRA_REG_PAIRED_INT_KINDS(X) VESPRA_REG_PAIRED_FLOAT_KINDS(X) VESPRA_REG_PAIRED_EXIT_KINDS(X)
// The letters' codes in the decoder's table of paired kinds.
enum RegOperandCode : uint8_t { kRegT, kRegL, kRegC, kRegI, kRegP, kRegJ, kRegN, kRegCodes };

constexpr int32_t kBlockTemps = 32;  // temporaries of each kind (int, float) a stretch may use

// The guard record keeps a = the end of the globals the stretch uses, b = its yields, c and
// targetPc = its lowest and highest local (0 and kNoLocals when it uses none), and in the operand
// kinds' bytes its flags and the slots its pushes reach above SP (at most kBlockDepth). The exits'
// records go after the end of the decoded run, so that nothing on the way through steps over them.
enum : uint8_t { kBlockMarker = 2 };
constexpr int32_t kNoLocals = -(1 << 28);  // so low that the check of the highest local always holds
constexpr uint8_t kBlockDepth = 32;
inline uint8_t blockFlags(const FastOp& guard) { return static_cast<uint8_t>(guard.left); }
inline uint8_t blockDepth(const FastOp& guard) { return static_cast<uint8_t>(guard.right); }
inline void setBlockShape(FastOp& guard, uint8_t flags, uint8_t depth) {
  guard.left = static_cast<FastOperand>(flags);
  guard.right = static_cast<FastOperand>(depth);
}

}  // namespace vespra
