// Global functions: texts (cutting, searching, case, padding, bytes and blob literals).
#include <cstring>

#include "core/globals_support.h"
#include "core/interpreter.h"
#include "core/native.h"
#include "core/pattern_match.h"
#include "core/text_rules.h"

namespace vespra {

namespace {

using text::Justify;

int32_t chr(NativeCall& call) {
  // Only byte codes 0-255 are accepted; code 0 returns a one-byte text holding a NUL, not an empty
  // text.
  const int32_t code = call.intArg(1);
  if (!inByteRange(code)) {
    call.raise(kErrIllegalQuantity);
    return 0;
  }
  const char c = static_cast<char>(code);
  call.returnText(std::string_view(&c, 1));
  return 0;
}

int32_t ascAt(NativeCall& call) {
  // The position goes to charCodeAt unchanged; asc(a) is the same as asc(a, 1).
  call.returnInt(text::charCodeAt(call.textArg(1), call.intArg(2)));
  return 0;
}

int32_t ascFirst(NativeCall& call) {
  call.returnInt(text::charCodeAt(call.textArg(1), 1));
  return 0;
}

int32_t len(NativeCall& call) {
  // The length is in bytes.
  call.returnInt(static_cast<int32_t>(call.textArg(1).size()));
  return 0;
}

int32_t space(NativeCall& call) {
  // space(n) is repeat(" ", n); building past the size limit raises out-of-memory.
  returnBuiltText(call, text::repeatText(" ", call.intArg(1)));
  return 0;
}

int32_t repeat(NativeCall& call) {
  returnBuiltText(call, text::repeatText(call.textArg(1), call.intArg(2)));
  return 0;
}

int32_t left(NativeCall& call) {
  call.returnText(text::leftText(call.textArg(1), call.intArg(2)));
  return 0;
}

int32_t midToEnd(NativeCall& call) {
  // The two-argument mid goes to the midText overload without a length; the three-argument form
  // passes one.
  call.returnText(text::midText(call.textArg(1), call.intArg(2)));
  return 0;
}

int32_t mid(NativeCall& call) {
  call.returnText(text::midText(call.textArg(1), call.intArg(2), call.intArg(3)));
  return 0;
}

int32_t right(NativeCall& call) {
  call.returnText(text::rightText(call.textArg(1), call.intArg(2)));
  return 0;
}

template <Justify How>
int32_t justified(NativeCall& call) {
  // One instantiation per Justify value backs lset, rset and cset; building can fail at the size
  // limit.
  returnBuiltText(call, text::justify(call.textArg(1), call.intArg(2), How));
  return 0;
}

template <std::string_view (*Trim)(std::string_view)>
int32_t trimmed(NativeCall& call) {
  // The trim functions return a view into the argument, which returnText receives directly.
  call.returnText(Trim(call.textArg(1)));
  return 0;
}

template <std::string (*Convert)(std::string_view)>
int32_t converted(NativeCall& call) {
  call.returnText(Convert(call.textArg(1)));
  return 0;
}

int32_t replace(NativeCall& call) {
  // Replacement can grow the text past the limit, and returnBuiltText turns that into an
  // out-of-memory raise.
  returnBuiltText(call, text::replaceAll(call.textArg(1), call.textArg(2), call.textArg(3)));
  return 0;
}

int32_t startsWith(NativeCall& call) {
  call.returnBool(text::startsWith(call.textArg(1), call.textArg(2)));
  return 0;
}

int32_t endsWith(NativeCall& call) {
  call.returnBool(text::endsWith(call.textArg(1), call.textArg(2)));
  return 0;
}

int32_t instr(NativeCall& call) {
  call.returnInt(text::findText(call.textArg(1), call.textArg(2), call.intArg(3)));
  return 0;
}

int32_t regexpr(NativeCall& call) {
  const std::string_view pattern = call.textArg(2);
  // An overlong pattern raises out-of-memory before any matching work is done.
  if (pattern.size() > text::kPatternMaxLength) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  // The work counts against the instruction budget like long copies (a step is a 64th of a
  // transfer): a bounded run stops inside a long match as it would inside a loop.
  const uint64_t budget = instructionBudget();
  // Shifting left by 6 multiplies by 64; budgets above UINT64_MAX >> 6 saturate so the product
  // cannot wrap. A budget of 1000 allows 64000 steps.
  const uint64_t budgetSteps = budget > (UINT64_MAX >> 6) ? UINT64_MAX : budget << 6;
  // The match runs under whichever is smaller, the budget in steps or the fixed pattern cap.
  const bool budgetBinds = budgetSteps < text::kPatternMaxSteps;
  uint64_t steps = 0;
  const int32_t at = text::matchPattern(call.textArg(1), pattern,
                                        budgetBinds ? budgetSteps : text::kPatternMaxSteps, &steps);
  // Steps are charged back as steps >> 6 transfers: 64000 steps cost 1000.
  spendBudget(call.rt, steps >> 6);
  if (at == text::kPatternGaveUp) {
    // If the budget was the limit, spending everything stops the run. Otherwise the fixed cap ran
    // out and the call raises.
    if (budgetBinds) spendBudget(call.rt, UINT64_MAX);  // the budget is spent: the run stops
    else call.raise(kErrOutOfMemory);
    return 0;
  }
  call.returnInt(at);
  return 0;
}

// The bytes at 0-based offset b of a, when `width` of them are there; else raises 102.
bool bytesAt(NativeCall& call, uint32_t width, void* out) {
  const std::string_view s = call.textArg(1);
  const int64_t offset = call.intArg(2);
  // The offset is 0-based, unlike asc, and the sum is compared in 64 bits so it cannot overflow.
  // In a 6-byte text a 4-byte read is allowed at offsets 0 to 2, while 3 raises.
  if (offset < 0 || offset + width > static_cast<int64_t>(s.size())) {
    call.raise(kErrIllegalQuantity);
    return false;
  }
  std::memcpy(out, s.data() + offset, width);
  return true;
}

int32_t extractByte(NativeCall& call) {
  uint8_t b;
  // On failure no value is returned; the raise has already been made.
  if (bytesAt(call, 1, &b)) call.returnInt(b);
  return 0;
}

int32_t extractInt(NativeCall& call) {
  uint8_t b[4];
  if (bytesAt(call, 4, b))
    call.returnInt(static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                        uint32_t{b[3]} << 24));
  return 0;
}

int32_t extractFloat(NativeCall& call) {
  uint8_t b[4];
  if (!bytesAt(call, 4, b)) return 0;
  const uint32_t bits = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  float f;
  // The same four bytes are reinterpreted as a float through memcpy and then widened for
  // returnFloat.
  std::memcpy(&f, &bits, 4);
  call.returnFloat(f);
  return 0;
}

int32_t strInsert(NativeCall& call) {
  const std::string_view a = call.textArg(1), b = call.textArg(2);
  // The combined length is checked before insertText builds the result.
  if (!text::fitsTextLimit(uint64_t{a.size()} + b.size())) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  call.returnText(text::insertText(a, b, call.intArg(3)));
  return 0;
}

int32_t strDelete(NativeCall& call) {
  call.returnText(text::deleteText(call.textArg(1), call.intArg(2), call.intArg(3)));
  return 0;
}

int32_t strRemove(NativeCall& call) {
  // strremove is replace with an empty replacement, so it shares replace's failure path.
  returnBuiltText(call, text::replaceAll(call.textArg(1), call.textArg(2), {}));
  return 0;
}

int32_t strReverse(NativeCall& call) {
  const std::string_view a = call.textArg(1);
  // Reverses byte by byte.
  call.returnText(std::string(a.rbegin(), a.rend()));
  return 0;
}

int32_t binToBlob(NativeCall& call) {
  const std::string_view a = call.textArg(1);
  // The result length is bounded by twice the byte count plus 3, so a 10-byte text has to fit 23
  // bytes.
  if (!text::fitsTextLimit(uint64_t{a.size()} * 2 + 3)) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  call.returnText(text::binToBlob(a));
  return 0;
}

int32_t blobToBin(NativeCall& call) {
  call.returnText(text::blobToBin(call.textArg(1)));
  return 0;
}

// asc(string) is bound to ascFirst, the one-argument form that reads position 1.
const NativeBindings bindings{
    {"", "string:chr(int)", chr},
    {"", "int:asc(string,int)", ascAt},
    {"", "int:len(string)", len},
    {"", "string:space(int)", space},
    {"", "string:repeat(string,int)", repeat},
    {"", "string:left(string,int)", left},
    {"", "string:mid(string,int)", midToEnd},
    {"", "string:mid(string,int,int)", mid},
    {"", "string:right(string,int)", right},
    {"", "string:lset(string,int)", justified<Justify::Left>},
    {"", "string:rset(string,int)", justified<Justify::Right>},
    {"", "string:cset(string,int)", justified<Justify::Centre>},
    {"", "string:ltrim(string)", trimmed<text::trimLeft>},
    {"", "string:rtrim(string)", trimmed<text::trimRight>},
    {"", "string:trim(string)", trimmed<text::trimBoth>},
    {"", "string:ucase(string)", converted<text::upperCase>},
    {"", "string:lcase(string)", converted<text::lowerCase>},
    {"", "string:mcase(string)", converted<text::mixedCase>},
    {"", "string:replace(string,string,string)", replace},
    {"", "boolean:startswith(string,string)", startsWith},
    {"", "boolean:endswith(string,string)", endsWith},
    {"", "int:instr(string,string,int)", instr},
    {"", "int:regexpr(string,string)", regexpr},
    {"", "int:extractbyte(string,int)", extractByte},
    {"", "int:extractint(string,int)", extractInt},
    {"", "float:extractfloat(string,int)", extractFloat},
    {"", "string:strinsert(string,string,int)", strInsert},
    {"", "string:strdelete(string,int,int)", strDelete},
    {"", "string:strremove(string,string)", strRemove},
    {"", "string:strreverse(string)", strReverse},
    {"", "string:bintoblob(string)", binToBlob},
    {"", "string:blobtobin(string)", blobToBin},
    {"", "int:asc(string)", ascFirst},
};

}  // namespace
}  // namespace vespra
