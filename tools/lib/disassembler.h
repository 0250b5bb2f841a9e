// The disassembler: a .vsx executable to a listing that the assembler turns back into the same bytes.
//
// A well-formed file lists as header directives, classes with their method tables and labelled code.
// Anything the structured form cannot say exactly (a damaged record, an unknown tag, stray bytes)
// makes the body list as raw words after .body, so even a broken file round-trips.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vespra::tools {

// Lists a packed .vsx file. False with error when it cannot be unpacked (checksum, zlib, length).
bool disassemble(std::span<const uint8_t> vsxBytes, std::string& listing, std::string& error);

// Lists an unpacked image (12 header bytes, then the body). Images shorter than 12 bytes list empty.
std::string disassembleImage(std::span<const uint8_t> image);

}  // namespace vespra::tools
