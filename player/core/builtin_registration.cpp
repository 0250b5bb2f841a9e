// Start-up registration of the built-in classes (the class data lands in the next change).
#include "core/class_table.h"

namespace vespra {

void registerBuiltinClasses(ClassTable&) {}

}  // namespace vespra
