// The file-system methods every program class inherits from `%process`: directories and drives, file
// names and types, listings, copying, moving, deleting, whole-file reads and writes, and opening files
// and web addresses with the desktop's associated program.
#include <cstdio>
#include <string>
#include <vector>

#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "io/file_types.h"
#include "io/path_text.h"
#include "io/text_lines.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace vespra {
namespace {

using platform::nativePath;

// Each script-path argument is copied before anything can create a string (which may move the table).
std::string arg(NativeCall& c, int n) { return std::string(c.textArg(n)); }

void deniedUnless(NativeCall& c, int osError) {
  if (osError != 0) c.raise(kErrDenied);
}

int32_t chdir(NativeCall& c) {
  deniedUnless(c, platform::changeDirectory(nativePath(arg(c, 1))));
  return 0;
}

// The drive named by a letter and a colon; the only drive holds the current directory, so a known
// drive is current already unless the map has one whose root is elsewhere.
int32_t chdrive(NativeCall& c) {
  const std::string name = arg(c, 1);
  const std::string_view root = name.empty() ? std::string_view() : platform::driveRoot(name[0]);
  const std::string rest = name.size() > 1 ? name.substr(1) : std::string();
  if (root.empty() || !(rest.empty() || rest == ":" || rest == ":\\" || rest == ":/")) {
    c.raise(kErrDenied);
    return 0;
  }
  const std::string here = platform::currentDirectory();
  if (root != "/" && here.compare(0, root.size(), root) != 0)
    deniedUnless(c, platform::changeDirectory(std::string(root)));
  return 0;
}

int32_t curdir(NativeCall& c) {
  c.returnText(platform::currentDirectory());
  return 0;
}

int32_t gethomedir(NativeCall& c) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kProcessDirectoryOffset + 4) {
    c.raise(kErrNullObject);
    return 0;
  }
  c.returnText(std::string(c.rt.strings.get(c.rt.arena.loadU32(d + kProcessDirectoryOffset))));
  return 0;
}

int32_t mkdir(NativeCall& c) {
  deniedUnless(c, platform::makeDirectory(nativePath(arg(c, 1))));
  return 0;
}

int32_t rmdir(NativeCall& c) {
  deniedUnless(c, platform::removeDirectory(nativePath(arg(c, 1))));
  return 0;
}

int32_t exist(NativeCall& c) {
  c.returnBool(io::pathExists(arg(c, 1)));
  return 0;
}

// The entries of a pattern's directory that match its name part ("*.*" when it has none).
struct Listing {
  std::string pathPart;
  std::vector<std::string> names;
};

Listing listPattern(std::string_view pattern, bool directories) {
  Listing out;
  out.pathPart = io::pathPart(pattern);
  std::string name = io::namePart(pattern);
  if (name.empty()) name = "*.*";
  const std::string dir = out.pathPart.empty() ? "." : nativePath(io::joinPath(out.pathPart, ""));
  std::vector<platform::DirectoryEntry> entries;
  platform::listDirectory(dir, &entries);
  for (const platform::DirectoryEntry& e : entries)
    if ((directories ? e.directory : e.regular) && io::matchesPattern(name, e.name)) out.names.push_back(e.name);
  return out;
}

// Each entry followed by one NUL, verbose entries prefixed with the pattern's path part.
int32_t returnList(NativeCall& c, bool directories, bool verbose) {
  const Listing l = listPattern(arg(c, 1), directories);
  const std::string prefix = verbose ? io::joinPath(l.pathPart, "") : std::string();
  std::string text;
  for (const std::string& n : l.names) {
    text += prefix;
    text += n;
    text += '\0';
  }
  c.returnText(text);
  return 0;
}

int32_t getdirlist(NativeCall& c) { return returnList(c, true, false); }
int32_t getfilelist(NativeCall& c) { return returnList(c, false, false); }
int32_t getverbosedirlist(NativeCall& c) { return returnList(c, true, true); }
int32_t getverbosefilelist(NativeCall& c) { return returnList(c, false, true); }

