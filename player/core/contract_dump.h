// A text dump of the contract between the compiler and the player: every class with its method
// table, then the global function table. docs/contract.md explains how to read it.
#pragma once
#include <ostream>

namespace vespra {

struct Runtime;

void dumpContract(const Runtime& rt, std::ostream& out);

}  // namespace vespra
