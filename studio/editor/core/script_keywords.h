// The script language's keywords, matched without regard to case.
#pragma once

#include <string_view>

namespace vespra::editor {

bool isScriptKeyword(std::string_view word);

}  // namespace vespra::editor
