// The instruction set: one table of every opcode, as an X-macro.
//
// Each row is X(number, Ident, "mnemonic", words, operand1, operand2, operand3):
//   number    the opcode word (0..166; 164 and 165 are not instructions)
//   Ident     a C++ identifier for the opcode (kOp##Ident, labels in the dispatch loop)
//   mnemonic  the name the assembler reads and the disassembler writes (short, lower case)
//   words     the instruction length in 32-bit words, opcode word included. The string literals
//             (stra, strb) are 3 words followed by op2 bytes of text (op1 of them used).
//   operandN  what operand word N means (OperandKind below); kNone past the last operand.
//
// Everything that needs to know the instruction set derives from this table: the interpreter's
// dispatch table, the assembler's mnemonics and the disassembler. Relative targets count from the
// end of the instruction: target = address of the instruction + its length + operand.
//
// Mnemonic summary (a = IA, b = IB, fa/fb = FA/FB, ar = AR, *ar = the word at AR):
//   control   end line yield jmp jz jnz gosub retsub ret raise
//   memory    boxi boxf unbox reserve drop pushar peekar popar glob field local stk ref deref
//   integer   lia lia2 lib lda ldb boola sta stb btoa atob swap pusha pushb popa popb f2ia f2ib ar2a
//             nega negb nota notb inca incb deca decb absa sgna add sub mod mul div pow shl shr
//             shli shri eq ne lt le gt ge and or xor lnot land lor lxor
//   float     lfa lfb ldfa ldifa ldfb ldifb stfa stfb fb2fa fa2fb fswap pushfa pushfb popfa popfb
//             i2fa i2fb fnega fnegb finca fincb fdeca fdecb floor fabs fsgn val frac ceil fix round
//             tan atan cos sin exp exp2 exp10 log log2 log10 sqr fadd fsub fmod fmul fdiv fpow
//             feq fne flt fle fgt fge
//   string    stra strb copya copyb cat itos ftos sstore sfreea sfreeb seq sne slt sgt
//   object    elem enumreset enumstep self prog new adopt addref ostore rela relb nop reparent
//   call      call ncall lcall dcall callx sncall slcall scall gcall
#pragma once
#include <cstdint>
#include <string_view>

