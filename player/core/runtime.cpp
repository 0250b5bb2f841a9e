/*
 * Builds the class table, global function table and object store, registers the built-in classes,
 * and keeps the current owner in step across every table that stamps it.
 */
#include "core/runtime.h"

#include "core/class_table.h"
#include "core/global_function_table.h"
#include "core/object_store.h"

namespace vespra {

Runtime::Runtime()
    : classes(std::make_unique<ClassTable>()),
      globals(std::make_unique<GlobalFunctionTable>()),
      objects(std::make_unique<ObjectStore>(*this)) {
  registerBuiltinClasses(*classes);
}
Runtime::~Runtime() = default;

void Runtime::setCurrentOwner(ObjectHandle owner) {
  currentOwner = owner;
  strings.setOwner(owner);
  resources.setOwner(owner);
  classes->setOwner(owner);
}

}  // namespace vespra
