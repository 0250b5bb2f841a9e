// The file-system calls of the player, on OS paths (see paths.h for turning a script's path into one).
// Failures answer the OS error number (errno); 0 is success. Names are bytes, never re-encoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::platform {

// What stat says about a path, symbolic links followed.
struct FileStatus {
  bool exists = false;
  bool directory = false;
  bool regular = false;
  uint64_t size = 0;
  int64_t modified = 0;  // last write, seconds since 1970 (UTC)
};
FileStatus fileStatus(const std::string& path);

int changeDirectory(const std::string& path);
std::string currentDirectory();  // "" when it cannot be read (removed under us)
int makeDirectory(const std::string& path);
int removeDirectory(const std::string& path);

struct DirectoryEntry {
  std::string name;
  bool directory = false;  // symbolic links followed: a link to a directory is a directory
  bool regular = false;    // a plain file (or a link to one)
};
// The entries of a directory without "." and "..", sorted by name bytes.
int listDirectory(const std::string& path, std::vector<DirectoryEntry>* entries);

// The whole content of a regular file (up to 2 GiB - 1, the most a script string can hold).
int readWholeFile(const std::string& path, std::string* content);

// Makes a new, empty file beside target (in its folder, so a rename over target stays on one file
// system) and answers its descriptor, open for writing, with its name in *name; -1 with errno set when
// none could be made. The file gets the permissions any new file gets.
int createScratchBeside(const std::string& target, std::string* name);

// Replaces the content of the file with data. A regular file (or a new one) is written as a new file
// beside it and renamed over it, so a failure at any point leaves the old content whole; a symbolic link
// is followed, so the file it names gets the content. Devices and other special files are written in
// place.
int writeWholeFile(const std::string& path, std::string_view data);

// Gives the file at path new content as writeWholeFile does, the content coming in pieces: produce is
// called once with a writer that appends bytes (answering 0 or an errno value). A nonzero answer from
// produce abandons the new content and leaves the old file as it was. Answers produce's failure, or
// the first failure of the file system.
using ContentWriter = std::function<int(std::string_view bytes)>;
int writeFileFrom(const std::string& path, const std::function<int(const ContentWriter& write)>& produce);

// Copies a regular file; the destination is replaced as writeWholeFile replaces it and gets the
// source's permission bits. Refused with EINVAL when both name the same file (however spelled), which
// would otherwise empty it.
int copyFile(const std::string& from, const std::string& to);

// Renames; across file systems a regular file is copied and the original removed. Refused with EINVAL
// when both name the same file.
int moveFile(const std::string& from, const std::string& to);

int removeFile(const std::string& path);

// Opens a file or web address with the desktop's associated program (xdg-open), not waiting for it.
// The target reaches the opener as one argument; no shell reads it. False when it could not be started.
bool openWithDesktop(const std::string& target);

// An open file, read and written at explicit positions.
class OpenFile {
 public:
  enum class Access {
    Read,          // must exist
    ReadWrite,     // created when missing
    WriteNew,      // created, or emptied when it exists
    Append,        // created when missing; every write goes to the end
  };

  OpenFile() = default;
  ~OpenFile() { close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Regular files and character devices only: a directory is EISDIR, a pipe or socket (which could
  // block the player for ever) ENODEV.
  int open(const std::string& path, Access access);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // Reads up to n bytes at pos; *got is 0 at the end of the file.
  int readAt(uint64_t pos, char* buffer, size_t n, size_t* got);
  // Writes all of data at pos (at the end for Append).
  int writeAt(uint64_t pos, std::string_view data);
  int size(uint64_t* bytes);

 private:
  int fd_ = -1;
  bool append_ = false;
  bool seekable_ = true;  // regular files; devices are read and written in sequence
};

}  // namespace vespra::platform
