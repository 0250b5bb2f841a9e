// Placeholder bodies so the tree links while the registry is being built.
#include "core/class_table.h"

namespace vespra {

ClassTable::ClassTable() { records_.resize(kGrowth + 1); }
ClassId ClassTable::registerClass(std::string_view, uint32_t) { return 0; }
void ClassTable::setParent(ClassId, ClassId) {}
ClassId ClassTable::beginClass(ClassId, std::string_view, uint32_t) { return 0; }
void ClassTable::inherit(ClassId) {}
void ClassTable::addMethod(bool, bool, std::string_view, uint32_t) {}
bool ClassTable::replaceHandler(std::string_view, uint32_t, uint32_t) { return false; }
void ClassTable::setAccessor(int32_t, int32_t, SubscriptAccessor) {}
void ClassTable::setEnumeration(EnumerationReset, EnumerationStep) {}
void ClassTable::finishClass() {}
void ClassTable::setMethods(ClassId, std::vector<std::string>, std::vector<MethodEntry>) {}
void ClassTable::finish(ClassId, VmAddr) {}
int32_t ClassTable::methodIndex(ClassId, std::string_view) const { return -1; }
bool ClassTable::isA(ClassId, ClassId) const { return false; }
std::string ClassTable::typeName(int32_t) const { return {}; }
uint32_t ClassTable::instanceSize(ClassId) const { return 0; }
ClassId ClassTable::parent(ClassId) const { return 0; }
ClassId ClassTable::findByName(std::string_view) const { return 0; }
const MethodEntry* ClassTable::method(ClassId, int32_t) const { return nullptr; }
void registerBuiltinClasses(ClassTable&) {}

}  // namespace vespra
