// The program's argument text split into arguments, and the stored argument list (each argument
// followed by one NUL) that `%process` answers `arg`, `argcount` and `commandline` from.
//
// Rules: tabs and spaces between arguments are skipped; a double quote starts an argument that runs
// to the next double quote (dropped) or the end of the text; any other character starts a bare
// argument that runs to the next tab or space or the end of the text, quotes included. Control
// characters (below 33) between arguments are skipped like blanks; bytes above 127 start a bare
// argument so that non-ASCII file names survive. NUL bytes are ignored everywhere: neither the stored
// list nor an OS argument vector can carry them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

std::vector<std::string> parseArguments(std::string_view text);

// The stored form of the arguments of text.
std::string argumentList(std::string_view text);

// The number of NUL-terminated arguments of a stored list; text after the last NUL is not one.
int32_t argumentCount(std::string_view list);

// The n-th argument (1-based) of a stored list, or nothing when n is outside 1..argumentCount.
std::optional<std::string_view> argumentAt(std::string_view list, int32_t n);

}  // namespace vespra
