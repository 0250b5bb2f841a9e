// Class `message`: an event or script message as its handler sees it.
#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {
namespace {

// Instance layout of `message` (20 bytes).
constexpr ClassId kMessageClass = 9;
constexpr uint32_t kMessageSize = 20;
constexpr uint32_t kTimestampOffset = 0;  // millisecond clock at creation
constexpr uint32_t kSenderOffset = 4;     // 0 for the system
constexpr uint32_t kReceiverOffset = 8;
constexpr uint32_t kEventOffset = 12;     // EventId
constexpr uint32_t kBodyOffset = 16;      // StringHandle owned by the message

// The receiver's instance data when it is a message; else 0 with error 303 raised.
VmAddr messageData(NativeCall& c) {
  const ClassId cls = c.rt.objects->classOf(c.self);
  const VmAddr d = c.rt.objects->data(c.self);
  const bool isMessage = cls == kMessageClass || c.rt.classes->isA(cls, kMessageClass);
  if (!isMessage || c.rt.arena.size(d) < kMessageSize) {
    c.raise(kErrNullObject);
    return 0;
  }
  return d;
}

int32_t getbody(NativeCall& c) {
  if (const VmAddr d = messageData(c)) c.returnInt(c.rt.arena.loadI32(d + kEventOffset));
  return 0;
}

int32_t getdata(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnText(c.rt.strings.get(c.rt.arena.loadU32(d + kBodyOffset)));
  return 0;
}

int32_t gettimestamp(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnInt(static_cast<int32_t>(c.rt.arena.loadU32(d + kTimestampOffset) & 0x7FFFFFFFu));
  return 0;
}

int32_t isfrom(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnBool(c.rt.arena.loadU32(d + kSenderOffset) == c.objectArg(1));
  return 0;
}

int32_t isto(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnBool(c.rt.arena.loadU32(d + kReceiverOffset) == c.objectArg(1));
  return 0;
}

// Frees the body and clears its field, so that a second call cannot free a reused slot.
int32_t free(NativeCall& c) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kMessageSize) return 0;
  c.rt.strings.free(c.rt.arena.loadU32(d + kBodyOffset));
  c.rt.arena.storeU32(d + kBodyOffset, 0);
  return 0;
}

const NativeBindings kBindings{
    {"message", "int:getbody()", getbody},
    {"message", "string:getdata()", getdata},
    {"message", "int:gettimestamp()", gettimestamp},
    {"message", "boolean:isfrom(object)", isfrom},
    {"message", "boolean:isto(object)", isto},
    {"message", ":free()", free},
};

}  // namespace
}  // namespace vespra
