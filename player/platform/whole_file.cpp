/*
 * Reads a regular file into a string with a size cap, and saves a string as a file by writing a
 * scratch file beside the target, syncing it to disk and then renaming or linking it into place.
 * readWholeFile reports each failure as a status plus an errno value and clears the bytes on any
 * failure. Every failure in saveWholeFile after the scratch file is made goes through fail, which
 * closes and removes it.
 */
#include "platform/whole_file.h"

#include "platform/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vespra::platform {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the view advances by what was written and the loop
    // goes on.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, uint64_t maxBytes) {
  WholeFile f;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    f.error = errno;
    // ENOTDIR also counts as missing, for example a path that passes through a regular file as if
    // it were a folder.
    f.status = errno == ENOENT || errno == ENOTDIR ? WholeFile::kMissing : WholeFile::kOpenFailed;
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A directory is reported as EISDIR.
    f.error = S_ISDIR(st.st_mode) ? EISDIR : (errno ? errno : EINVAL);
    f.status = WholeFile::kOpenFailed;
    ::close(fd);
    return f;
  }
  // Checked before any read, so an oversized file is refused unread.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    f.error = EFBIG;
    f.status = WholeFile::kTooLarge;
    ::close(fd);
    return f;
  }
  // The size is a hint only: the file may change while it is read.
  f.bytes.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      f.error = errno;
      f.status = WholeFile::kReadFailed;
      break;
    }
    if (n == 0) break;
    // Checked again while reading, because the file may grow after fstat.
    if (f.bytes.size() + static_cast<size_t>(n) > maxBytes) {
      f.error = EFBIG;
      f.status = WholeFile::kTooLarge;
      break;
    }
    f.bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  // Callers see bytes only together with kOk.
  if (f.status != WholeFile::kOk) f.bytes.clear();
  return f;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  // lstat, so a dangling symbolic link still counts as an existing name.
  return ::lstat(path.c_str(), &st) == 0;
}

SaveResult saveWholeFile(const std::string& path, std::string_view bytes, bool replace) {
  SaveResult r;
  // The early check gives a quick refusal; the later link still catches a file that appears while
  // the bytes are written.
  if (!replace && pathExists(path)) {
    r.status = SaveResult::kExists;
    r.error = EEXIST;
    return r;
  }
  std::string temporary;
  const int fd = createScratchBeside(path, &temporary);
  if (fd < 0) {
    r.status = SaveResult::kCreateFailed;
    r.error = errno;
    return r;
  }
  auto fail = [&](SaveResult::Status status, int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    r.status = status;
    r.error = error;
    return r;
  };
  // The data reaches the disk before the file takes the target's name.
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) return fail(SaveResult::kWriteFailed, errno);
  if (replace) {
    // rename replaces the target in one step, so readers see either the old file or the complete
    // new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(SaveResult::kCreateFailed, errno);
  } else {
    // link refuses an existing name, where rename would replace it.
    if (::link(temporary.c_str(), path.c_str()) == 0) {
      ::unlink(temporary.c_str());
    } else if (errno == EEXIST) {
      // The path appeared after the first check.
      return fail(SaveResult::kExists, EEXIST);
    } else if (errno == EPERM || errno == EOPNOTSUPP) {
      // A file system without hard links: check once more and rename.
      if (pathExists(path)) return fail(SaveResult::kExists, EEXIST);
      if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(SaveResult::kCreateFailed, errno);
    } else {
      return fail(SaveResult::kCreateFailed, errno);
    }
  }
  ::close(fd);
  // The status is still kOk here.
  return r;
}

}  // namespace vespra::platform
