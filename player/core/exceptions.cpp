/*
 * Builds exception objects in the object store and reads their fields back from arena memory. It
 * also keeps the program's trap slot and trapping flag in rt.task. makeException creates both
 * strings first, then the object, and undoes all three if any part failed. Field readers check the
 * class first, so a handle that is not a live exception reads as 0 or empty. The trap slot owns
 * one reference: checkTrap adds one for the caller, takeTrap hands the slot's reference over, and
 * storeTrap releases the previous one.
 */
#include "core/exceptions.h"

#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "platform/message_box.h"

namespace vespra {

ObjectHandle makeException(Runtime& rt, std::string_view file, int32_t line, int32_t code,
                           std::string_view message, ObjectHandle parent) {
  // Without an object store nothing is allocated, not even the strings.
  if (!rt.objects) return 0;
  const StringHandle fileText = file.empty() ? 0 : rt.strings.createFrom(file);
  const StringHandle dataText = message.empty() ? 0 : rt.strings.createFrom(message);
  const ObjectHandle h = rt.objects->createAs(kExceptionClass, kExceptionSize);
  // An empty file name or message is not a failure, because its handle is 0 on purpose; only a
  // non-empty text that came back as 0 aborts.
  if (!h || (!file.empty() && !fileText) || (!message.empty() && !dataText)) {
    // Every part is undone on failure, so a full table leaves no half-built exception or orphaned
    // string behind.
    rt.strings.free(fileText);
    rt.strings.free(dataText);
    rt.objects->destroyNow(h);
    return 0;
  }
  const VmAddr d = rt.objects->data(h);
  rt.arena.storeU32(d + kExceptionFileOffset, fileText);
  rt.arena.storeI32(d + kExceptionLineOffset, line);
  rt.arena.storeI32(d + kExceptionCodeOffset, code);
  rt.arena.storeU32(d + kExceptionDataOffset, dataText);
  if (ObjectRecord* r = rt.objects->find(h)) r->parent = parent;
  return h;
}

ObjectHandle exceptionFromPendingError(Runtime& rt, std::string_view file, int32_t line,
                                       ObjectHandle parent) {
  const int32_t code = rt.error.code;
  // The code and message are read out before clear() resets the PendingError they come from.
  const std::string message = messageFor(code, rt.error.text);
  rt.error.clear();
  return makeException(rt, file, line, code, message, parent);
}

bool isException(const Runtime& rt, ObjectHandle h) {
  return rt.objects && rt.objects->classOf(h) == kExceptionClass;
}

namespace {
// Address of a field of a live exception, or 0.
VmAddr field(const Runtime& rt, ObjectHandle h, uint32_t offset) {
  return isException(rt, h) ? rt.objects->data(h) + offset : 0;
}
}  // namespace

int32_t exceptionCode(const Runtime& rt, ObjectHandle h) {
  const VmAddr a = field(rt, h, kExceptionCodeOffset);
  return a ? rt.arena.loadI32(a) : 0;
}

int32_t exceptionLine(const Runtime& rt, ObjectHandle h) {
  const VmAddr a = field(rt, h, kExceptionLineOffset);
  return a ? rt.arena.loadI32(a) : 0;
}

std::string exceptionFile(const Runtime& rt, ObjectHandle h) {
  const VmAddr a = field(rt, h, kExceptionFileOffset);
  return a ? rt.strings.str(rt.arena.loadU32(a)) : std::string();
}

std::string exceptionData(const Runtime& rt, ObjectHandle h) {
  const VmAddr a = field(rt, h, kExceptionDataOffset);
  return a ? rt.strings.str(rt.arena.loadU32(a)) : std::string();
}

void setTrapping(Runtime& rt, bool on) {
  if (on)
    rt.task.flags |= kTaskTrapping;
  else
    rt.task.flags &= ~static_cast<uint32_t>(kTaskTrapping);
}

bool trapping(const Runtime& rt) { return (rt.task.flags & kTaskTrapping) != 0; }

ObjectHandle checkTrap(Runtime& rt) {
  // Only a live exception gets a new reference; an empty or stale slot answers 0 and is left as it
  // is.
  if (!isException(rt, rt.task.trap)) return 0;
  return rt.objects->addRef(rt.task.trap);
}

ObjectHandle takeTrap(Runtime& rt) {
  const ObjectHandle h = rt.task.trap;
  // The slot is emptied even when it held no live exception. A live one's reference moves to the
  // caller.
  rt.task.trap = 0;
  return isException(rt, h) ? h : 0;
}

void storeTrap(Runtime& rt, ObjectHandle exception) {
  const ObjectHandle old = rt.task.trap;
  // The slot is written before the old exception is released, so during the release it never names
  // the released object.
  rt.task.trap = exception;
  if (old && rt.objects) rt.objects->release(old);
}

void clearTrap(Runtime& rt) { storeTrap(rt, 0); }

std::string errorReportText(const Runtime& rt, ObjectHandle exception) {
  return "Error " + std::to_string(exceptionCode(rt, exception)) + " in file " +
         exceptionFile(rt, exception) + " at line " + std::to_string(exceptionLine(rt, exception)) +
         ": " + exceptionData(rt, exception);
}

void reportError(Runtime& rt, ObjectHandle exception) {
  // Anything that is not an exception, including 0 from a full store, shows nothing.
  if (!isException(rt, exception)) return;
  platform::showMessageBox("Vespra Player", errorReportText(rt, exception),
                           platform::kMessageBoxError);
}

}  // namespace vespra
