// Printing a source: a header with the file name and page number on every
// page, then the lines one below the other in an 8-point fixed font, not
// wrapped, as many to a page as fit.
#pragma once

#include <QString>
#include <string>

class QPrinter;

namespace vespra::studio {

// Prints text (Windows-1252 bytes, CR LF line breaks) on printer, which has
// been set up already. Answers the number of pages printed, 0 when the
// printer could not be started.
int printSource(QPrinter& printer, const QString& fileName, const std::string& text);

}  // namespace vespra::studio
