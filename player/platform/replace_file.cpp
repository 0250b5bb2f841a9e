#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace vespra::platform {

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') return;
  std::string pattern = target_ + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return;
  // mkstemp makes the file private; a new file gets the permissions any other new file would get,
  // a replaced one keeps its own.
  struct stat old {};
  if (stat(target_.c_str(), &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  close(fd);
  temp_ = name.data();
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
