// The one process-wide error through which native code reports failure, and the error texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra {

// Error codes the run time raises by name.
enum ErrorCode : int32_t {
  kErrInternal = 1,
  kErrRaised = 2,
  kErrOutOfMemory = 100,
  kErrDenied = 101,
  kErrIllegalQuantity = 102,
  kErrNotDimensioned = 103,
  kErrBadSubscript = 104,
  kErrKeyNotFound = 105,
  kErrDuplicateKey = 106,
  kErrNotSorted = 107,
  kErrBadItem = 108,
  kErrItemNotFound = 109,
  kErrDuplicateItem = 110,
  kErrTimeout = 200,
  kErrStackOverflow = 300,
  kErrDivisionByZero = 302,
  kErrNullObject = 303,
  kErrLatent = 304,
  kErrBadHandle = 400,
  kErrBadFileMode = 500,
  kErrFileNotFound = 501,
  kErrFileAlreadyOpen = 502,
  kErrFileNotOpen = 503,
  kErrUnsupportedFormat = 507,
  kErrFtp = 800,
  kErrDatabase = 900,
  kErrXml = 1000,
};

struct PendingError {
  int32_t code = 0;
  std::string text;

  void raise(int32_t c, std::string_view t = {}) {
    code = c;
    text.assign(t);
  }
  void clear() {
    code = 0;
    text.clear();
  }
  explicit operator bool() const { return code != 0; }
};

// The message text for an error code and the handler's text.
std::string messageFor(int32_t code, std::string_view text);

}  // namespace vespra
