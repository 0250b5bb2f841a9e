#include "core/fast_code.h"

#include <cstring>

#include "core/arena.h"
#include "core/fast_kinds.h"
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
  uint32_t at = pc;
  for (uint32_t n = 1;; ++n, ++o) {
    *o = FastOp{};
    o->pc = at;
    if (n == kMaxRun && at < limit_) {
      // A long run: the next one starts here (decoded when first reached).
      o->kind = kFastContinue;
      o->targetPc = at;
      o->handler = handlers_[o->kind];
      break;
    }
    const uint32_t length = at < limit_ ? decodeOne(code, limit_, at, *o) : 0;
    if (!length) o->kind = kFastExit;
    o->handler = handlers_[o->kind];
    if (at < limit_ && !entry_[at >> 2]) entry_[at >> 2] = o;
    if (o->kind == kFastExit || o->kind == kOpJmp || o->kind == kFastYieldJmp || o->kind == kOpRet) break;
    at += length;
  }
  used_ += static_cast<uint32_t>(o - first) + 1;
  return first;
}

}  // namespace vespra
