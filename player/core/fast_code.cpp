#include "core/fast_code.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/fast_kinds.h"
#include "core/interpreter_support.h"
#include "core/task_state.h"

namespace vespra {

namespace {

constexpr bool fastRunsOpcode(uint32_t op) {
  switch (op) {
#define VESPRA_FAST_CASE(id) case kOp##id:
    VESPRA_FAST_OPS(VESPRA_FAST_CASE)
#undef VESPRA_FAST_CASE
    return true;
    default:
      return false;
  }
}

int32_t word(const uint8_t* code, uint32_t offset) {
  int32_t v;
  std::memcpy(&v, code + offset, 4);
  return v;
}

// The operand pairs with kinds of their own (see VESPRA_FAST_PAIRED).
enum OperandPair { kPairAC, kPairAL, kPairLC, kPairLL, kPairIC, kPairIL, kPairCount, kNoPair = kPairCount };

OperandPair pairOf(FastOperand left, FastOperand right) {
  const int l = left == kOperandA ? 0 : left == kOperandLocal ? 1 : left == kOperandLocalInt ? 2 : -1;
  const int r = right == kOperandConstant ? 0 : right == kOperandLocal ? 1 : -1;
  if (l < 0 || r < 0) return kNoPair;
  return static_cast<OperandPair>(l * 2 + r);
}

// fadd, fsub, fmul -> 0, 1, 2 (3: another opcode).
constexpr int floatArith(uint32_t op) { return op == kOpFAdd ? 0 : op == kOpFSub ? 1 : op == kOpFMul ? 2 : 3; }

// A pair's name -> its slot in a table that has room for "no pair" first.
constexpr int pairSlot(const char* q) {
  constexpr const char* names[kPairCount] = {"AC", "AL", "LC", "LL", "IC", "IL"};
  if (!q[0]) return 0;
  for (int i = 0; i < kPairCount; ++i)
    if (q[0] == names[i][0] && q[1] == names[i][1]) return i + 1;
  return 0;
}

// Opcode -> fused kind, per family (0: that opcode does not fuse so).
struct FusionTables {
  uint16_t liB[kOpcodeCount]{}, lfB[kOpcodeCount]{}, popB[kOpcodeCount]{}, popFb[kOpcodeCount]{};
  uint16_t jz[kOpcodeCount]{}, jnz[kOpcodeCount]{};
  uint16_t liBJz[kOpcodeCount]{}, liBJnz[kOpcodeCount]{}, lfBJz[kOpcodeCount]{}, lfBJnz[kOpcodeCount]{};
  uint16_t push[kOpcodeCount]{}, pushF[kOpcodeCount]{}, pushJz[kOpcodeCount]{}, pushJnz[kOpcodeCount]{};
  uint16_t atob[kOpcodeCount]{}, atobJz[kOpcodeCount]{}, atobJnz[kOpcodeCount]{}, fa2fb[kOpcodeCount]{};
  // The same records with the store into a local after them.
  uint16_t pushSt[kOpcodeCount]{}, pushFSt[kOpcodeCount]{}, atobSt[kOpcodeCount]{}, fa2fbSt[kOpcodeCount]{};
  // Push kind -> its kind for an operand pair (0: none).
  uint16_t paired[kFastKindCount][kPairCount]{};
  // PushF<op> kinds (plain or paired) -> op; (op1, op2, stored) -> NestF kind; both 0: none.
  uint16_t innerFloatOp[kFastKindCount]{};
  uint16_t nested[3][3][2][kPairCount + 1]{};  // fadd, fsub, fmul; stored; no pair or pair + 1
};

constexpr FusionTables makeFusionTables() {
  FusionTables t;
#define VESPRA_INT_BINARY(p, id, s) t.liB[kOp##id] = kFastLiB##id, t.popB[kOp##id] = kFastPopB##id;
#define VESPRA_FLOAT_BINARY(p, id, s) t.lfB[kOp##id] = kFastLfB##id, t.popFb[kOp##id] = kFastPopFb##id;
#define VESPRA_COMPARE(p, id, s) t.jz[kOp##id] = kFast##id##Jz, t.jnz[kOp##id] = kFast##id##Jnz;
#define VESPRA_INT_COMPARE(p, id, s) \
  t.liBJz[kOp##id] = kFastLiB##id##Jz, t.liBJnz[kOp##id] = kFastLiB##id##Jnz;
#define VESPRA_FLOAT_COMPARE(p, id, s) \
  t.lfBJz[kOp##id] = kFastLfB##id##Jz, t.lfBJnz[kOp##id] = kFastLfB##id##Jnz;
#define VESPRA_PUSH_INT(p, id, s) t.push[kOp##id] = kFastPush##id, t.atob[kOp##id] = kFastAtoBPopA##id;
#define VESPRA_PUSH_FLOAT(p, id, s) t.pushF[kOp##id] = kFastPushF##id, t.fa2fb[kOp##id] = kFastFa2FbPopFa##id;
#define VESPRA_PUSH_COMPARE(p, id, s)                                                           \
  t.pushJz[kOp##id] = kFastPush##id##Jz, t.pushJnz[kOp##id] = kFastPush##id##Jnz,                 \
  t.atobJz[kOp##id] = kFastAtoBPopA##id##Jz, t.atobJnz[kOp##id] = kFastAtoBPopA##id##Jnz;
#define VESPRA_INT_STORE(p, id, s) t.pushSt[kOp##id] = kFastPush##id##St, t.atobSt[kOp##id] = kFastAtoBPopA##id##St;
#define VESPRA_FLOAT_STORE(p, id, s) \
  t.pushFSt[kOp##id] = kFastPushF##id##St, t.fa2fbSt[kOp##id] = kFastFa2FbPopFa##id##St;
  VESPRA_FAST_INT_ARITH(VESPRA_INT_STORE, , )
  VESPRA_FAST_FLOAT_ARITH(VESPRA_FLOAT_STORE, , )
  t.pushSt[kOpMod] = kFastPushModSt, t.pushSt[kOpDiv] = kFastPushDivSt;  // constant divisors only
#undef VESPRA_INT_STORE
#undef VESPRA_FLOAT_STORE
#define VESPRA_PAIR(p, id, s, q) t.paired[kFast##p##id##s][kPair##q] = kFast##p##id##s##q;
  VESPRA_FAST_PAIRED(VESPRA_PAIR)
#undef VESPRA_PAIR
#define VESPRA_INNER(p, id, s) t.innerFloatOp[kFast##p##id] = kOp##id;
  VESPRA_FAST_FLOAT_ARITH(VESPRA_INNER, PushF, )
#undef VESPRA_INNER
  for (const uint16_t plain : {kFastPushFFAdd, kFastPushFFSub, kFastPushFFMul})
    for (int pair = 0; pair < kPairCount; ++pair)
      if (const uint16_t k = t.paired[plain][pair]) t.innerFloatOp[k] = t.innerFloatOp[plain];
#define VESPRA_NESTED(o1, o2, s, q) \
  t.nested[floatArith(kOp##o1)][floatArith(kOp##o2)][(#s)[0] != 0][pairSlot(#q)] = kFastNest##o1##o2##s##q;
  VESPRA_FAST_NESTED(VESPRA_NESTED)
#undef VESPRA_NESTED
  VESPRA_FAST_INT_BINARY(VESPRA_PUSH_INT, , )
  VESPRA_FAST_FLOAT_BINARY(VESPRA_PUSH_FLOAT, , )
  VESPRA_FAST_INT_COMPARES(VESPRA_PUSH_COMPARE, , )
#undef VESPRA_PUSH_INT
#undef VESPRA_PUSH_FLOAT
#undef VESPRA_PUSH_COMPARE
  VESPRA_FAST_INT_BINARY(VESPRA_INT_BINARY, , )
  VESPRA_FAST_FLOAT_BINARY(VESPRA_FLOAT_BINARY, , )
  VESPRA_FAST_INT_COMPARES(VESPRA_COMPARE, , )
  VESPRA_FAST_FLOAT_COMPARES(VESPRA_COMPARE, , )
  VESPRA_FAST_INT_COMPARES(VESPRA_INT_COMPARE, , )
  VESPRA_FAST_FLOAT_COMPARES(VESPRA_FLOAT_COMPARE, , )
#undef VESPRA_INT_BINARY
#undef VESPRA_FLOAT_BINARY
#undef VESPRA_COMPARE
#undef VESPRA_INT_COMPARE
#undef VESPRA_FLOAT_COMPARE
  return t;
}

constexpr FusionTables kFusion = makeFusionTables();

uint16_t fused(const uint16_t (&table)[kOpcodeCount], uint32_t op) {
  return op < kOpcodeCount ? table[op] : 0;
}

// Fills o for the instruction (or fused sequence) at `at`, which starts inside the code; answers the
// bytes of code it covers, or 0 when the fast loop does not run the instruction. Every instruction
// of a sequence must start inside the code; their operands are then inside the code's block.
uint32_t decodeOne(const uint8_t* code, uint32_t limit, uint32_t at, FastOp& o) {
  const auto opAt = [&](uint32_t offset) {
    return offset < limit ? static_cast<uint32_t>(word(code, offset)) : ~0u;
  };
  // A jump at offset `jump` from the record's start.
  const auto branch = [&](uint16_t kind, uint32_t jump) {
    o.kind = kind;
    o.b = static_cast<int32_t>(jump);
    o.targetPc = at + jump + 8 + static_cast<uint32_t>(word(code, at + jump + 4));
    return jump + 8;
  };
  // The end of an append to local n from p: (local n, lda, copya,) cat, sfreeb, local n, sstore.
  const auto appendsTo = [&](uint32_t p, int32_t n, bool withLoad) {
    if (withLoad) {
      if (opAt(p) != kOpLocal || word(code, p + 4) != n || opAt(p + 8) != kOpLdA || opAt(p + 12) != kOpCopyA)
        return false;
      p += 16;
    }
    return opAt(p) == kOpCat && opAt(p + 4) == kOpSFreeB && opAt(p + 8) == kOpLocal && word(code, p + 12) == n &&
           opAt(p + 16) == kOpSStore;
  };
  // An operand load at q (a constant, a local's or a global's value): none when length is 0.
  struct Operand {
    FastOperand kind = kOperandA;
    int32_t value = 0;
    uint32_t length = 0;
  };
  const auto operandAt = [&](uint32_t q, bool isFloat) {
    const uint32_t first = opAt(q);
    if (first == (isFloat ? kOpLfA : kOpLiA)) return Operand{kOperandConstant, word(code, q + 4), 8};
    if (first == kOpLocal || first == kOpGlob) {
      const bool local = first == kOpLocal;
      const uint32_t load = opAt(q + 8);
      if (load == (isFloat ? kOpLdfA : kOpLdA))
        return Operand{local ? kOperandLocal : kOperandGlobal, word(code, q + 4), 12};
      if (isFloat && load == kOpLdifA)
        return Operand{local ? kOperandLocalInt : kOperandGlobalInt, word(code, q + 4), 12};
    }
    return Operand{};
  };
  // local n, sta (stfa for a float) at q: the record stores its result into local n too. Answers the
  // bytes the record covers then, or `covered` when no such store follows.
  const auto storeAfter = [&](const uint16_t (&table)[kOpcodeCount], uint32_t binary, uint32_t q, bool isFloat,
                              uint32_t covered) {
    const uint16_t k = fused(table, binary);
    if (!k || opAt(q) != kOpLocal || opAt(q + 8) != (isFloat ? kOpStfA : kOpStA)) return covered;
    o.kind = k;
    o.b = word(code, q + 4);
    return q + 12 - at;
  };
  // [left,] push, right, move, pop, op [, jz/jnz] from at (0: not that shape).
  const auto pushBinary = [&](bool isFloat) -> uint32_t {
    const Operand left = operandAt(at, isFloat);
    uint32_t q = at + left.length;
    if (opAt(q) != (isFloat ? kOpPushFa : kOpPushA)) return 0;
    const Operand right = operandAt(q + 4, isFloat);
    if (!right.length) return 0;
    q += 4 + right.length;
    if (opAt(q) != (isFloat ? kOpFa2Fb : kOpAtoB) || opAt(q + 4) != (isFloat ? kOpPopFa : kOpPopA)) return 0;
    const uint32_t binary = opAt(q + 8);
    uint16_t k = fused(isFloat ? kFusion.pushF : kFusion.push, binary);
    // A constant divisor other than 0 cannot fail.
    if (!isFloat && !k && (binary == kOpMod || binary == kOpDiv) && right.kind == kOperandConstant &&
        right.value != 0)
      k = binary == kOpMod ? kFastPushMod : kFastPushDiv;
    if (!k) return 0;
    o.left = left.kind;
    o.a = left.value;
    o.right = right.kind;
    o.c = right.value;
    const uint32_t end = q + 12;
    if (!isFloat) {
      const uint32_t jump = opAt(end);
      if (const uint16_t j = fused(kFusion.pushJz, binary); j && jump == kOpJz) return branch(j, end - at);
      if (const uint16_t j = fused(kFusion.pushJnz, binary); j && jump == kOpJnz) return branch(j, end - at);
    }
    o.kind = k;
    return storeAfter(isFloat ? kFusion.pushFSt : kFusion.pushSt, binary, end, isFloat, end - at);
  };
  // [index,] pusha, container, elem, drop 1 [, lda] from at (0: not that shape).
  const auto pushElem = [&]() -> uint32_t {
    const Operand index = operandAt(at, false);
    uint32_t q = at + index.length;
    if (opAt(q) != kOpPushA) return 0;
    const Operand container = operandAt(q + 4, false);
    if (!container.length) return 0;
    q += 4 + container.length;
    if (opAt(q) != kOpElem || opAt(q + 4) != kOpDrop || word(code, q + 8) != 1) return 0;
    // c and the pointer are the elem's class cache: the container goes in b.
    o.left = index.kind;
    o.a = index.value;
    o.right = container.kind;
    o.b = container.value;
    o.targetPc = q;
    const bool load = opAt(q + 12) == kOpLdA;
    o.kind = load ? kFastPushElemLdA : kFastPushElem;
    return q + (load ? 16 : 12) - at;
  };
  // Whether the instruction at q, an `op`, decodes as itself (it starts no sequence of its own, which
  // a record taking it in would break up).
  const auto alone = [&](uint32_t q, uint32_t op) {
    FastOp single;
    return decodeOne(code, limit, q, single) && single.kind == op;
  };
  const uint32_t op = opAt(at);
  const uint32_t next = opAt(at + 4), afterConstant = opAt(at + 8);
  switch (op) {
    case kOpLocal:
    case kOpGlob:
    case kOpLiA:
    case kOpLfA:
    case kOpPushA:
    case kOpPushFa:
      if (op == kOpPushFa) {
        // pushfa, an inner PushF record, fa2fb, popfa, op2 [, local n, stfa]
        FastOp inner;
        const uint32_t n = at + 4 < limit ? decodeOne(code, limit, at + 4, inner) : 0;
        const uint32_t op1 = n && inner.kind < kFastKindCount ? kFusion.innerFloatOp[inner.kind] : 0;
        const uint32_t q = at + 4 + n;
        const int outer = floatArith(opAt(q + 8));
        if (op1 && opAt(q) == kOpFa2Fb && opAt(q + 4) == kOpPopFa && outer < 3) {
          o.left = inner.left;
          o.a = inner.a;
          o.right = inner.right;
          o.c = inner.c;
          const bool stored = opAt(q + 12) == kOpLocal && opAt(q + 20) == kOpStfA;
          const uint16_t(&kinds)[kPairCount + 1] = kFusion.nested[floatArith(op1)][outer][stored];
          const OperandPair pair = pairOf(o.left, o.right);
          o.kind = pair != kNoPair && kinds[pair + 1] ? kinds[pair + 1] : kinds[0];
          if (!stored) return q + 12 - at;
          o.b = word(code, q + 16);
          return q + 24 - at;
        }
      }
      for (const bool isFloat : {false, true}) {
        if (const uint32_t n = pushBinary(isFloat)) {
          const OperandPair pair = pairOf(o.left, o.right);
          if (pair != kNoPair && o.kind < kFastKindCount && kFusion.paired[o.kind][pair])
            o.kind = kFusion.paired[o.kind][pair];
          return n;
        }
      }
      if (const uint32_t n = pushElem()) return n;
      break;
    case kOpAtoB:
      if (next == kOpPopA) {
        const uint32_t binary = opAt(at + 8), jump = opAt(at + 12);
        if (const uint16_t j = fused(kFusion.atobJz, binary); j && jump == kOpJz) return branch(j, 12);
        if (const uint16_t j = fused(kFusion.atobJnz, binary); j && jump == kOpJnz) return branch(j, 12);
        if (const uint16_t k = fused(kFusion.atob, binary)) {
          o.kind = k;
          return storeAfter(kFusion.atobSt, binary, at + 12, false, 12);
        }
      }
      break;
    case kOpFa2Fb:
      if (next == kOpPopFa) {
        if (const uint16_t k = fused(kFusion.fa2fb, opAt(at + 8))) {
          o.kind = k;
          return storeAfter(kFusion.fa2fbSt, opAt(at + 8), at + 12, true, 12);
        }
      }
      break;
    default:
      break;
  }
  switch (op) {
    case kOpLocal: {
      o.a = word(code, at + 4);
      if (afterConstant == kOpLdA && opAt(at + 12) == kOpCopyA && opAt(at + 16) == kOpStrB &&
          word(code, at + 24) >= 0) {
        const uint32_t p = at + 28 + static_cast<uint32_t>(word(code, at + 24));
        if (appendsTo(p, o.a, false)) {
          o.kind = kFastLocalAppendStrB;
          o.targetPc = at + 16;
          o.b = static_cast<int32_t>(p + 20 - at);
          return p + 20 - at;
        }
      }
      const uint32_t step = opAt(at + 12);
      if (afterConstant == kOpLdA && (step == kOpIncA || step == kOpDecA) && opAt(at + 16) == kOpLocal &&
          word(code, at + 20) == o.a && opAt(at + 24) == kOpStA) {
        o.kind = step == kOpIncA ? kFastLocalInc : kFastLocalDec;
        return 28;
      }
      if (afterConstant == kOpLdA && opAt(at + 12) == kOpPushA && alone(at + 12, kOpPushA)) {
        o.kind = kFastLocalLdAPushA;
        return 16;
      }
      switch (afterConstant) {
        case kOpLdA: o.kind = kFastLocalLdA; break;
        case kOpStA: o.kind = kFastLocalStA; break;
        case kOpLdfA: o.kind = kFastLocalLdfA; break;
        case kOpStfA: o.kind = kFastLocalStfA; break;
        case kOpLdifA: o.kind = kFastLocalLdifA; break;
        default: o.kind = kOpLocal;
      }
      return o.kind == kOpLocal ? 8 : 12;
    }
    case kOpLiB:
    case kOpLfB: {
      o.a = word(code, at + 4);
      const bool integer = op == kOpLiB;
      const uint32_t jump = opAt(at + 12);
      const uint16_t jz = fused(integer ? kFusion.liBJz : kFusion.lfBJz, afterConstant);
      const uint16_t jnz = fused(integer ? kFusion.liBJnz : kFusion.lfBJnz, afterConstant);
      if (jz && jump == kOpJz) return branch(jz, 12);
      if (jnz && jump == kOpJnz) return branch(jnz, 12);
      if (const uint16_t k = fused(integer ? kFusion.liB : kFusion.lfB, afterConstant)) {
        o.kind = k;
        return 12;
      }
      // A constant divisor other than 0 cannot fail.
      if (integer && o.a != 0 && (afterConstant == kOpMod || afterConstant == kOpDiv)) {
        o.kind = afterConstant == kOpMod ? kFastLiBMod : kFastLiBDiv;
        return 12;
      }
      o.kind = static_cast<uint16_t>(op);
      return 8;
    }
    case kOpPopB:
    case kOpPopFb:
      if (const uint16_t k = fused(op == kOpPopB ? kFusion.popB : kFusion.popFb, next)) {
        o.kind = k;
        return 8;
      }
      break;
    case kOpLiA:
      if (afterConstant == kOpPushA) {
        o.a = word(code, at + 4);
        o.kind = kFastLiAPushA;
        return 12;
      }
      break;
    case kOpPushA:
    case kOpPushFa: {
      const bool integer = op == kOpPushA;
      if (integer && next == kOpStrA && word(code, at + 12) >= 0) {
        const uint32_t p = at + 16 + static_cast<uint32_t>(word(code, at + 12));
        const uint32_t compare = opAt(p + 8);
        if (opAt(p) == kOpAtoB && opAt(p + 4) == kOpPopA &&
            (compare == kOpSEq || compare == kOpSNe || compare == kOpSLt || compare == kOpSGt) &&
            opAt(p + 12) == kOpSFreeB) {
          o.kind = kFastPushStrACompare;
          o.a = static_cast<int32_t>(compare);
          o.targetPc = at + 4;
          return p + 16 - at;
        }
      }
      if (next == kOpLocal && opAt(at + 12) == (integer ? kOpLdA : kOpLdfA) &&
          opAt(at + 16) == (integer ? kOpPopB : kOpPopFb)) {
        o.a = word(code, at + 8);
        o.kind = integer ? kFastPushALocalLdAPopB : kFastPushFaLocalLdfAPopFb;
        return 20;
      }
      break;
    }
    case kOpYield:
      if (next == kOpJmp) return branch(kFastYieldJmp, 4);
      break;
    case kOpJmp:
    case kOpJz:
    case kOpJnz:
    case kOpCall:
      return branch(static_cast<uint16_t>(op), 0);
    case kOpCallX:  // class, then the target
      o.kind = kOpCallX;
      o.a = word(code, at + 4);
      o.targetPc = at + 12 + static_cast<uint32_t>(word(code, at + 8));
      return 12;
    case kOpStrA:
    case kOpStrB: {
      // The text follows the instruction; a negative padded count steps back (the plain loop's).
      const int32_t padded = word(code, at + 8);
      if (padded < 0) return 0;
      const uint32_t p = at + 12 + static_cast<uint32_t>(padded);
      // A compare with a literal: the literal's record is made and freed at once, which leaves the
      // string table as it was, so the record compares with the text in the code.
      if (const uint32_t compare = opAt(p);
          op == kOpStrB && (compare == kOpSEq || compare == kOpSNe || compare == kOpSLt || compare == kOpSGt) &&
          opAt(p + 4) == kOpSFreeB) {
        o.kind = kFastStrBCompare;
        o.a = static_cast<int32_t>(compare);
        return p + 8 - at;
      }
      if (op == kOpStrB && opAt(p) == kOpLocal && appendsTo(p, word(code, p + 4), true)) {
        o.kind = kFastStrBAppendLocal;
        o.a = word(code, p + 4);
        o.targetPc = at;
        o.b = static_cast<int32_t>(p + 36 - at);
        return p + 36 - at;
      }
      o.kind = static_cast<uint16_t>(op);
      return 12 + static_cast<uint32_t>(padded);
    }
    case kOpLine:
      o.a = word(code, at + 8);
      o.b = word(code, at + 12);
      if (opAt(at + 16) == kOpYield && alone(at + 16, kOpYield)) {
        o.kind = kFastLineYield;
        return 20;
      }
      o.kind = kOpLine;
      return 16;
    default:
      if (const uint16_t k = fused(kFusion.jz, op); k && next == kOpJz) return branch(k, 4);
      if (const uint16_t k = fused(kFusion.jnz, op); k && next == kOpJnz) return branch(k, 4);
      break;
  }
  if (op >= kOpcodeCount || !fastRunsOpcode(op)) return 0;
  o.kind = static_cast<uint16_t>(op);
  o.a = word(code, at + 4);
  return kOpcodes[op].bytes();
}


// ---- the register form ----
//
// A straight stretch of code is executed symbolically: IA, IB, FA, FB, AR and the values pushed
// during the stretch are operands (a constant, a local or a global read where used, a temporary, or
// the register as the stretch found it), so that pushes, pops, moves and loads cost nothing and only
// the operations become records. Nothing in a stretch can fail or leave once its guard has passed:
// the guard checks the stack room for the pushes, the yield countdown, the stop flag (when there is
// a line marker), that every local lies below SP (no push reaches it) and every global inside the
// globals. Stores are then the only writes besides the write-backs, and a value still to be read from
// the variable a store overwrites is read into a temporary first.

struct Sym {
  FastOperand kind = kOperandA;
  int32_t v = 0;
  bool single = false;  // floats: already single precision (a push and pop leaves it as it is)
};

struct Pushed {
  Sym value;
  bool isFloat = false;
  bool written = false;
};

enum class Type : uint8_t { kNone, kInt, kFloat };
struct Shape {
  Type left, right, result;
};

Shape shapeOf(uint16_t kind) {
  switch (kind) {
#define VESPRA_SHAPE(id) case kFastR##id:
    VESPRA_REG_INT_BINARY(VESPRA_SHAPE) return {Type::kInt, Type::kInt, Type::kInt};
    VESPRA_REG_INT_UNARY(VESPRA_SHAPE) return {Type::kInt, Type::kNone, Type::kInt};
    VESPRA_REG_FLOAT_BINARY(VESPRA_SHAPE) return {Type::kFloat, Type::kFloat, Type::kFloat};
    VESPRA_REG_FLOAT_UNARY(VESPRA_SHAPE) return {Type::kFloat, Type::kNone, Type::kFloat};
    VESPRA_REG_FLOAT_COMPARE(VESPRA_SHAPE) return {Type::kFloat, Type::kFloat, Type::kInt};
#undef VESPRA_SHAPE
    case kFastRI2f: return {Type::kInt, Type::kNone, Type::kFloat};
    case kFastRF2i: return {Type::kFloat, Type::kNone, Type::kInt};
    case kFastRStore: return {Type::kNone, Type::kInt, Type::kNone};  // left: the address
    case kFastRStoreF: return {Type::kNone, Type::kFloat, Type::kNone};
    case kFastRExitZ:
    case kFastRExitNz: return {Type::kInt, Type::kNone, Type::kNone};
    default: return {Type::kNone, Type::kNone, Type::kNone};
  }
}

// Register-form kind and operand codes -> its record for that pair (0: none).
struct RegPairs {
  static constexpr int kBaseKinds = kFastRTail - kFastBlock + 1;
  uint16_t kind[kBaseKinds][kRegCodes][kRegCodes]{};
};

constexpr RegPairs makeRegPairs() {
  RegPairs t;
#define VESPRA_REG_PAIR(id, l, r) t.kind[kFastR##id - kFastBlock][kReg##l][kReg##r] = kFastR##id##l##r;
  VESPRA_REG_PAIRED(VESPRA_REG_PAIR)
#undef VESPRA_REG_PAIR
  return t;
}

constexpr RegPairs kRegPairs = makeRegPairs();

// The code of an operand of the given type for the paired records (kRegCodes: none fits).
int regCode(FastOperand kind, Type type) {
  if (type == Type::kNone) return kRegN;
  switch (static_cast<int>(kind)) {
    case kOperandTemp: return kRegT;
    case kOperandLocal: return kRegL;
    case kOperandConstant: return kRegC;
    case kOperandLocalInt: return type == Type::kFloat ? kRegI : kRegCodes;
    case kOperandLocalIntRounded: return type == Type::kFloat ? kRegJ : kRegCodes;
    default: return kRegCodes;
  }
}

// Gives a register record the kind of its operand pair, if there is one; a float operand that is
// `previous`, the result of the float record just before, is read from the machine register where
// a kind does that.
bool pairUp(FastOp& o, int32_t previous = -1) {
  if (o.kind <= kFastBlock || o.kind > kFastRTail) return false;
  const Shape shape = shapeOf(o.kind);
  const int l = regCode(o.left, shape.left), r = regCode(o.right, shape.right);
  if (l == kRegCodes || r == kRegCodes) return false;
  const auto orPrevious = [&](int code, FastOperand kind, int32_t v, Type type) {
    return type == Type::kFloat && kind == kOperandTemp && v == previous ? static_cast<int>(kRegP) : code;
  };
  const int lp = orPrevious(l, o.left, o.a, shape.left), rp = orPrevious(r, o.right, o.c, shape.right);
  const uint16_t(&kinds)[kRegCodes][kRegCodes] = kRegPairs.kind[o.kind - kFastBlock];
  for (const uint16_t k : {kinds[lp][rp], kinds[lp][r], kinds[l][rp], kinds[l][r]}) {
    if (k) {
      o.kind = k;
      return true;
    }
  }
  return false;
}

bool isExitTest(uint16_t kind) {
  switch (kind) {
#define VESPRA_EXIT_CASE(id, l, r) case kFastR##id##l##r:
    VESPRA_REG_PAIRED_EXIT_KINDS(VESPRA_EXIT_CASE)
#undef VESPRA_EXIT_CASE
    case kFastRExitZ:
    case kFastRExitNz: return true;
    default: return false;
  }
}

// How many of a record's float operands are temporary v.
int floatReads(const FastOp& o, int32_t v) {
  const Shape s = shapeOf(o.kind);
  return (s.left == Type::kFloat && o.left == kOperandTemp && o.a == v ? 1 : 0) +
         (s.right == Type::kFloat && o.right == kOperandTemp && o.c == v ? 1 : 0);
}

// A float operation -> the same rounding its result to single precision (0: none); with `already`,
// whether it is such a rounding one.
uint16_t roundedKind(uint16_t kind, bool already = false) {
  constexpr uint16_t pairs[][2] = {
      {kFastRFAdd, kFastRFAddR}, {kFastRFSub, kFastRFSubR}, {kFastRFMul, kFastRFMulR}, {kFastRFDiv, kFastRFDivR}};
  for (const auto& [plain, rounded] : pairs)
    if (kind == (already ? rounded : plain)) return rounded;
  return 0;
}

// What a record costs, in machine instructions, roughly: an instruction-level record, the guard
// and tail of a stretch together, and register records with paired and generic operands.
constexpr uint32_t kRecordCost = 10, kStretchCost = 45, kPairedRecordCost = 18, kGenericRecordCost = 28;

class BlockBuilder {
 public:
  static constexpr size_t kMaxOps = 64, kMaxInstructions = 256;
  // Temporaries of each kind the operations may take: the write-back may need two more.
  static constexpr int32_t kTempLimit = kBlockTemps - 2;

  BlockBuilder(const uint8_t* code, uint32_t limit) : code_(code), limit_(limit) {}

  // Translates the stretch from `at`: answers the bytes it covers (0: no stretch worth it there)
  // and fills `out`, the guard first, and `exits` with the exits' records (a test's b: where its
  // exit's records start in `exits`; they go after the end of the decoded run).
  // `end` is set to where the stretch examined ended, whether it was taken or not.
  uint32_t build(uint32_t at, std::vector<FastOp>& out, std::vector<FastOp>& exits, uint32_t& end);

 private:
  uint32_t opAt(uint32_t offset) const {
    return offset < limit_ ? static_cast<uint32_t>(word(code_, offset)) : ~0u;
  }
  bool step(uint32_t opcode, uint32_t p);
  static FastOp record(uint16_t kind, Sym x = {}, Sym y = {}) {
    FastOp o;
    o.kind = kind;
    o.left = x.kind, o.a = x.v, o.right = y.kind, o.c = y.v;
    return o;
  }
  FastOp& emit(uint16_t kind, Sym x = {}, Sym y = {}) { return ops_.emplace_back(record(kind, x, y)); }
  // An operation whose result goes to a new temporary, which `into` then names.
  bool op(uint16_t kind, Sym x, Sym y, Sym& into, bool single = false) {
    int32_t& count = shapeOf(kind).result == Type::kFloat ? floats_ : ints_;
    if (count >= kTempLimit) return false;
    emit(kind, x, y).b = count;
    into = Sym{kOperandTemp, count++, single};
    return true;
  }
  bool unary(uint16_t kind, Sym& reg) { return op(kind, reg, {}, reg); }
  bool useLocal(int32_t n) {
    localMin_ = usesLocals_ ? std::min(localMin_, n) : n;
    localMax_ = usesLocals_ ? std::max(localMax_, n) : n;
    usesLocals_ = true;
    return true;
  }
  bool useGlobal(int32_t k) {
    if (k < 0 || k > (1 << 30)) return false;
    globalEnd_ = std::max(globalEnd_, k + 4);
    return true;
  }
  bool load(bool isFloat, bool asInt, Sym& into);
  bool store(bool isFloat, Sym& reg);
  bool push(const Sym& value, bool isFloat);
  bool pop(bool isFloat, Sym& into);
  bool roundAtSource(const Sym& value);
  void schedule();
  // Whether FA, FB, a pushed float (or, with `slots`, a float left in a slot) is temporary v.
  bool holdsFloat(int32_t v, bool slots) const {
    const auto is = [&](const Sym& s) { return s.kind == kOperandTemp && s.v == v; };
    if (is(fa_) || is(fb_)) return true;
    for (const Pushed& p : stack_)
      if (p.isFloat && is(p.value)) return true;
    if (slots)
      for (const Pushed& p : slots_)
        if (p.written && p.isFloat && is(p.value)) return true;
    return false;
  }
  void roundAtSources();
  bool sideExit(uint32_t opcode, uint32_t p);
  bool writeBack();
  uint8_t inTemp(Sym& value, bool isFloat);
  // The index of the record that made a temporary (ops_.size(): not a temporary).
  size_t producer(const Sym& value, Type type) const;

  const uint8_t* code_;
  uint32_t limit_;
  std::vector<FastOp> ops_;
  // The registers as the stretch found them are temporaries 0 (A, FA) and 1 (B, FB).
  Sym ia_{kOperandTemp, kRegisterA}, ib_{kOperandTemp, kRegisterB}, fa_{kOperandTemp, kRegisterA},
      fb_{kOperandTemp, kRegisterB};
  FastOperand arKind_ = kOperandA;  // A: the address the stretch found; else Local or Global
  int32_t arV_ = 0;
  std::vector<Pushed> stack_;
  std::vector<Pushed> slots_;  // the last value pushed into each slot above SP (0: SP + 1)
  std::vector<FastOp> exits_;  // the exits' records, which go after the tail
  size_t afterExits_ = 0;      // records from here on come after the last exit
  int32_t ints_ = kRegisterTemps, floats_ = kRegisterTemps, yields_ = 0;
  bool usesLocals_ = false, marker_ = false;
  int32_t localMin_ = 0, localMax_ = 0, globalEnd_ = 0, line_ = 0, file_ = 0;
};

bool BlockBuilder::load(bool isFloat, bool asInt, Sym& into) {
  if (arKind_ == kOperandA) return false;  // an address from before the stretch
  const bool local = arKind_ == kOperandLocal;
  if (isFloat && asInt) into = Sym{local ? kOperandLocalInt : kOperandGlobalInt, arV_, false};
  else into = Sym{local ? kOperandLocal : kOperandGlobal, arV_, isFloat};
  return true;
}

bool BlockBuilder::store(bool isFloat, Sym& reg) {
  if (arKind_ == kOperandA) return false;
  const bool local = arKind_ == kOperandLocal;
  const int32_t v = arV_;
  const auto overwritten = [&](const Sym& s) {
    if (local) return (s.kind == kOperandLocal || s.kind == kOperandLocalInt) && s.v == v;
    return (s.kind == kOperandGlobal || s.kind == kOperandGlobalInt) &&
           static_cast<uint32_t>(s.v) - static_cast<uint32_t>(v) + 3u < 7u;  // bytes overlap
  };
  // Values still to be read from the variable are read into temporaries first; when there are
  // not enough temporaries left, the stretch ends before the store (and nothing has changed).
  int32_t ints = ints_, floats = floats_;
  const auto count = [&](const Sym& s, bool sFloat) {
    if (overwritten(s)) ++(sFloat ? floats : ints);
  };
  count(ia_, false), count(ib_, false), count(fa_, true), count(fb_, true);
  for (const Pushed& p : stack_) count(p.value, p.isFloat);
  for (const Pushed& p : slots_)
    if (p.written) count(p.value, p.isFloat);
  if (ints > kTempLimit || floats > kTempLimit) return false;
  const size_t before = ops_.size();
  const auto readNow = [&](Sym& s, bool sFloat) {
    if (overwritten(s)) unary(sFloat ? kFastRFMov : kFastRMov, s);
  };
  readNow(ia_, false), readNow(ib_, false), readNow(fa_, true), readNow(fb_, true);
  for (Pushed& p : stack_) readNow(p.value, p.isFloat);
  for (Pushed& p : slots_)
    if (p.written) readNow(p.value, p.isFloat);
  // A value made by the last record is stored by that record (the reads above move before it: they
  // read variables only, which it does not write).
  const int64_t bytes = local ? 4 * int64_t{v} : int64_t{v};
  if (reg.kind == kOperandTemp && bytes >= -kSinkLimit && bytes < kSinkLimit) {
    const size_t p = producer(reg, isFloat ? Type::kFloat : Type::kInt);
    if (p + 1 == before && !ops_[p].targetPc) {
      std::rotate(ops_.begin() + static_cast<std::ptrdiff_t>(p), ops_.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                  ops_.end());
      ops_.back().targetPc = makeSink(local ? kSinkLocal : kSinkGlobal, static_cast<int32_t>(bytes));
      return true;
    }
  }
  emit(isFloat ? kFastRStoreF : kFastRStore, Sym{arKind_, v}, reg);
  return true;
}

size_t BlockBuilder::producer(const Sym& value, Type type) const {
  if (value.kind != kOperandTemp) return ops_.size();
  for (size_t i = 0; i < ops_.size(); ++i)
    if (shapeOf(ops_[i].kind).result == type && ops_[i].b == value.v) return i;
  return ops_.size();
}

bool BlockBuilder::push(const Sym& value, bool isFloat) {
  if (stack_.size() >= kBlockDepth) return false;
  stack_.push_back(Pushed{value, isFloat, true});
  if (slots_.size() < stack_.size()) slots_.resize(stack_.size());
  slots_[stack_.size() - 1] = stack_.back();
  return true;
}

bool BlockBuilder::pop(bool isFloat, Sym& into) {
  // Only values pushed in the stretch, of the same kind (a float pushed is its single-precision bits).
  if (stack_.empty() || stack_.back().isFloat != isFloat) return false;
  const Sym v = stack_.back().value;
  if (!isFloat || v.single) into = v;
  else if (roundAtSource(v)) into = Sym{v.kind, v.v, true};
  else if (!op(kFastRRound, v, {}, into, true)) return false;
  stack_.pop_back();
  return true;
}

// A float operation whose result one later record reads, and nothing else holds, moves down to just
// before that record, which then reads it from the machine register (a P operand) instead of from
// memory: the chain of a loop's float variable gets shorter. It moves only past records that
// neither store nor exit (they read variables and temporaries only, as it does), and only after the
// last exit (whose records may read any temporary made before it).
void BlockBuilder::schedule() {
  const auto passable = [](const FastOp& o) {
    return !o.targetPc && o.kind != kFastRStore && o.kind != kFastRStoreF && !isExitTest(o.kind);
  };
  for (size_t i = afterExits_; i < ops_.size(); ++i) {
    const FastOp& r = ops_[i];
    if (shapeOf(r.kind).result != Type::kFloat || r.targetPc || r.b < kRegisterTemps || holdsFloat(r.b, true)) continue;
    size_t reader = 0;
    int readers = 0;
    bool blocked = false;
    for (size_t j = i + 1; j < ops_.size(); ++j) {
      if (const int n = floatReads(ops_[j], r.b)) {
        readers += n;
        if (!reader) reader = j;
      } else if (!reader && !passable(ops_[j])) {
        blocked = true;
      }
    }
    // Where the record before the reader gives it its other operand so already, only one that
    // reads a variable (likely the one a loop carries) takes the place of one that does not.
    const FastOp& before = ops_[reader - 1];
    const auto readsVariable = [](const FastOp& o) {
      return o.left == kOperandLocal || o.left == kOperandGlobal || o.right == kOperandLocal ||
             o.right == kOperandGlobal;
    };
    if (blocked || readers != 1 || reader == i + 1 ||
        (shapeOf(before.kind).result == Type::kFloat && floatReads(ops_[reader], before.b) &&
         (!readsVariable(r) || readsVariable(before))))
      continue;
    // One sweep: the record that comes to i is not looked at again (each moves at most once).
    std::rotate(ops_.begin() + static_cast<std::ptrdiff_t>(i), ops_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                ops_.begin() + static_cast<std::ptrdiff_t>(reader));
  }
}

// A Round record whose operand one operation made for it alone: the operation rounds its result
// itself and makes the Round's temporary (pushed copies of the operand left in slots write the same
// bits either way).
void BlockBuilder::roundAtSources() {
  for (size_t r = afterExits_; r < ops_.size(); ++r) {
    const FastOp& round = ops_[r];
    if (round.kind != kFastRRound || round.left != kOperandTemp || round.targetPc) continue;
    const int32_t v = round.a;
    const size_t p = producer(Sym{kOperandTemp, v}, Type::kFloat);
    if (p >= r || p < afterExits_ || v < kRegisterTemps) continue;
    const uint16_t rounded = roundedKind(ops_[p].kind);
    if (!rounded) continue;
    bool other = holdsFloat(v, false);
    for (size_t i = p + 1; i < ops_.size(); ++i) other |= i != r && floatReads(ops_[i], v);
    if (other) continue;
    ops_[p].kind = rounded;
    ops_[p].b = round.b;
    for (Pushed& q : slots_)
      if (q.isFloat && q.value.kind == kOperandTemp && q.value.v == v) q.value = Sym{kOperandTemp, round.b, true};
    ops_.erase(ops_.begin() + static_cast<std::ptrdiff_t>(r));
    --r;
  }
  // An int local rounded for the one rounded operation that reads it: the operation reads the local
  // so (a J operand), when nothing stores in between and nothing else holds the rounded value.
  for (size_t r = afterExits_; r < ops_.size(); ++r) {
    const FastOp& round = ops_[r];
    if (round.kind != kFastRRound || round.left != kOperandLocalInt || round.targetPc) continue;
    const int32_t t = round.b;
    const bool held = holdsFloat(t, true);
    size_t reader = 0;
    int readers = 0;
    bool stores = false;
    for (size_t i = r + 1; i < ops_.size(); ++i) {
      const FastOp& o = ops_[i];
      const int n = floatReads(o, t);
      if (n && !readers) reader = i;
      readers += n;
      if (!readers && (o.targetPc || o.kind == kFastRStore || o.kind == kFastRStoreF)) stores = true;
    }
    if (held || stores || readers != 1) continue;
    FastOp& o = ops_[reader];
    if (!roundedKind(o.kind, true)) continue;
    const bool left = o.left == kOperandTemp && o.a == t;
    const FastOperand other = left ? o.right : o.left;
    if (other != kOperandConstant && other != kOperandLocal) continue;  // where a J kind exists
    (left ? o.left : o.right) = kOperandLocalIntRounded;
    (left ? o.a : o.c) = round.a;
    ops_.erase(ops_.begin() + static_cast<std::ptrdiff_t>(r));
    --r;
  }
}

// A float result that nothing reads unrounded (nothing after the record that made it, no register,
// no exit) may be rounded by that record itself, instead of by a Round record after it.
bool BlockBuilder::roundAtSource(const Sym& value) {
  const size_t p = producer(value, Type::kFloat);
  if (p >= ops_.size() || p < afterExits_) return false;
  const uint16_t rounded = roundedKind(ops_[p].kind);
  if (!rounded) return false;
  // (the stack holds the value being popped, and pushed copies of it may stay there)
  const auto is = [&](const Sym& s) { return s.kind == kOperandTemp && s.v == value.v; };
  if (is(fa_) || is(fb_)) return false;
  for (size_t i = p + 1; i < ops_.size(); ++i)
    if (floatReads(ops_[i], value.v)) return false;
  ops_[p].kind = rounded;  // pushed copies still on the stack round again when popped (no change)
  return true;
}

// A conditional jump inside the stretch: the stretch goes on where it is not taken, and where it
// is, the exit's records write back the state at the jump (the slots the pushes wrote so far, the
// registers, AR, SP, the line marker) and a jump record of the plain kind takes it.
bool BlockBuilder::sideExit(uint32_t opcode, uint32_t p) {
  size_t written = 0;
  for (const Pushed& s : slots_) written += s.written;
  const size_t records = ops_.size() + exits_.size() + slots_.size() + 8;  // the write-back's included
  if (records + written + 5 > kMaxOps) return false;
  emit(opcode == kOpJz ? kFastRExitZ : kFastRExitNz, ia_).b = static_cast<int32_t>(exits_.size());
  afterExits_ = ops_.size();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].written) continue;
    FastOp& m = exits_.emplace_back(record(slots_[i].isFloat ? kFastRFMov : kFastRMov, slots_[i].value));
    m.b = kScratch;
    m.targetPc = makeSink(kSinkSlot, static_cast<int32_t>(4 * (i + 1)));
  }
  exits_.push_back(record(kFastRExitRegs, ia_, ib_));
  exits_.push_back(record(kFastRExitFRegs, fa_, fb_));
  FastOp& tail = exits_.emplace_back(
      record(kFastRExitTail, Sym{arKind_, arV_}, Sym{marker_ ? kOperandConstant : kOperandA, line_}));
  tail.b = static_cast<int32_t>(stack_.size());
  tail.targetPc = static_cast<uint32_t>(file_);
  tail.tail.yields = yields_;  // the yields so far: build() turns it into those past the exit
  FastOp& jump = exits_.emplace_back();
  jump.kind = static_cast<uint16_t>(opcode);
  jump.pc = p;
  jump.targetPc = p + 8 + static_cast<uint32_t>(word(code_, p + 4));
  return true;
}

// The temporary that holds a register's final value (a value of another kind is copied into one;
// the operations leave two of each kind for this).
uint8_t BlockBuilder::inTemp(Sym& value, bool isFloat) {
  if (value.kind != kOperandTemp) {
    int32_t& count = isFloat ? floats_ : ints_;
    emit(isFloat ? kFastRFMov : kFastRMov, value).b = count;
    value = Sym{kOperandTemp, count++, value.single};
  }
  return static_cast<uint8_t>(value.v);
}

bool BlockBuilder::writeBack() {
  // Constants go into their slots two at a time.
  FastOp* constants = nullptr;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Pushed& s = slots_[i];
    if (!s.written || s.value.kind != kOperandConstant) continue;
    // A float constant as the push leaves it (a signalling NaN comes out quiet).
    const int32_t bits = s.isFloat ? interp::floatToBits(interp::bitsToFloat(s.value.v)) : s.value.v;
    const uint32_t offset = 4 * static_cast<uint32_t>(i + 1);
    if (constants) {
      constants->c = bits;
      constants->b = static_cast<int32_t>(offset);
      constants = nullptr;
    } else {
      constants = &emit(kFastRSlots);
      constants->a = bits;
      constants->targetPc = offset;
    }
  }
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].written || slots_[i].value.kind == kOperandConstant) continue;
    // The record that made the value stores it into the slot too, when it stores nothing else and
    // comes after every exit (an exit must find the slot as the instructions left it there).
    const size_t p = producer(slots_[i].value, slots_[i].isFloat ? Type::kFloat : Type::kInt);
    if (p < ops_.size() && p >= afterExits_ && !ops_[p].targetPc)
      ops_[p].targetPc = makeSink(kSinkSlot, static_cast<int32_t>(4 * (i + 1)));
    else
      emit(slots_[i].isFloat ? kFastRFMov : kFastRMov, slots_[i].value).b = kScratch,
          ops_.back().targetPc = makeSink(kSinkSlot, static_cast<int32_t>(4 * (i + 1)));
  }
  const uint8_t from[4] = {inTemp(ia_, false), inTemp(ib_, false), inTemp(fa_, true), inTemp(fb_, true)};
  FastOp& tail = emit(kFastRTail, Sym{arKind_, arV_}, Sym{marker_ ? kOperandConstant : kOperandA, line_});
  std::copy(std::begin(from), std::end(from), tail.tail.from);
  tail.b = static_cast<int32_t>(stack_.size());
  tail.targetPc = static_cast<uint32_t>(file_);
  return true;
}

bool BlockBuilder::step(uint32_t opcode, uint32_t p) {
  const int32_t k = word(code_, p + 4);  // the first operand word (inside the block's padding)
  switch (opcode) {
    case kOpNop: return true;
    case kOpLine:
      marker_ = true;
      line_ = word(code_, p + 8);
      file_ = word(code_, p + 12);
      return true;
    case kOpYield:
      if (yields_ + 1 >= (1 << 20)) return false;
      ++yields_;
      return true;
    case kOpLocal:
      if (k < -(1 << 27) || k >= (1 << 27)) return false;  // its byte offset must fit a sink
      arKind_ = kOperandLocal, arV_ = k;
      return useLocal(k);
    case kOpGlob:
      if (!useGlobal(k)) return false;
      arKind_ = kOperandGlobal, arV_ = k;
      return true;
    case kOpLiA:
    case kOpLiA2: ia_ = Sym{kOperandConstant, k}; return true;
    case kOpLiB: ib_ = Sym{kOperandConstant, k}; return true;
    case kOpLfA: fa_ = Sym{kOperandConstant, k, true}; return true;
    case kOpLfB: fb_ = Sym{kOperandConstant, k, true}; return true;
    case kOpLdA: return load(false, false, ia_);
    case kOpLdB: return load(false, false, ib_);
    case kOpLdfA: return load(true, false, fa_);
    case kOpLdfB: return load(true, false, fb_);
    case kOpLdifA: return load(true, true, fa_);
    case kOpLdifB: return load(true, true, fb_);
    case kOpStA: return store(false, ia_);
    case kOpStB: return store(false, ib_);
    case kOpStfA: return store(true, fa_);
    case kOpStfB: return store(true, fb_);
    case kOpPushA: return push(ia_, false);
    case kOpPushB: return push(ib_, false);
    case kOpPushFa: return push(fa_, true);
    case kOpPushFb: return push(fb_, true);
    case kOpPopA: return pop(false, ia_);
    case kOpPopB: return pop(false, ib_);
    case kOpPopFa: return pop(true, fa_);
    case kOpPopFb: return pop(true, fb_);
    case kOpJz:
    case kOpJnz: return sideExit(opcode, p);
    case kOpAtoB: ib_ = ia_; return true;
    case kOpBtoA: ia_ = ib_; return true;
    case kOpSwap: std::swap(ia_, ib_); return true;
    case kOpFa2Fb: fb_ = fa_; return true;
    case kOpFb2Fa: fa_ = fb_; return true;
    case kOpFSwap: std::swap(fa_, fb_); return true;
    case kOpI2fA: return op(kFastRI2f, ia_, {}, fa_);
    case kOpI2fB: return op(kFastRI2f, ib_, {}, fb_);
    case kOpF2iA: return op(kFastRF2i, fa_, {}, ia_);
    case kOpF2iB: return op(kFastRF2i, fb_, {}, ib_);
    case kOpShlI: return op(kFastRShl, ia_, Sym{kOperandConstant, k}, ia_);
    case kOpShrI: return op(kFastRShr, ia_, Sym{kOperandConstant, k}, ia_);
    case kOpMod:
    case kOpDiv:  // only a constant divisor other than 0 cannot fail
      if (ib_.kind != kOperandConstant || ib_.v == 0) return false;
      return op(opcode == kOpMod ? kFastRMod : kFastRDiv, ia_, ib_, ia_);
    case kOpFDiv:
      if (fb_.kind != kOperandConstant || interp::bitsToFloat(fb_.v) == 0) return false;
      return op(kFastRFDiv, fa_, fb_, fa_);
#define VESPRA_STEP_BINARY(id) \
  case kOp##id: return op(kFastR##id, ia_, ib_, ia_);
      VESPRA_STEP_BINARY(Add) VESPRA_STEP_BINARY(Sub) VESPRA_STEP_BINARY(Mul) VESPRA_STEP_BINARY(Shl)
      VESPRA_STEP_BINARY(Shr) VESPRA_STEP_BINARY(BitAnd) VESPRA_STEP_BINARY(BitOr) VESPRA_STEP_BINARY(BitXor)
      VESPRA_STEP_BINARY(Eq) VESPRA_STEP_BINARY(Ne) VESPRA_STEP_BINARY(Lt) VESPRA_STEP_BINARY(Le)
      VESPRA_STEP_BINARY(Gt) VESPRA_STEP_BINARY(Ge) VESPRA_STEP_BINARY(LAnd) VESPRA_STEP_BINARY(LOr)
      VESPRA_STEP_BINARY(LXor)
#undef VESPRA_STEP_BINARY
#define VESPRA_STEP_FLOAT(id) \
  case kOp##id: return op(kFastR##id, fa_, fb_, fa_);
      VESPRA_STEP_FLOAT(FAdd) VESPRA_STEP_FLOAT(FSub) VESPRA_STEP_FLOAT(FMul)
#undef VESPRA_STEP_FLOAT
#define VESPRA_STEP_FLOAT_COMPARE(id) \
  case kOp##id: return op(kFastR##id, fa_, fb_, ia_);
      VESPRA_REG_FLOAT_COMPARE(VESPRA_STEP_FLOAT_COMPARE)
#undef VESPRA_STEP_FLOAT_COMPARE
#define VESPRA_STEP_UNARY(id, reg, as) \
  case kOp##id: return unary(kFastR##as, reg);
      VESPRA_STEP_UNARY(NegA, ia_, NegA) VESPRA_STEP_UNARY(NotA, ia_, NotA) VESPRA_STEP_UNARY(IncA, ia_, IncA)
      VESPRA_STEP_UNARY(DecA, ia_, DecA) VESPRA_STEP_UNARY(AbsA, ia_, AbsA) VESPRA_STEP_UNARY(SgnA, ia_, SgnA)
      VESPRA_STEP_UNARY(BoolA, ia_, BoolA) VESPRA_STEP_UNARY(LNot, ia_, LNot)
      VESPRA_STEP_UNARY(NegB, ib_, NegA) VESPRA_STEP_UNARY(NotB, ib_, NotA) VESPRA_STEP_UNARY(IncB, ib_, IncA)
      VESPRA_STEP_UNARY(DecB, ib_, DecA)
      VESPRA_STEP_UNARY(FNegA, fa_, FNegA) VESPRA_STEP_UNARY(FIncA, fa_, FIncA) VESPRA_STEP_UNARY(FDecA, fa_, FDecA)
      VESPRA_STEP_UNARY(FAbs, fa_, FAbs) VESPRA_STEP_UNARY(FSgn, fa_, FSgn)
      VESPRA_STEP_UNARY(FNegB, fb_, FNegA) VESPRA_STEP_UNARY(FIncB, fb_, FIncA) VESPRA_STEP_UNARY(FDecB, fb_, FDecA)
#undef VESPRA_STEP_UNARY
    default: return false;
  }
}

uint32_t BlockBuilder::build(uint32_t at, std::vector<FastOp>& out, std::vector<FastOp>& exits, uint32_t& end) {
  uint32_t p = at, instructions = 0;
  for (;;) {
    const uint32_t op = opAt(p);
    if (op >= kOpcodeCount || !kOpcodes[op].isInstruction() ||
        ops_.size() + exits_.size() + slots_.size() + 8 > kMaxOps || instructions >= kMaxInstructions)
      break;
    if (!step(op, p)) break;  // a step that cannot be taken changes nothing
    p += kOpcodes[op].bytes();
    ++instructions;
  }
  end = p;
  if (p == at) return 0;
  // A loop body: the jump after the stretch takes it back to its start.
  const bool loop = opAt(p) == kOpJmp && p + 8 + static_cast<uint32_t>(word(code_, p + 4)) == at && stack_.empty();
  uint32_t records = 0;
  for (uint32_t q = at; q < p; ++records) {
    FastOp probe;
    const uint32_t n = decodeOne(code_, limit_, q, probe);
    if (!n) break;
    q += n;
  }
  roundAtSources();
  schedule();
  if (!writeBack()) return 0;
  size_t bodyStart = 0;  // where a loop's next pass starts
  if (loop) {
    // Constants copied into temporaries (registers the stretch leaves holding a constant) stay
    // there from one pass to the next (a temporary has one record that makes it): they move to the
    // front, and the next pass starts after them.
    const auto invariant = [](const FastOp& o) {
      return (o.kind == kFastRMov || o.kind == kFastRFMov) && o.left == kOperandConstant && !o.targetPc &&
             o.b >= kRegisterTemps;
    };
    bodyStart = static_cast<size_t>(std::stable_partition(ops_.begin(), ops_.end() - 1, invariant) - ops_.begin());
    FastOp& tail = ops_.back();
    tail.kind = kFastRLoop;
    // Back to the first record after the guard and the constants.
    tail.b = static_cast<int32_t>(bodyStart) + 1 - static_cast<int32_t>(ops_.size());
    tail.tail.yields = yields_;
  }
  // Worth it only when it costs less than the instruction-level records of the same code (in
  // machine instructions, as measured on the benchmark loops): the guard and the tail copy the
  // registers in and out, and a register record stores its result where a fused record keeps it in
  // a machine register, so short stretches that the decoder already fuses stay as they are.
  uint32_t cost = kStretchCost;
  int32_t previous = -1;  // the temporary of the last float result (in FA's machine register)
  for (size_t i = 0; i < ops_.size(); ++i) {
    FastOp& o = ops_[i];
    o.pc = at;
    if (i == bodyStart) previous = -1;  // a new pass comes here from the end of the last one
    const bool floatResult = shapeOf(o.kind).result == Type::kFloat;
    if (o.kind == kFastRExitZ || o.kind == kFastRExitNz) {
      pairUp(o);
      cost += kRecordCost;
    } else if (o.kind != kFastRTail && o.kind != kFastRLoop) {
      const int32_t made = o.b;
      cost += pairUp(o, previous) ? kPairedRecordCost : kGenericRecordCost;
      if (floatResult) previous = made;
    }
  }
  if (FastCode::registerForm() == RegisterForm::kWhereCheaper && cost >= records * kRecordCost) return 0;
  for (FastOp& o : exits_) {
    if (o.kind == kFastRExitTail) o.tail.yields = yields_ - o.tail.yields;
    if (o.kind != kOpJz && o.kind != kOpJnz) o.pc = at;
    pairUp(o);
  }
  FastOp guard;
  guard.kind = kFastBlock;
  guard.a = globalEnd_;
  guard.b = yields_;
  guard.c = usesLocals_ ? localMin_ : 0;
  guard.targetPc = static_cast<uint32_t>(usesLocals_ ? localMax_ : kNoLocals);
  guard.pc = at;
  setBlockShape(guard, marker_ ? kBlockMarker : 0,
                static_cast<uint8_t>(slots_.size()));
  out.clear();
  out.push_back(guard);
  out.insert(out.end(), ops_.begin(), ops_.end());
  exits = std::move(exits_);
  return p - at;
}

}  // namespace

void FastCode::reset(const Arena& arena, VmAddr codeBase, uint32_t codeSize) {
  const bool sameBlock = codeBase == codeBase_ && codeSize == codeSize_ && !entry_.empty();
  if (sameBlock) {
    // Code that rewrites itself often: clear only the entries of decoded records, not the table.
    for (size_t c = 0; c < inUse_; ++c) {
      const uint32_t n = c + 1 == inUse_ ? used_ : kChunk;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t word = chunks_[c][i].pc >> 2;
        if (word < entry_.size()) entry_[word] = nullptr;
      }
    }
  }
  writes_ = arena.watchedWrites();
  codeBase_ = codeBase;
  codeSize_ = codeSize;
  limit_ = codeSize >= 4 ? codeSize - 3 : 0;
  // Decoding reads up to 16 bytes from an instruction start: the code's block must own them, and
  // the arena must be watching it.
  enabled_ = allowed_ && handlers_ && codeSize <= kMaxCodeBytes &&
             arena.watching(codeBase, codeSize + kCodeTail);
  if (!enabled_) limit_ = 0;  // find() answers nothing
  if (!sameBlock || !enabled_) entry_.assign(enabled_ ? codeSize / 4 + 1 : 0, nullptr);
  // The storage stays for the next decoding: a loop that writes into its code resets the cache on
  // every pass, and fresh chunks each time would cost far more than the pass itself.
  if (chunks_.size() > kKeptChunks) chunks_.resize(kKeptChunks);
  inUse_ = 0;
  used_ = kChunk;
}

