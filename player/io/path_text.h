// The text rules of script paths: path part, name part, extension, wildcard patterns, and the tests
// that look at the file system through them (existence, directory). Script paths may use "\" or "/"
// and a leading drive letter; platform::nativePath turns them into OS paths.
#pragma once
#include <string>
#include <string_view>

namespace vespra::io {

bool isPathSeparator(char c);  // ":", "\" or "/"

// p up to and including its last separator; with none, p itself when it names an existing
// directory, else "".
std::string pathPart(std::string_view p);
// The text after the last separator; with none, "" when p names an existing directory, else p.
std::string namePart(std::string_view p);
// A path part and a name joined. A path part that is a bare directory name (the case above with no
// separator) gets a "\" between, so the result names a file inside it rather than a sibling.
std::string joinPath(std::string_view pathPart, std::string_view name);

// The text after the last "." in lower case (ASCII); all of p in lower case when there is no ".".
std::string fileExtension(std::string_view p);
// p up to its last "."; p itself when there is none.
std::string stripFileExtension(std::string_view p);

// Wildcard match of a name against a pattern: "*" any run of bytes, "?" any one byte, letters ASCII
// case-insensitive (scripts written for a case-blind file system list "*.jpg" and mean Photo.JPG too);
// "*.*" matches every name, with or without a dot. A pattern without wildcards matches its own bytes
// only, as the file system compares names.
bool matchesPattern(std::string_view pattern, std::string_view name);
bool hasWildcards(std::string_view p);

// The existence test: p is not empty and a search for it finds an entry (a wildcard pattern finds
// any match in its directory; a directory counts).
bool pathExists(std::string_view p);
bool isDirectory(std::string_view p);

}  // namespace vespra::io
