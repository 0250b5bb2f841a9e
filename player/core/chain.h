// `chain`: starting a second player on another program while this one keeps running.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

struct Runtime;

// The player executable to start: the player's directory + "VespraPlayer", or this process's own
// executable when the directory is not known.
std::string playerExecutable(const Runtime& rt);

// The argument vector of the second player: the executable, then the words of the command text split
// by the argument rules of program_args.h (so the second player's command line reads back the same).
std::vector<std::string> chainArgumentVector(std::string_view executable, std::string_view text);

// The first word of the command text as a path of this system ("\" becomes "/"), or "" when none.
std::string chainTarget(std::string_view text);

}  // namespace vespra
