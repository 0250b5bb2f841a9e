// Placeholder until the ClassTable lands.
#pragma once
namespace vespra {
class ClassTable {};
}  // namespace vespra
