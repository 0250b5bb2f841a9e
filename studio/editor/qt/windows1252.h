// The control keeps Windows-1252 bytes; Qt speaks Unicode. Bytes 0x80-0x9F
// are the code page's own letters and marks; bytes it leaves undefined pass
// through as the C1 code points of the same value.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vespra::studio {

QString fromWindows1252(std::string_view bytes);
// Characters outside the code page become "?".
std::string toWindows1252(const QString& text);

}  // namespace vespra::studio
