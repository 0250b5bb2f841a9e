// The five XML entities, escaped and unescaped: shared by the XML library and the list library.
#pragma once
#include <string>
#include <string_view>

namespace vespra::io {

// "&" first, then "<", ">", the double quote and "'".
std::string xmlClean(std::string_view text);
// "&apos;", "&quot;", "&gt;", "&lt;", and "&amp;" last, so "&amp;lt;" becomes "&lt;".
std::string xmlUnClean(std::string_view text);

}  // namespace vespra::io
