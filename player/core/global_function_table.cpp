// The global function table: data in index order, and its registration.
#include "core/global_function_table.h"

#include <iterator>
#include <unordered_map>

#include "core/builtin_classes.h"
#include "core/opcodes.h"

namespace vespra {

namespace {

// Rows in index order; the comments give the index of the first row of each group.
constexpr GlobalFunctionSpec kFunctions[] = {
    // 0: compiled to instructions
    {"int:abs(int)", kOpAbsA},
    {"int:sgn(int)", kOpSgnA},
    {"float:abs(float)", kOpFAbs},
    {"float:sgn(float)", kOpFSgn},
    {"float:frac(float)", kOpFrac},
    {"float:ceil(float)", kOpCeil},
    {"float:fix(float)", kOpFix},
    {"float:round(float)", kOpRound},
    {"float:tan(float)", kOpTan},
    {"float:arctan(float)", kOpAtan},
    {"float:cos(float)", kOpCos},
    {"float:sin(float)", kOpSin},
    {"float:exp(float)", kOpExp},
    {"float:exp2(float)", kOpExp2},
    {"float:exp10(float)", kOpExp10},
    {"float:log(float)", kOpLog},
    {"float:log2(float)", kOpLog2},
    {"float:log10(float)", kOpLog10},
    {"float:sqr(float)", kOpSqr},
    // 19: time, clocks and dates
    {"float:timer()"},
    {"int:getatomicclock()"},
    {"int:getelapsedtime(int)"},
    {"int:getframespersecond()"},
    {"string:getdate()"},
    {"string:gettime()"},
    {"string:getday()"},
    {"string:getdayoftheweek()"},
    {"string:getmonth()"},
    {"string:getyear()"},
    {"boolean:isleapyear(int)"},
    // 30: choice, bits and integers
    {"int:iif(boolean,int,int)"},
    {"float:iif(boolean,float,float)"},
    {"string:iif(boolean,string,string)"},
    {"boolean:bitget(int,int)"},
    {"int:bitset(int,int)"},
    {"int:bitreset(int,int)"},
    {"int:bittoggle(int,int)"},
    {"int:bitcalc(int,int,int)"},
    {"int:lobyte(int)"},
    {"int:hibyte(int)"},
    {"int:loword(int)"},
    {"int:hiword(int)"},
    {"boolean:even(int)"},
    {"boolean:odd(int)"},
    {"int:avg(int,int)"},
    {"float:avg(float,float)"},
    {"int:min(int,int)"},
    {"float:min(float,float)"},
    {"int:max(int,int)"},
    {"float:max(float,float)"},
    {"int:clamp(int,int,int)"},
    {"float:clamp(float,float,float)"},
    // 52: floating-point mathematics and random numbers
    {"float:deg(float)"},
    {"float:rad(float)"},
    {"float:tanh(float)"},
    {"float:arctanh(float)"},
    {"float:arccos(float)"},
    {"float:cosh(float)"},
    {"float:arccosh(float)"},
    {"float:arcsin(float)"},
    {"float:sinh(float)"},
    {"float:arcsinh(float)"},
    {"float:distance(float,float,float,float)"},
    {"float:rnd()"},
    {"int:range(int,int)"},
    {"float:range(float,float)"},
    {"string:format(float,string)"},
    // 67: text
    {"string:chr(int)"},
    {"int:asc(string,int)"},
    {"int:len(string)"},
    {"string:space(int)"},
    {"string:repeat(string,int)"},
    {"string:left(string,int)"},
    {"string:mid(string,int)"},
    {"string:mid(string,int,int)"},
    {"string:right(string,int)"},
    {"string:lset(string,int)"},
    {"string:rset(string,int)"},
    {"string:cset(string,int)"},
    {"string:ltrim(string)"},
    {"string:rtrim(string)"},
    {"string:trim(string)"},
    {"string:ucase(string)"},
    {"string:lcase(string)"},
    {"string:mcase(string)"},
    {"string:replace(string,string,string)"},
    {"boolean:startswith(string,string)"},
    {"boolean:endswith(string,string)"},
    {"int:instr(string,string,int)"},
    {"int:regexpr(string,string)"},
    {"int:extractbyte(string,int)"},
    {"int:extractint(string,int)"},
    {"float:extractfloat(string,int)"},
    {"string:strinsert(string,string,int)"},
    {"string:strdelete(string,int,int)"},
    {"string:strremove(string,string)"},
    {"string:strreverse(string)"},
    {"string:bintoblob(string)"},
    {"string:blobtobin(string)"},
    // 99: field lists
    {"int:getdelimiter()"},
    {":setdelimiter(int)"},
    {"string:deletefields(string,int,int)"},
    {"int:getfieldcount(string)"},
    {"string:getfield(string,int)"},
    {"string:getfields(string,int,int)"},
    {"string:insertemptyfields(string,int,int)"},
    {"string:setfield(string,int,string)"},
    {"string:setfields(string,string,int)"},
    {"string:parsecsv(string,int)"},
    {"string:parsetag(string,string)"},
    // 110: compression and colours
    {"string:compress(string)"},
    {"string:decompress(string,int)"},
    {"int:getdesktopwidth()"},
    {"int:getdesktopheight()"},
    {"int:rgb(int,int,int)"},
    {"int:rgb(float,float,float)"},
    {"int:rgba(int,int,int,int)"},
    {"int:rgba(float,float,float,float)"},
    {"int:getrandomcolor()"},
    {"int:getplasmacolor()"},
    {"int:darken(int,float)"},
    {"int:lighten(int,float)"},
    // 122: system charsets and fonts
    {"charset:getconsolecharset()"},
    {"font:getsystemfont()"},
    {"font:getsystemboldfont()"},
    {"charset:getsystemicons()"},
    // 126: keyboard, mouse and system services
    {"boolean:keydown(int)"},
    {"boolean:keyup(int)"},
    {"boolean:keystate(int)"},
    {"int:getmousepointer()"},
    {":setmousepointer(int)"},
    {":showmouse()"},
    {":hidemouse()"},
    {":mousefeedback(boolean)"},
    {"int:getmousebutton()"},
    {"int:getmousedesktopx()"},
    {"int:getmousedesktopy()"},
    {"int:getmousex()"},
    {"int:getmousey()"},
    {"int:getmouseclickedx()"},
    {"int:getmouseclickedy()"},
    {":movemouse(int,int)"},
    {":clipmouse(int,int,int,int)"},
    {":noclipmouse()"},
    {":beep()"},
    {":playwave(string)"},
    {":stopwave()"},
    {"int:getinternetconnection()"},
    {"string:hostaddr(string)"},
    {"string:hostname(string)"},
    // 150: text, added last
    {"int:asc(string)"},
};
// A row's index is its position, so a row added anywhere but the end renumbers every row after it
// and the group comments above must follow.
static_assert(std::size(kFunctions) == kGlobalFunctionCount);

}  // namespace

// The span views the constant array and so stays valid for the whole run.
std::span<const GlobalFunctionSpec> globalFunctionSpecs() { return kFunctions; }

// For example abs, iif and asc appear more than once and are flagged, while len appears once and
// is not; an index out of range is false.
bool globalOverloadFlag(int32_t index) {
  // Worked out once: entries whose method name occurs more than once in the table.
  static const std::vector<bool> flags = [] {
    std::unordered_map<std::string_view, int> uses;
    // Two passes are needed because a row's flag can depend on rows after it: asc(string,int) is
    // flagged only through the asc(string) row at the end.
    for (const GlobalFunctionSpec& f : kFunctions) ++uses[methodNameOf(f.signature)];
    std::vector<bool> out;
    for (const GlobalFunctionSpec& f : kFunctions) out.push_back(uses[methodNameOf(f.signature)] > 1);
    return out;
  }();
  // The range is checked before flags is indexed.
  return index >= 0 && index < kGlobalFunctionCount && flags[static_cast<size_t>(index)];
}

// The default resolver is boundRoutine.
GlobalFunctionTable::GlobalFunctionTable() : GlobalFunctionTable(boundRoutine) {}

// Entries are pushed in row order, so entries_[i] matches kFunctions[i], which signature and
// indexOf rely on.
GlobalFunctionTable::GlobalFunctionTable(const RoutineResolver& resolve) {
  entries_.reserve(kGlobalFunctionCount);
  for (int32_t i = 0; i < kGlobalFunctionCount; ++i) {
    const GlobalFunctionSpec& f = kFunctions[i];
    GlobalFunctionEntry e;
    e.overload = globalOverloadFlag(i) ? 1 : 0;
    // A row with a non-negative opcode is compiled to that instruction, and the opcode itself is
    // stored as the target; every other row is treated as native.
    if (f.opcode >= 0) {
      e.kind = kGlobalOpcode;
      e.target = static_cast<uint32_t>(f.opcode);
    } else {
      e.kind = kGlobalNative;
      // The resolver gets an empty class name and the full signature, and the routine id it
      // answers is what handler later looks up.
      e.target = resolve("", f.signature);
    }
    entries_.push_back(e);
  }
}

const GlobalFunctionEntry* GlobalFunctionTable::entry(int32_t index) const {
  // A negative index is rejected before it is converted for the size comparison; out of range
  // gives nullptr.
  return index >= 0 && static_cast<size_t>(index) < entries_.size() ? &entries_[index] : nullptr;
}

std::string_view GlobalFunctionTable::signature(int32_t index) const {
  // kFunctions is read directly because it shares entries_' order; a bad index gives the empty
  // view.
  return entry(index) ? kFunctions[index].signature : std::string_view{};
}

int32_t GlobalFunctionTable::indexOf(std::string_view signature) const {
  // The match is exact on the whole signature, return type and parameters included, so
  // "int:abs(int)" and "float:abs(float)" answer different indices; the first match wins.
  for (int32_t i = 0; i < static_cast<int32_t>(entries_.size()); ++i)
    if (kFunctions[i].signature == signature) return i;
  return -1;
}

NativeHandler GlobalFunctionTable::handler(int32_t index) const {
  const GlobalFunctionEntry* e = entry(index);
  // Opcode entries give nullptr, since their target is an instruction and not a routine id.
  return e && e->kind == kGlobalNative ? NativeRoutineTable::instance().at(e->target) : nullptr;
}

}  // namespace vespra
