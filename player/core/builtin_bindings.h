// Start-up lookup of the routines that modules bind to built-in signatures.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace vespra {

// The native routine index bound to (class, signature) in NativeBindings (class "" for global
// functions), or kUnbuiltRoutineIndex when no module binds it. The first binding of a pair wins.
// Answers from an index built on first use (and again if bindings were added since), so start-up
// does not scan the binding list once per method.
uint32_t boundRoutine(std::string_view className, std::string_view signature);

// How registration finds routine indices; tests substitute their own to tell handlers apart.
using RoutineResolver = std::function<uint32_t(std::string_view className, std::string_view signature)>;

}  // namespace vespra
