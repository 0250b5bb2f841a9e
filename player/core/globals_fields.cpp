// Global functions: field lists (split at the field delimiter) and comma-separated records.
#include "core/field_lists.h"
#include "core/globals_support.h"
#include "core/native.h"
#include "core/runtime.h"
#include "core/text_rules.h"

namespace vespra {

namespace {

// Read on every call rather than cached, so a setdelimiter takes effect from the next field call
// on.
char delimiter(const NativeCall& call) { return call.rt.fieldDelimiter; }

int32_t getDelimiter(NativeCall& call) {
  // The uint8_t cast makes the result a code from 0 to 255: a delimiter set from 200 reads back as
  // 200, not as a negative char.
  call.returnInt(static_cast<uint8_t>(call.rt.fieldDelimiter));
  return 0;
}

int32_t setDelimiter(NativeCall& call) {
  const int32_t code = call.intArg(1);
  // An out-of-range code raises and leaves the current delimiter unchanged.
  if (!inByteRange(code)) {
    call.raise(kErrIllegalQuantity);
    return 0;
  }
  call.rt.fieldDelimiter = static_cast<char>(code);
  return 0;
}

int32_t deleteFields(NativeCall& call) {
  call.returnText(text::deleteFields(call.textArg(1), call.intArg(2), call.intArg(3), delimiter(call)));
  return 0;
}

int32_t getFieldCount(NativeCall& call) {
  call.returnInt(text::fieldCount(call.textArg(1), delimiter(call)));
  return 0;
}

int32_t getField(NativeCall& call) {
  call.returnText(text::getField(call.textArg(1), call.intArg(2), delimiter(call)));
  return 0;
}

int32_t getFields(NativeCall& call) {
  call.returnText(text::getFields(call.textArg(1), call.intArg(2), call.intArg(3), delimiter(call)));
  return 0;
}

int32_t insertEmptyFields(NativeCall& call) {
  // Building can fail at the text size limit; returnBuiltText then raises out-of-memory instead of
  // returning a text.
  returnBuiltText(call, text::insertEmptyFields(call.textArg(1), call.intArg(2), call.intArg(3),
                                                delimiter(call)));
  return 0;
}

int32_t setField(NativeCall& call) {
  const std::string_view a = call.textArg(1), value = call.textArg(3);
  // The sum of both lengths is checked in 64 bits before building: a 60-byte text and a 50-byte
  // value are tested as 110. On failure the function raises and returns no text.
  if (!text::fitsTextLimit(uint64_t{a.size()} + value.size())) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  call.returnText(text::setField(a, call.intArg(2), value, delimiter(call)));
  return 0;
}

int32_t setFields(NativeCall& call) {
  const std::string_view a = call.textArg(1), values = call.textArg(2);
  // Same guard as setfield, applied to the text and the whole list of new values.
  if (!text::fitsTextLimit(uint64_t{a.size()} + values.size())) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  call.returnText(text::setFields(a, values, call.intArg(3), delimiter(call)));
  return 0;
}

int32_t parseCsv(NativeCall& call) {
  // Unlike the field functions, parsecsv and parsetag do not use the runtime delimiter.
  call.returnText(text::csvField(call.textArg(1), call.intArg(2)));
  return 0;
}

int32_t parseTag(NativeCall& call) {
  call.returnText(text::tagValue(call.textArg(1), call.textArg(2)));
  return 0;
}

const NativeBindings bindings{
    {"", "int:getdelimiter()", getDelimiter},
    {"", ":setdelimiter(int)", setDelimiter},
    {"", "string:deletefields(string,int,int)", deleteFields},
    {"", "int:getfieldcount(string)", getFieldCount},
    {"", "string:getfield(string,int)", getField},
    {"", "string:getfields(string,int,int)", getFields},
    {"", "string:insertemptyfields(string,int,int)", insertEmptyFields},
    {"", "string:setfield(string,int,string)", setField},
    {"", "string:setfields(string,string,int)", setFields},
    {"", "string:parsecsv(string,int)", parseCsv},
    {"", "string:parsetag(string,string)", parseTag},
};

}  // namespace
}  // namespace vespra
