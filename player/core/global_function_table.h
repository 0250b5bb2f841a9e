// Placeholder until the GlobalFunctionTable lands.
#pragma once
namespace vespra {
class GlobalFunctionTable {};
}  // namespace vespra
