// Class `message`: an event or script message as its handler sees it.
#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {
namespace {

// The receiver's fields when it is a message; else false with error 303 raised.
bool fieldsOf(NativeCall& c, MessageFields* f) {
  if (readMessage(c.rt, c.self, f)) return true;
  c.raise(kErrNullObject);
  return false;
}

int32_t getbody(NativeCall& c) {
  MessageFields f;
  if (fieldsOf(c, &f)) c.returnInt(f.id);
  return 0;
}

int32_t getdata(NativeCall& c) {
  MessageFields f;
  if (fieldsOf(c, &f)) c.returnText(c.rt.strings.get(f.body));
  return 0;
}

int32_t gettimestamp(NativeCall& c) {
  MessageFields f;
  if (fieldsOf(c, &f)) c.returnInt(static_cast<int32_t>(f.timestamp & 0x7FFFFFFFu));
  return 0;
}

int32_t isfrom(NativeCall& c) {
  MessageFields f;
  if (fieldsOf(c, &f)) c.returnBool(f.sender == c.objectArg(1));
  return 0;
}

int32_t isto(NativeCall& c) {
  MessageFields f;
  if (fieldsOf(c, &f)) c.returnBool(f.receiver == c.objectArg(1));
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
