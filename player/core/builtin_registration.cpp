// Start-up registration: the built-in class table turned into ClassTable records, in id order.
#include "core/builtin_registration.h"

#include "core/builtin_classes.h"
#include "core/native.h"

namespace vespra {

namespace {

// The handler the class inherited for one of its parent's signatures (the text as the parent
// lists it), or kUnbuiltRoutineIndex when the parent has no such method.
uint32_t inheritedHandler(const ClassTable& table, ClassId parent, std::string_view signature) {
  const ClassRecord* p = table.get(parent);
  if (!p) return kUnbuiltRoutineIndex;
  for (size_t i = 0; i < p->methodNames.size() && i < p->methods.size(); ++i)
    if (p->methodNames[i] == signature) return p->methods[i].handler;
  return kUnbuiltRoutineIndex;
}

void registerAccess(ClassTable& table, const BuiltinClass& c) {
  const AccessorBinding* b = AccessorBindings::find(c.name);
  table.setAccessor(c.accessor->elementType, c.accessor->indexCount, b ? b->accessor : nullptr);
  if (c.accessor->enumerable && b) table.setEnumeration(b->reset, b->step);
}

}  // namespace

void registerBuiltinClasses(ClassTable& table, const RoutineResolver& resolve) {
  for (const BuiltinClass& c : builtinClasses()) {
    // An id out of step would shift every later class; registration stops rather than do that.
    if (table.beginClass(c.id, c.name, c.instanceSize) != c.id) return;
    if (c.parent) table.inherit(c.parent);
    const std::vector<bool>& overload = cachedOverloadFlags(c.id);
    for (size_t i = 0; i < c.methods.size(); ++i) {
      const BuiltinMethod& m = c.methods[i];
      table.addMethod(overload[i], (m.flags & kMethodLatent) != 0, m.signature,
                      resolve(c.name, m.signature));
    }
    for (std::string_view signature : c.overrides)
      table.replaceHandler(inheritedSignature(signature), inheritedHandler(table, c.parent, signature),
                           resolve(c.name, signature));
    if (c.accessor) registerAccess(table, c);
    table.finishClass();
  }
}

void registerBuiltinClasses(ClassTable& table) { registerBuiltinClasses(table, boundRoutine); }

}  // namespace vespra
