// Placeholder until the ObjectStore lands.
#pragma once
namespace vespra {
class ObjectStore {};
}  // namespace vespra