FastOp* FastCode::enter(const Arena& arena, const uint8_t* code, VmAddr codeBase, uint32_t codeSize,
                        uint32_t pc) {
  if (arena.watchedWrites() != writes_ || codeBase != codeBase_ || codeSize != codeSize_)
    reset(arena, codeBase, codeSize);
  return at(code, pc);
}

FastOp* FastCode::at(const uint8_t* code, uint32_t pc) {
  if (!enabled_ || pc >= limit_ || (pc & 3u)) return nullptr;
  if (FastOp* f = entry_[pc >> 2]) return f;
  return decode(code, pc);
}

FastOp* FastCode::room(uint32_t records) {
  if (used_ + records > kChunk) {
    if (inUse_ == kMaxRecords / kChunk) return nullptr;
    if (inUse_ == chunks_.size()) {
      chunks_.push_back(std::make_unique<FastOp[]>(kChunk));
      ++chunkAllocations_;
    }
    ++inUse_;
    used_ = 0;
  }
  return &chunks_[inUse_ - 1][used_];
}

// Decodes the straight run of instructions from pc: up to the first unconditional jump, the first
// instruction the fast loop does not run (an exit record), or kMaxRun records (the last one then
// continues in the run decoded from the next instruction).
FastOp* FastCode::decode(const uint8_t* code, uint32_t pc) {
  FastOp* const first = room(kMaxRun);
  if (!first) {
    enabled_ = false;  // full: the plain loop runs everything until the code changes
    return nullptr;
  }
  FastOp* o = first;
  uint32_t at = pc, examined = pc;
  // The exits of the run's stretches go after its last record (control never runs past that), so
  // that nothing on the way through a stretch has to step over them.
  std::vector<FastOp> exits;
  std::vector<std::pair<FastOp*, size_t>> tests;  // each exit test and where its exit starts
  for (uint32_t n = 1;; ++n, ++o) {
    *o = FastOp{};
    o->pc = at;
    if (n + exits.size() >= kMaxRun && at < limit_) {
      // A long run: the next one starts here (decoded when first reached).
      o->kind = kFastContinue;
      o->targetPc = at;
      o->handler = handlers_[o->kind];
      break;
    }
    if (at < limit_ && at >= examined && registerForm_ != RegisterForm::kNever) {
      // A stretch worth translating into the register form: its guard and records go in here. One
      // not worth it is not tried again from inside it (that would make decoding quadratic).
      std::vector<FastOp> stretch, stretchExits;
      const uint32_t covered = BlockBuilder(code, limit_).build(at, stretch, stretchExits, examined);
      if (covered && n + stretch.size() + exits.size() + stretchExits.size() < kMaxRun) {
        for (FastOp& r : stretch) r.handler = handlers_[r.kind];
        std::copy(stretch.begin(), stretch.end(), o);
        for (FastOp* r = o; r != o + stretch.size(); ++r)
          if (isExitTest(r->kind)) tests.emplace_back(r, exits.size() + static_cast<size_t>(r->b));
        for (FastOp& r : stretchExits) {
          r.handler = handlers_[r.kind];
          exits.push_back(r);
        }
        ++registerStretches_;
        if (!entry_[at >> 2]) entry_[at >> 2] = o;
        n += static_cast<uint32_t>(stretch.size()) - 1;
        o += stretch.size() - 1;
        at += covered;
        continue;
      }
    }
    const uint32_t length = at < limit_ ? decodeOne(code, limit_, at, *o) : 0;
    if (!length) o->kind = kFastExit;
    o->handler = handlers_[o->kind];
    if (at < limit_ && !entry_[at >> 2]) entry_[at >> 2] = o;
    if (o->kind == kFastExit || o->kind == kOpJmp || o->kind == kFastYieldJmp || o->kind == kOpRet) break;
    at += length;
  }
  std::copy(exits.begin(), exits.end(), o + 1);
  for (const auto& [test, start] : tests) test->b = static_cast<int32_t>(o + 1 + start - test);
  used_ += static_cast<uint32_t>(o - first) + 1 + static_cast<uint32_t>(exits.size());
  return first;
}

}  // namespace vespra
