// Class `message`: an event or script message as its handler sees it.
#include "core/class_table.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {
namespace {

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
  if (const VmAddr d = messageData(c)) c.returnInt(c.rt.arena.loadI32(d + kMessageEventId));
  return 0;
}

int32_t getdata(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnText(c.rt.strings.get(c.rt.arena.loadU32(d + kMessageBody)));
  return 0;
}

int32_t gettimestamp(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnInt(static_cast<int32_t>(c.rt.arena.loadU32(d + kMessageTimestamp) & 0x7FFFFFFFu));
  return 0;
}

int32_t isfrom(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnBool(c.rt.arena.loadU32(d + kMessageSender) == c.objectArg(1));
  return 0;
}

int32_t isto(NativeCall& c) {
  if (const VmAddr d = messageData(c))
    c.returnBool(c.rt.arena.loadU32(d + kMessageReceiver) == c.objectArg(1));
  return 0;
}

// Frees the body and clears its field, so that a second call cannot free a reused slot.
int32_t free(NativeCall& c) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kMessageSize) return 0;
  c.rt.strings.free(c.rt.arena.loadU32(d + kMessageBody));
  c.rt.arena.storeU32(d + kMessageBody, 0);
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
