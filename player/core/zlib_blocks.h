// One-call zlib compression and bounded decompression of texts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vespra {

// The zlib stream of data at the default level; nullopt when zlib fails.
std::optional<std::string> compressBlock(std::string_view data);

// The data of a complete zlib stream whose uncompressed size is at most limit bytes; nullopt for
// corrupt or truncated data and for data that does not fit. Memory grows with the output actually
// produced, never with limit alone, so a hostile limit or stream cannot force a huge allocation.
std::optional<std::string> decompressBlock(std::string_view data, uint64_t limit);

}  // namespace vespra
