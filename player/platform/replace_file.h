// Replacing a file without ever leaving it half written: a writer writes a temporary file in the
// target's folder, and commit() renames it over the target. A replacement that is never committed
// removes its temporary file, so a failed write leaves the old file as it was.
#pragma once
#include <string>

namespace vespra::platform {

class ReplacementFile {
 public:
  // target is an OS path. path() is empty when no temporary file could be made there.
  explicit ReplacementFile(std::string target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::string& path() const { return temp_; }
  // Renames the temporary file over the target; false (and the temporary file removed) on failure.
  bool commit();

 private:
  std::string target_;
  std::string temp_;
};

}  // namespace vespra::platform
