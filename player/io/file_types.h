// The file-type and file-subtype names scripts get for a file's extension.
#pragma once
#include <string>
#include <string_view>

namespace vespra::io {

// "Text", "HTML", "Image", ... by the lower-case extension; "Unknown file" for any other.
std::string_view fileTypeFor(std::string_view extension);
// The subtype name by the lower-case extension, "" for any other. Executables are told apart by their
// header: nativePath names the file to read for "vsx".
std::string fileSubtypeFor(std::string_view extension, const std::string& nativePath);

}  // namespace vespra::io
