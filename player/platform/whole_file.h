// Whole files read into memory and written safely: a save goes to a temporary file beside the target,
// reaches the disk, and only then takes the target's name, so a failed save never leaves a half-written
// file or destroys the old one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra::platform {

struct WholeFile {
  enum Status { kOk, kMissing, kOpenFailed, kReadFailed, kTooLarge };
  Status status = kOk;
  int error = 0;  // the OS error number of a failure
  std::string bytes;
};

// Reads the regular file at path; files longer than maxBytes are refused unread (kTooLarge).
WholeFile readWholeFile(const std::string& path, uint64_t maxBytes);

bool pathExists(const std::string& path);

struct SaveResult {
  enum Status { kOk, kExists, kCreateFailed, kWriteFailed };
  Status status = kOk;
  int error = 0;  // the OS error number of a failure
};

// Writes bytes as the file at path. Without replace an existing path is refused (kExists), also when
// the file appears while the bytes are written; with replace the old file gives way only once the new
// one is complete on disk.
SaveResult saveWholeFile(const std::string& path, std::string_view bytes, bool replace);

}  // namespace vespra::platform
