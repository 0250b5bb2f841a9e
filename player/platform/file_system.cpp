/*
 * Wraps POSIX file calls and returns errno values, with 0 for success. Reads go through
 * openChecked, which accepts regular files only (and character devices for OpenFile) and does not
 * block on a FIFO. Whole-file writes and copies go through giveContent. It follows a symbolic link
 * to its final target, refuses directories and the source file itself, and writes devices in
 * place. A regular file is replaced by a scratch file written beside it, synced and renamed over
 * it. OpenFile holds one descriptor; it uses pread/pwrite at explicit offsets on regular files and
 * plain sequential calls otherwise.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/spawn_player.h"

namespace vespra::platform {
namespace {

constexpr size_t kChunk = 64 * 1024;
// The largest file readWholeFile accepts, the maximum of a signed 32-bit length.
constexpr uint64_t kMostScriptText = 0x7fffffff;

// Closes the descriptor it holds when the scope ends.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Hands the descriptor to the caller, who then owns closing it; after this the destructor does
  // nothing.
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

int writeAll(int fd, const char* p, size_t n) {
  // Loops because write may take fewer bytes than asked. An interrupted call is retried, and any
  // other error is returned as its errno.
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Opens without blocking (a FIFO would wait for a peer for ever), then checks the type: a regular file,
// or a character device when allowed. Blocking mode is restored for what is kept.
int openChecked(const std::string& path, int flags, bool allowDevices, Descriptor* out, struct stat* st) {
  if (path.empty()) return ENOENT;
  // O_CLOEXEC keeps the descriptor out of spawned programs, and O_NOCTTY stops a terminal device
  // from becoming the controlling terminal.
  Descriptor d(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (d.fd < 0) return errno;
  if (::fstat(d.fd, st) != 0) return errno;
  // A directory can be opened read-only, so it is refused here by its type.
  if (S_ISDIR(st->st_mode)) return EISDIR;
  if (!S_ISREG(st->st_mode) && !(allowDevices && S_ISCHR(st->st_mode))) return ENODEV;
  const int fl = ::fcntl(d.fd, F_GETFL);
  // If clearing O_NONBLOCK fails, the descriptor is kept anyway.
  if (fl >= 0) ::fcntl(d.fd, F_SETFL, fl & ~O_NONBLOCK);
  out->fd = d.release();
  return 0;
}

std::string directoryOf(const std::string& path) {
  // "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives ".".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where content written to path really goes: the final file a symbolic link names.
std::string resolvedTarget(const std::string& path) {
  struct stat st{};
  // Only a link needs resolving; a missing path or any other file is used as given.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;  // a dangling link: written through, which creates its target
  std::string out(real);
  ::free(real);
  return out;
}

std::string scratchName(const std::string& directory) {
  static unsigned counter = 0;
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // The process id, the time and a per-call counter are mixed so that names differ across
  // processes and across quick repeated calls. Only the low 48 bits become the 12 hex digits.
  const unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 40) ^
                                 static_cast<unsigned long long>(ts.tv_nsec) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static const char hex[] = "0123456789abcdef";
  // Avoids a doubled slash when the directory is the root.
  std::string name = directory == "/" ? "/" : directory + "/";
  name += ".vespra-";
  for (int i = 0; i < 12; ++i) name += hex[(mix >> (4 * i)) & 15];
  return name;
}

using Producer = std::function<int(int fd)>;

// Gives target new content: produce writes it into a new file in the same directory, which is synced
// and renamed over the target, so the old content stays whole until the new one is complete. Where the
// directory refuses new files but the target itself may be written, the target is rewritten in place.
int replaceFile(const std::string& target, std::optional<mode_t> mode, const struct stat* old,
                const Producer& produce) {
  std::string scratch;
  // The scratch file is made in the target's own directory so that the final rename stays on one
  // file system.
  Descriptor d(createScratchBeside(target, &scratch));
  if (d.fd < 0) {
    const int e = errno;
    // Only a permission refusal falls back to rewriting the target itself; any other error is
    // returned.
    if (e != EACCES && e != EPERM) return e;
    // In place, the target is truncated before produce runs, so if produce fails the target holds
    // only what was written up to that point.
    Descriptor in(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (in.fd < 0) return errno;
    if (const int r = produce(in.fd)) return r;
    return ::close(in.release()) == 0 ? 0 : errno;
  }

  int r = 0;
  // The new file takes the permission bits of the source or the old target, with the file-type
  // bits masked off.
  if (mode) ::fchmod(d.fd, *mode & 07777);
  // Only root can give the file the old owner and group; a failure here is ignored.
  if (old && ::geteuid() == 0) (void)::fchown(d.fd, old->st_uid, old->st_gid);
  r = produce(d.fd);
  // Synced before the rename, so the name never points at incompletely written data.
  if (!r && ::fsync(d.fd) != 0) r = errno;
  if (::close(d.release()) != 0 && !r) r = errno;
  if (!r && ::rename(scratch.c_str(), target.c_str()) != 0) r = errno;
  // On any failure the scratch file is removed and the target keeps its old content.
  if (r) ::unlink(scratch.c_str());
  return r;
}

// Writes to a device or other special file as it is; no new file can stand in for it.
int writeInPlace(const std::string& target, const Producer& produce) {
  // Opened without O_CREAT because the special file already exists. With O_NONBLOCK, a FIFO that
  // has no reader fails at open instead of waiting; the flag is then cleared.
  Descriptor d(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (d.fd < 0) return errno;
  const int fl = ::fcntl(d.fd, F_GETFL);
  if (fl >= 0) ::fcntl(d.fd, F_SETFL, fl & ~O_NONBLOCK);
  if (const int r = produce(d.fd)) return r;
  return ::close(d.release()) == 0 ? 0 : errno;
}

// Writes produce's content to path, following links, replacing regular files safely. source, when
// given, is the file the content comes from: the same file as the target is refused.
int giveContent(const std::string& path, const struct stat* source, const Producer& produce) {
  if (path.empty()) return ENOENT;
  const std::string target = resolvedTarget(path);
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    // A missing target is created, taking the source's mode when copying.
    return replaceFile(target, source ? std::optional<mode_t>(source->st_mode) : std::nullopt, nullptr, produce);
  }
  // Matching device and inode catch the same file under another name or through a link, so copying
  // a file onto itself returns EINVAL.
  if (source && st.st_dev == source->st_dev && st.st_ino == source->st_ino) return EINVAL;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return writeInPlace(target, produce);
  return replaceFile(target, source ? source->st_mode : st.st_mode, &st, produce);
}

}  // namespace

FileStatus fileStatus(const std::string& path) {
  FileStatus s;
  struct stat st{};
  // An empty, missing or unreachable path leaves the status as it was constructed.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.directory = S_ISDIR(st.st_mode);
  s.regular = S_ISREG(st.st_mode);
  s.size = static_cast<uint64_t>(st.st_size);
  s.modified = static_cast<int64_t>(st.st_mtime);
  return s;
}

int changeDirectory(const std::string& path) {
  if (path.empty()) return ENOENT;
  return ::chdir(path.c_str()) == 0 ? 0 : errno;
}

std::string currentDirectory() {
  char* cwd = ::getcwd(nullptr, 0);  // any length
  if (!cwd) return {};
  std::string out(cwd);
  ::free(cwd);
  return out;
}

int makeDirectory(const std::string& path) {
  if (path.empty()) return ENOENT;
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int removeDirectory(const std::string& path) {
  if (path.empty()) return ENOENT;
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int listDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  if (path.empty()) return ENOENT;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return errno;
  const int dfd = ::dirfd(dir);
  // readdir returns null both at the end and on error, so errno is reset before each call and read
  // afterwards to tell the two apart.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name.assign(name);
    struct stat st{};
    if (::fstatat(dfd, e->d_name, &st, 0) == 0) {  // a dangling link is neither
      entry.directory = S_ISDIR(st.st_mode);
      entry.regular = S_ISREG(st.st_mode);
    }
    entries->push_back(std::move(entry));
    errno = 0;
  }
  const int r = errno;
  ::closedir(dir);
  // readdir returns entries in no set order, so they are sorted by byte-wise name.
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  // Entries read before an error are still returned, sorted, together with that error.
  return r;
}

int readWholeFile(const std::string& path, std::string* content) {
  content->clear();
  Descriptor d;
  struct stat st{};
  if (const int r = openChecked(path, O_RDONLY, false, &d, &st)) return r;
  // The size check before reading avoids reserving room for a huge file. The running check below
  // still stops a file that grows while it is read.
  if (static_cast<uint64_t>(st.st_size) > kMostScriptText) return EFBIG;
  content->reserve(static_cast<size_t>(st.st_size));
  char buffer[kChunk];
  for (;;) {
    const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      content->clear();
      return e;
    }
    if (n == 0) return 0;
    if (content->size() + static_cast<size_t>(n) > kMostScriptText) {
      content->clear();
      return EFBIG;
    }
    content->append(buffer, static_cast<size_t>(n));
  }
}

int createScratchBeside(const std::string& target, std::string* name) {
  const std::string directory = directoryOf(target);
  int fd = -1;
  // Up to 100 names are tried. Only a clash with an existing name (EEXIST) moves on to the next
  // one; any other error ends the loop with fd -1 and errno as open left it.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    *name = scratchName(directory);
    fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

int writeWholeFile(const std::string& path, std::string_view data) {
  return giveContent(path, nullptr, [data](int fd) { return writeAll(fd, data.data(), data.size()); });
}

int writeFileFrom(const std::string& path, const std::function<int(const ContentWriter& write)>& produce) {
  return giveContent(path, nullptr, [&produce](int fd) {
    // produce gets a writer that appends to the new file; the 0 or errno that produce returns
    // decides whether the content replaces the target.
    return produce([fd](std::string_view bytes) { return writeAll(fd, bytes.data(), bytes.size()); });
  });
}

int copyFile(const std::string& from, const std::string& to) {
  Descriptor in;
  struct stat st{};
  if (const int r = openChecked(from, O_RDONLY, false, &in, &st)) return r;
  // Passing the source's stat lets giveContent refuse a copy onto the same file and give the new
  // file the source's mode.
  return giveContent(to, &st, [&in](int fd) {
    char buffer[kChunk];
    for (;;) {
      const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;
      if (const int r = writeAll(fd, buffer, static_cast<size_t>(n))) return r;
    }
  });
}

int moveFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return ENOENT;
  struct stat src{}, srcLink{}, dst{};
  // lstat looks at the source itself, so a link is moved rather than the file it names; stat only
  // tells whether the link resolves.
  if (::lstat(from.c_str(), &srcLink) != 0) return errno;
  const bool followed = ::stat(from.c_str(), &src) == 0;
  struct stat dstLink{};
  if (::lstat(to.c_str(), &dstLink) == 0) {
    // Both names are the same file, which rename would leave as it is, so EINVAL is returned
    // instead of success.
    if (dstLink.st_dev == srcLink.st_dev && dstLink.st_ino == srcLink.st_ino) return EINVAL;
    // A link moved over the very file it names would leave a link to nothing.
    if (followed && ::stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
      return EINVAL;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  // Only a regular file crossing file systems is copied and then removed; in every other case
  // rename's error is returned.
  if (errno != EXDEV || !S_ISREG(srcLink.st_mode)) return errno;
  if (const int r = copyFile(from, to)) return r;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;  // a failure leaves both copies, losing nothing
}

int removeFile(const std::string& path) {
  if (path.empty()) return ENOENT;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

bool openWithDesktop(const std::string& target) {
  DetachedOptions options;
  options.searchPath = true;
  options.quiet = true;
  // Hands the target to xdg-open, found on the search path, as a detached process.
  return spawnDetached({"xdg-open", target}, options);
}

int OpenFile::open(const std::string& path, Access access) {
  // A descriptor held before is closed first, even when the new open fails.
  close();
  int flags = O_RDONLY;
  switch (access) {
    case Access::Read: flags = O_RDONLY; break;
    // ReadWrite creates a missing file but keeps the content of an existing one.
    case Access::ReadWrite: flags = O_RDWR | O_CREAT; break;
    case Access::WriteNew: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case Access::Append: flags = O_WRONLY | O_CREAT | O_APPEND; break;
  }
  Descriptor d;
  struct stat st{};
  if (const int r = openChecked(path, flags, true, &d, &st)) return r;
  fd_ = d.release();
  append_ = access == Access::Append;
  // Only regular files use offsets; a character device is read and written in sequence.
  seekable_ = S_ISREG(st.st_mode);
  return 0;
}

void OpenFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int OpenFile::readAt(uint64_t pos, char* buffer, size_t n, size_t* got) {
  *got = 0;
  if (fd_ < 0) return EBADF;
  for (;;) {
    // pread leaves the file offset alone, so reads at different positions do not disturb each
    // other. A device ignores pos. A success with got 0 means end of file.
    const ssize_t r = seekable_ ? ::pread(fd_, buffer, n, static_cast<off_t>(pos)) : ::read(fd_, buffer, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int OpenFile::writeAt(uint64_t pos, std::string_view data) {
  if (fd_ < 0) return EBADF;
  // Append mode always writes at the end, so pos is ignored there, as it is for devices.
  if (append_ || !seekable_) return writeAll(fd_, data.data(), data.size());
  const char* p = data.data();
  size_t n = data.size();
  while (n > 0) {
    const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(pos));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
    // pwrite does not move the file offset, so pos is advanced by hand after a short write.
    pos += static_cast<uint64_t>(w);
  }
  return 0;
}

int OpenFile::size(uint64_t* bytes) {
  *bytes = 0;
  struct stat st{};
  if (fd_ < 0) return EBADF;
  if (::fstat(fd_, &st) != 0) return errno;
  *bytes = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return 0;
}

}  // namespace vespra::platform
