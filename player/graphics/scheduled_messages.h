// The delayed and pulsed messages that program and entity classes hand out: ResourceHandles of type 6
// whose subtype is the object that made them.
#pragma once
#include <cstdint>

namespace vespra {

struct NativeCall;

constexpr int32_t kScheduledMessageResource = 6;

// (target, code, body, delay): "int:delaymessage(object,int,string,int)".
int32_t delayMessageMethod(NativeCall& c);
// (target, code, body, period, count): "int:pulsemessage(object,int,string,int,int)".
int32_t pulseMessageMethod(NativeCall& c);
// (handle): ":removemessage(int)"; error 400 unless a live handle made by the receiver.
int32_t removeMessageMethod(NativeCall& c);

}  // namespace vespra