int32_t getdrivelist(NativeCall& c) {
  std::string text;
  for (char letter : platform::driveLetters()) {
    text += letter;
    text += ':';
    text += '\0';
  }
  c.returnText(text);
  return 0;
}

int32_t getdrivetype(NativeCall& c) {
  const int32_t code = c.intArg(1);
  if (code < 'A' || code > 'Z') {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  if (platform::driveRoot(static_cast<char>(code)).empty()) {
    c.raise(kErrDenied);
    return 0;
  }
  c.returnText("Fixed drive");
  return 0;
}

int32_t getfilename(NativeCall& c) {
  c.returnText(io::namePart(arg(c, 1)));
  return 0;
}

int32_t getfilepath(NativeCall& c) {
  c.returnText(io::pathPart(arg(c, 1)));
  return 0;
}

int32_t getfileextension(NativeCall& c) {
  c.returnText(io::fileExtension(arg(c, 1)));
  return 0;
}

int32_t stripfileextension(NativeCall& c) {
  c.returnText(io::stripFileExtension(arg(c, 1)));
  return 0;
}

// stat of a script path, or 501 raised when nothing is there.
bool statusOf(NativeCall& c, platform::FileStatus* s) {
  *s = platform::fileStatus(nativePath(arg(c, 1)));
  if (!s->exists) c.raise(kErrFileNotFound);
  return s->exists;
}

int32_t getfilesize(NativeCall& c) {
  platform::FileStatus s;
  if (statusOf(c, &s)) c.returnInt(s.size > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(s.size));
  return 0;
}

// The modification time of a script path as a date ("mm-dd-yyyy") or a time ("hh:mm:ss").
int32_t returnModified(NativeCall& c, bool date) {
  platform::FileStatus s;
  if (!statusOf(c, &s)) return 0;
  const platform::LocalTime t = platform::localTimeOf(s.modified);
  char text[32];
  if (date)
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  c.returnText(text);
  return 0;
}

int32_t getfiledate(NativeCall& c) { return returnModified(c, true); }
int32_t getfiletime(NativeCall& c) { return returnModified(c, false); }

bool isFolder(std::string_view p) { return p == ".." || io::isDirectory(p); }

int32_t getfiletype(NativeCall& c) {
  const std::string p = arg(c, 1);
  if (isFolder(p)) {
    c.returnText("Folder");
  } else if (!io::pathExists(p)) {
    c.raise(kErrFileNotFound);
  } else {
    c.returnText(io::fileTypeFor(io::fileExtension(p)));
  }
  return 0;
}

int32_t getfilesubtype(NativeCall& c) {
  const std::string p = arg(c, 1);
  if (isFolder(p)) {
    c.returnText({});
    return 0;
  }
  if (!io::pathExists(p)) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  c.returnText(io::fileSubtypeFor(io::fileExtension(p), nativePath(p)));
  return 0;
}

int32_t getlinecount(NativeCall& c) {
  const std::string p = arg(c, 1);
  if (!io::pathExists(p)) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  int64_t lines = 0;
  if (io::countLines(nativePath(p), &lines) != 0) {
    c.raise(kErrDenied);
    return 0;
  }
  c.returnInt(lines > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(lines));
  return 0;
}

int32_t readentirefile(NativeCall& c) {
  std::string content;
  if (platform::readWholeFile(nativePath(arg(c, 1)), &content) != 0) {
    c.raise(kErrDenied);
    return 0;
  }
  c.returnText(content);
  return 0;
}

int32_t writeentirefile(NativeCall& c) {
  const std::string path = arg(c, 1);
  const std::string text = arg(c, 2);
  deniedUnless(c, platform::writeWholeFile(nativePath(path), text));
  return 0;
}

// copyfile and movefile: one file to a named destination, or, when the destination names a directory
// (it has no name part), every plain file matching the source's name part into it. The first failure
// ends the work; what was done stays done.
int32_t transfer(NativeCall& c, bool move) {
  const std::string from = arg(c, 1);
  const std::string to = arg(c, 2);
  const std::string fromName = io::namePart(from);
  if (fromName.empty()) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  const std::string fromPath = io::pathPart(from);
  const std::string toPath = io::pathPart(to);
  const std::string toName = io::namePart(to);
  auto one = [move](const std::string& a, const std::string& b) {
    return move ? platform::moveFile(nativePath(a), nativePath(b)) : platform::copyFile(nativePath(a), nativePath(b));
  };
  if (!toName.empty()) {
    deniedUnless(c, one(io::joinPath(fromPath, fromName), io::joinPath(toPath, toName)));
    return 0;
  }
  const std::string dir = fromPath.empty() ? "." : nativePath(io::joinPath(fromPath, ""));
  std::vector<platform::DirectoryEntry> entries;
  platform::listDirectory(dir, &entries);
  for (const platform::DirectoryEntry& e : entries) {
    if (!e.regular || !io::matchesPattern(fromName, e.name)) continue;
    if (one(io::joinPath(fromPath, e.name), io::joinPath(toPath, e.name)) != 0) {
      c.raise(kErrDenied);
      return 0;
    }
  }
  return 0;
}

int32_t copyfile(NativeCall& c) { return transfer(c, false); }
int32_t movefile(NativeCall& c) { return transfer(c, true); }

int32_t removefile(NativeCall& c) {
  const std::string p = arg(c, 1);
  const std::string name = io::namePart(p);
  if (name.empty()) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  deniedUnless(c, platform::removeFile(nativePath(io::joinPath(io::pathPart(p), name))));
  return 0;
}

// The associated program is started on the file's absolute path, so a name that begins with "-" can
// never read as an option of the opener. An opener that cannot be started is no error: nothing opens.
int32_t openmedia(NativeCall& c) {
  const std::string p = arg(c, 1);
  if (!io::pathExists(p)) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  std::string target = nativePath(p);
  if (target.front() != '/') target = platform::currentDirectory() + "/" + target;
  platform::openWithDesktop(target);
  return 0;
}

// "http://" + the address; an address that already carries its scheme keeps it.
int32_t openbrowser(NativeCall& c) {
  const std::string address = arg(c, 1);
  auto startsWith = [&address](std::string_view scheme) {
    if (address.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      char ch = address[i];
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (ch != scheme[i]) return false;
    }
    return true;
  };
  platform::openWithDesktop(startsWith("http://") || startsWith("https://") ? address : "http://" + address);
  return 0;
}

const NativeBindings kBindings{
    {"%process", ":chdir(string)", chdir},
    {"%process", ":chdrive(string)", chdrive},
    {"%process", ":copyfile(string,string)", copyfile},
    {"%process", "string:curdir()", curdir},
    {"%process", "boolean:exist(string)", exist},
    {"%process", "string:getdirlist(string)", getdirlist},
    {"%process", "string:getdrivelist()", getdrivelist},
    {"%process", "string:getdrivetype(int)", getdrivetype},
    {"%process", "string:getfiledate(string)", getfiledate},
    {"%process", "string:getfileextension(string)", getfileextension},
    {"%process", "string:getfilelist(string)", getfilelist},
    {"%process", "string:getfilename(string)", getfilename},
    {"%process", "string:getfilepath(string)", getfilepath},
    {"%process", "int:getfilesize(string)", getfilesize},
    {"%process", "string:getfilesubtype(string)", getfilesubtype},
    {"%process", "string:getfiletime(string)", getfiletime},
    {"%process", "string:getfiletype(string)", getfiletype},
    {"%process", "string:gethomedir()", gethomedir},
    {"%process", "int:getlinecount(string)", getlinecount},
    {"%process", "string:getverbosedirlist(string)", getverbosedirlist},
    {"%process", "string:getverbosefilelist(string)", getverbosefilelist},
    {"%process", ":mkdir(string)", mkdir},
    {"%process", ":movefile(string,string)", movefile},
    {"%process", ":openbrowser(string)", openbrowser},
    {"%process", ":openmedia(string)", openmedia},
    {"%process", "string:readentirefile(string)", readentirefile},
    {"%process", ":removefile(string)", removefile},
    {"%process", ":rmdir(string)", rmdir},
    {"%process", "string:stripfileextension(string)", stripfileextension},
    {"%process", ":writeentirefile(string,string)", writeentirefile},
};

}  // namespace
}  // namespace vespra