namespace vespra {

enum class OperandKind : uint8_t {
  kNone,
  kInt,         // a signed 32-bit immediate (a count, a byte offset, a slot offset)
  kUnused,      // present but ignored (op1 of the line marker)
  kLine,        // a source line number
  kFile,        // a 1-based source-file index
  kFloat,       // the bits of an IEEE single
  kTarget,      // a relative jump or call target
  kClass,       // a ClassId
  kMethod,      // a method index in a class's method table
  kFunction,    // a 0-based index into the global function table
  kTextLength,  // the byte count of an inline text
  kTextPadded,  // the padded byte count of an inline text (the bytes that follow the 3 words)
};

#define VESPRA_OPCODES(X)                                                        \
  X(0, End, "end", 1, kNone, kNone, kNone)                                       \
  X(1, Line, "line", 4, kUnused, kLine, kFile)                                   \
  X(2, Yield, "yield", 1, kNone, kNone, kNone)                                   \
  X(3, BoxI, "boxi", 1, kNone, kNone, kNone)                                     \
  X(4, BoxF, "boxf", 1, kNone, kNone, kNone)                                     \
  X(5, Unbox, "unbox", 1, kNone, kNone, kNone)                                   \
  X(6, Reserve, "reserve", 2, kInt, kNone, kNone)                                \
  X(7, Drop, "drop", 2, kInt, kNone, kNone)                                      \
  X(8, PushAr, "pushar", 1, kNone, kNone, kNone)                                 \
  X(9, PeekAr, "peekar", 1, kNone, kNone, kNone)                                 \
  X(10, PopAr, "popar", 1, kNone, kNone, kNone)                                  \
  X(11, Glob, "glob", 2, kInt, kNone, kNone)                                     \
  X(12, Field, "field", 2, kInt, kNone, kNone)                                   \
  X(13, Local, "local", 2, kInt, kNone, kNone)                                   \
  X(14, Stk, "stk", 2, kInt, kNone, kNone)                                       \
  X(15, Ref, "ref", 2, kInt, kNone, kNone)                                       \
  X(16, Deref, "deref", 1, kNone, kNone, kNone)                                  \
  X(17, Elem, "elem", 1, kNone, kNone, kNone)                                    \
  X(18, EnumReset, "enumreset", 1, kNone, kNone, kNone)                          \
  X(19, EnumStep, "enumstep", 1, kNone, kNone, kNone)                            \
  X(20, Self, "self", 1, kNone, kNone, kNone)                                    \
  X(21, Prog, "prog", 1, kNone, kNone, kNone)                                    \
  X(22, New, "new", 2, kClass, kNone, kNone)                                     \
  X(23, Adopt, "adopt", 1, kNone, kNone, kNone)                                  \
  X(24, AddRef, "addref", 1, kNone, kNone, kNone)                                \
  X(25, OStore, "ostore", 1, kNone, kNone, kNone)                                \
  X(26, RelA, "rela", 1, kNone, kNone, kNone)                                    \
  X(27, RelB, "relb", 1, kNone, kNone, kNone)                                    \
  X(28, Nop, "nop", 1, kNone, kNone, kNone)                                      \
  X(29, LiA, "lia", 2, kInt, kNone, kNone)                                       \
  X(30, LiA2, "lia2", 2, kInt, kNone, kNone)                                     \
  X(31, LiB, "lib", 2, kInt, kNone, kNone)                                       \
  X(32, LdA, "lda", 1, kNone, kNone, kNone)                                      \
  X(33, LdB, "ldb", 1, kNone, kNone, kNone)                                      \
  X(34, BoolA, "boola", 1, kNone, kNone, kNone)                                  \
  X(35, StA, "sta", 1, kNone, kNone, kNone)                                      \
  X(36, StB, "stb", 1, kNone, kNone, kNone)                                      \
  X(37, BtoA, "btoa", 1, kNone, kNone, kNone)                                    \
  X(38, AtoB, "atob", 1, kNone, kNone, kNone)                                    \
  X(39, Swap, "swap", 1, kNone, kNone, kNone)                                    \
  X(40, PushA, "pusha", 1, kNone, kNone, kNone)                                  \
  X(41, PushB, "pushb", 1, kNone, kNone, kNone)                                  \
  X(42, PopA, "popa", 1, kNone, kNone, kNone)                                    \
  X(43, PopB, "popb", 1, kNone, kNone, kNone)                                    \
  X(44, F2iA, "f2ia", 1, kNone, kNone, kNone)                                    \
  X(45, F2iB, "f2ib", 1, kNone, kNone, kNone)                                    \
  X(46, Ar2A, "ar2a", 1, kNone, kNone, kNone)                                    \
  X(47, NegA, "nega", 1, kNone, kNone, kNone)                                    \
  X(48, NegB, "negb", 1, kNone, kNone, kNone)                                    \
  X(49, NotA, "nota", 1, kNone, kNone, kNone)                                    \
  X(50, NotB, "notb", 1, kNone, kNone, kNone)                                    \
  X(51, IncA, "inca", 1, kNone, kNone, kNone)                                    \
  X(52, IncB, "incb", 1, kNone, kNone, kNone)                                    \
  X(53, DecA, "deca", 1, kNone, kNone, kNone)                                    \
  X(54, DecB, "decb", 1, kNone, kNone, kNone)                                    \
  X(55, AbsA, "absa", 1, kNone, kNone, kNone)                                    \
  X(56, SgnA, "sgna", 1, kNone, kNone, kNone)                                    \
  X(57, Add, "add", 1, kNone, kNone, kNone)                                      \
  X(58, Sub, "sub", 1, kNone, kNone, kNone)                                      \
  X(59, Mod, "mod", 1, kNone, kNone, kNone)                                      \
  X(60, Mul, "mul", 1, kNone, kNone, kNone)                                      \
  X(61, Div, "div", 1, kNone, kNone, kNone)                                      \
  X(62, Pow, "pow", 1, kNone, kNone, kNone)                                      \
  X(63, Shl, "shl", 1, kNone, kNone, kNone)                                      \
  X(64, Shr, "shr", 1, kNone, kNone, kNone)                                      \
  X(65, ShlI, "shli", 2, kInt, kNone, kNone)                                     \
  X(66, ShrI, "shri", 2, kInt, kNone, kNone)                                     \
  X(67, Eq, "eq", 1, kNone, kNone, kNone)                                        \
  X(68, Ne, "ne", 1, kNone, kNone, kNone)                                        \
  X(69, Lt, "lt", 1, kNone, kNone, kNone)                                        \
  X(70, Le, "le", 1, kNone, kNone, kNone)                                        \
  X(71, Gt, "gt", 1, kNone, kNone, kNone)                                        \
  X(72, Ge, "ge", 1, kNone, kNone, kNone)                                        \
  X(73, BitAnd, "and", 1, kNone, kNone, kNone)                                   \
  X(74, BitOr, "or", 1, kNone, kNone, kNone)                                     \
  X(75, BitXor, "xor", 1, kNone, kNone, kNone)                                   \
  X(76, LNot, "lnot", 1, kNone, kNone, kNone)                                    \
  X(77, LAnd, "land", 1, kNone, kNone, kNone)                                    \
  X(78, LOr, "lor", 1, kNone, kNone, kNone)                                      \
  X(79, LXor, "lxor", 1, kNone, kNone, kNone)                                    \
  X(80, LfA, "lfa", 2, kFloat, kNone, kNone)                                     \
  X(81, LfB, "lfb", 2, kFloat, kNone, kNone)                                     \
  X(82, LdfA, "ldfa", 1, kNone, kNone, kNone)                                    \
  X(83, LdifA, "ldifa", 1, kNone, kNone, kNone)                                  \
  X(84, LdfB, "ldfb", 1, kNone, kNone, kNone)                                    \
  X(85, LdifB, "ldifb", 1, kNone, kNone, kNone)                                  \
  X(86, StfA, "stfa", 1, kNone, kNone, kNone)                                    \
  X(87, StfB, "stfb", 1, kNone, kNone, kNone)                                    \
  X(88, Fb2Fa, "fb2fa", 1, kNone, kNone, kNone)                                  \
  X(89, Fa2Fb, "fa2fb", 1, kNone, kNone, kNone)                                  \
  X(90, FSwap, "fswap", 1, kNone, kNone, kNone)                                  \
  X(91, PushFa, "pushfa", 1, kNone, kNone, kNone)                                \
  X(92, PushFb, "pushfb", 1, kNone, kNone, kNone)                                \
  X(93, PopFa, "popfa", 1, kNone, kNone, kNone)                                  \
  X(94, PopFb, "popfb", 1, kNone, kNone, kNone)                                  \
  X(95, I2fA, "i2fa", 1, kNone, kNone, kNone)                                    \
  X(96, I2fB, "i2fb", 1, kNone, kNone, kNone)                                    \
  X(97, FNegA, "fnega", 1, kNone, kNone, kNone)                                  \
  X(98, FNegB, "fnegb", 1, kNone, kNone, kNone)                                  \
  X(99, FIncA, "finca", 1, kNone, kNone, kNone)                                  \
  X(100, FIncB, "fincb", 1, kNone, kNone, kNone)                                 \
  X(101, FDecA, "fdeca", 1, kNone, kNone, kNone)                                 \
  X(102, FDecB, "fdecb", 1, kNone, kNone, kNone)                                 \
  X(103, Floor, "floor", 1, kNone, kNone, kNone)                                 \
  X(104, FAbs, "fabs", 1, kNone, kNone, kNone)                                   \
  X(105, FSgn, "fsgn", 1, kNone, kNone, kNone)                                   \
  X(106, Val, "val", 1, kNone, kNone, kNone)                                     \
  X(107, Frac, "frac", 1, kNone, kNone, kNone)                                   \
  X(108, Ceil, "ceil", 1, kNone, kNone, kNone)                                   \
  X(109, Fix, "fix", 1, kNone, kNone, kNone)                                     \
  X(110, Round, "round", 1, kNone, kNone, kNone)                                 \
  X(111, Tan, "tan", 1, kNone, kNone, kNone)                                     \
  X(112, Atan, "atan", 1, kNone, kNone, kNone)                                   \
  X(113, Cos, "cos", 1, kNone, kNone, kNone)                                     \
  X(114, Sin, "sin", 1, kNone, kNone, kNone)                                     \
  X(115, Exp, "exp", 1, kNone, kNone, kNone)                                     \
  X(116, Exp2, "exp2", 1, kNone, kNone, kNone)                                   \
  X(117, Exp10, "exp10", 1, kNone, kNone, kNone)                                 \
  X(118, Log, "log", 1, kNone, kNone, kNone)                                     \
  X(119, Log2, "log2", 1, kNone, kNone, kNone)                                   \
  X(120, Log10, "log10", 1, kNone, kNone, kNone)                                 \
  X(121, Sqr, "sqr", 1, kNone, kNone, kNone)                                     \
  X(122, FAdd, "fadd", 1, kNone, kNone, kNone)                                   \
  X(123, FSub, "fsub", 1, kNone, kNone, kNone)                                   \
  X(124, FMod, "fmod", 1, kNone, kNone, kNone)                                   \
  X(125, FMul, "fmul", 1, kNone, kNone, kNone)                                   \
  X(126, FDiv, "fdiv", 1, kNone, kNone, kNone)                                   \
  X(127, FPow, "fpow", 1, kNone, kNone, kNone)                                   \
  X(128, FEq, "feq", 1, kNone, kNone, kNone)                                     \
  X(129, FNe, "fne", 1, kNone, kNone, kNone)                                     \
  X(130, FLt, "flt", 1, kNone, kNone, kNone)                                     \
  X(131, FLe, "fle", 1, kNone, kNone, kNone)                                     \
  X(132, FGt, "fgt", 1, kNone, kNone, kNone)                                     \
  X(133, FGe, "fge", 1, kNone, kNone, kNone)                                     \
  X(134, StrA, "stra", 3, kTextLength, kTextPadded, kNone)                       \
  X(135, StrB, "strb", 3, kTextLength, kTextPadded, kNone)                       \
  X(136, CopyA, "copya", 1, kNone, kNone, kNone)                                 \
  X(137, CopyB, "copyb", 1, kNone, kNone, kNone)                                 \
  X(138, Cat, "cat", 1, kNone, kNone, kNone)                                     \
  X(139, IToS, "itos", 1, kNone, kNone, kNone)                                   \
  X(140, FToS, "ftos", 1, kNone, kNone, kNone)                                   \
  X(141, SStore, "sstore", 1, kNone, kNone, kNone)                               \
  X(142, SFreeA, "sfreea", 1, kNone, kNone, kNone)                               \
  X(143, SFreeB, "sfreeb", 1, kNone, kNone, kNone)                               \
  X(144, SEq, "seq", 1, kNone, kNone, kNone)                                     \
  X(145, SNe, "sne", 1, kNone, kNone, kNone)                                     \
  X(146, SLt, "slt", 1, kNone, kNone, kNone)                                     \
  X(147, SGt, "sgt", 1, kNone, kNone, kNone)                                     \
  X(148, Jmp, "jmp", 2, kTarget, kNone, kNone)                                   \
  X(149, Jz, "jz", 2, kTarget, kNone, kNone)                                     \
  X(150, Jnz, "jnz", 2, kTarget, kNone, kNone)                                   \
  X(151, Gosub, "gosub", 2, kTarget, kNone, kNone)                               \
  X(152, RetSub, "retsub", 1, kNone, kNone, kNone)                               \
  X(153, Call, "call", 2, kTarget, kNone, kNone)                                 \
  X(154, NCall, "ncall", 2, kMethod, kNone, kNone)                               \
  X(155, LCall, "lcall", 2, kMethod, kNone, kNone)                               \
  X(156, DCall, "dcall", 2, kMethod, kNone, kNone)                               \
  X(157, CallX, "callx", 3, kClass, kTarget, kNone)                              \
  X(158, SNCall, "sncall", 3, kClass, kMethod, kNone)                            \
  X(159, SLCall, "slcall", 3, kClass, kMethod, kNone)                            \
  X(160, SCall, "scall", 3, kClass, kMethod, kNone)                              \
  X(161, GCall, "gcall", 2, kFunction, kNone, kNone)                             \
  X(162, Ret, "ret", 1, kNone, kNone, kNone)                                     \
  X(163, Raise, "raise", 1, kNone, kNone, kNone)                                 \
  X(164, Bad164, "", 1, kNone, kNone, kNone)                                     \
  X(165, Bad165, "", 1, kNone, kNone, kNone)                                     \
  X(166, Reparent, "reparent", 1, kNone, kNone, kNone)

enum Opcode : uint32_t {
#define VESPRA_OPCODE_ENUM(n, id, mn, w, a, b, c) kOp##id = n,
  VESPRA_OPCODES(VESPRA_OPCODE_ENUM)
#undef VESPRA_OPCODE_ENUM
};

constexpr uint32_t kOpcodeCount = 167;

struct OpcodeInfo {
  uint32_t number;
  std::string_view mnemonic;  // empty for the numbers that are not instructions
  uint32_t words;             // length in words (the literals add their padded bytes)
  OperandKind operands[3];
  constexpr int operandCount() const {
    int n = 0;
    while (n < 3 && operands[n] != OperandKind::kNone) ++n;
    return n;
  }
  constexpr bool isInstruction() const { return !mnemonic.empty(); }
  constexpr uint32_t bytes() const { return 4u * words; }
  constexpr bool hasInlineText() const { return operands[1] == OperandKind::kTextPadded; }
};

inline constexpr OpcodeInfo kOpcodes[kOpcodeCount] = {
#define VESPRA_OPCODE_INFO(n, id, mn, w, a, b, c) \
  {n, mn, w, {OperandKind::a, OperandKind::b, OperandKind::c}},
    VESPRA_OPCODES(VESPRA_OPCODE_INFO)
#undef VESPRA_OPCODE_INFO
};

// The row of an opcode word, or null for a word that is not an instruction.
constexpr const OpcodeInfo* opcodeInfo(uint32_t word) {
  return word < kOpcodeCount && kOpcodes[word].isInstruction() ? &kOpcodes[word] : nullptr;
}

// The opcode of a mnemonic, or -1.
constexpr int32_t opcodeByMnemonic(std::string_view mnemonic) {
  for (const auto& op : kOpcodes)
    if (op.isInstruction() && op.mnemonic == mnemonic) return static_cast<int32_t>(op.number);
  return -1;
}

// The rows are in opcode order, so the table can be indexed by opcode.
constexpr bool opcodeRowsInOrder() {
  for (uint32_t i = 0; i < kOpcodeCount; ++i)
    if (kOpcodes[i].number != i) return false;
  return true;
}
static_assert(opcodeRowsInOrder(), "opcode table rows must be in opcode order");

}  // namespace vespra
