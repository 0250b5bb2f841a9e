// The assembler: assembly text to a .vsx executable. The language is described in docs/assembly.md.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::tools {

// Assembles source into a packed .vsx file. On failure answers false with error naming the source
// line ("line 12: unknown mnemonic 'lod'").
bool assemble(std::string_view source, std::vector<uint8_t>& vsxBytes, std::string& error);

// The same, stopping before packing: the unpacked image (12 header bytes, then the body).
bool assembleImage(std::string_view source, std::vector<uint8_t>& image, std::string& error);

}  // namespace vespra::tools
