/*
 * Maps an error code to its message text by a linear search of a fixed table. kErrRaised passes
 * the caller's text through unchanged. The FTP, database and XML codes append that text after
 * their prefix, and every other listed code ignores it.
 */
#include <iterator>

#include "core/pending_error.h"

namespace vespra {
namespace {

struct ErrorText {
  int32_t code;
  const char* text;
};

// Exact texts; 800, 900 and 1000 carry the handler's text after their prefix.
constexpr ErrorText kErrorTexts[] = {
    {1, "Internal error"},
    {100, "Out of memory error"},
    {101, "Request was denied error"},
    {102, "Illegal quantity error"},
    {103, "Not dimensioned error"},
    {104, "Bad subscript error"},
    {105, "Key not found error"},
    {106, "Duplicate key error"},
    {107, "Not sorted error"},
    {108, "Bad item error"},
    {109, "Item not found error"},
    {110, "Duplicate item error"},
    {200, "Timeout error"},
    {300, "Stack overflow error"},
    {302, "Division by zero error"},
    {303, "Null object error"},
    {304, "Latent function error"},
    {400, "Bad handle error"},
    {500, "Bad file mode error"},
    {501, "File not found error"},
    {502, "File already open error"},
    {503, "File not open error"},
    {504, "Not a binary file error"},
    {505, "Not an input file error"},
    {506, "Not an output file error"},
    {507, "Unsupported file format error"},
    {600, "TCP socket timeout error"},
    {601, "TCP socket already open error"},
    {602, "TCP socket not open error"},
    {700, "UDP socket timeout error"},
    {701, "UDP socket already open error"},
    {702, "UDP socket not open error"},
    {800, "FTP error: "},
    {900, "Database error: "},
    {1000, "XML error: "},
};

}  // namespace

std::string messageFor(int32_t code, std::string_view text) {
  // A raised error carries its own complete text, so no table lookup or prefix applies to it.
  if (code == kErrRaised) return std::string(text);
  for (const ErrorText& e : kErrorTexts) {
    if (e.code != code) continue;
    std::string m = e.text;
    // For example, the database code with text "locked" gives "Database error: locked".
    if (code == kErrFtp || code == kErrDatabase || code == kErrXml) m.append(text);
    return m;
  }
  // A code found nowhere, say c, gives "Unknown error (c)" with c in decimal, and the caller's
  // text is dropped.
  return "Unknown error (" + std::to_string(code) + ")";
}

}  // namespace vespra
