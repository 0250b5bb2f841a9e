#include "platform/replace_file.h"

#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vespra::platform {

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') return;
  std::string name;
  const int fd = createScratchBeside(target_, &name);
  if (fd < 0) return;
  // A new file gets the permissions any other new file would get, a replaced one keeps its own.
  struct stat old {};
  if (stat(target_.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  close(fd);
  temp_ = std::move(name);
}

ReplacementFile::~ReplacementFile() {
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool ReplacementFile::commit() {
  if (temp_.empty()) return false;
  const bool ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

}  // namespace vespra::platform
