// The picture masks of `format`: a number written as a mask shows it, for example
// format(1234.5, "#,##0.00") is "1,234.50". The language is described in docs/format.md.
#pragma once
#include <string>
#include <string_view>

namespace vespra {

std::string formatPicture(double value, std::string_view mask);

}  // namespace vespra
