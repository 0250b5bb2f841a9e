// Class `file`: one open file with binary, input, output, append or random (128-byte record) access.
#include <algorithm>
#include <memory>
#include <string>

#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "io/open_numbers.h"
#include "io/text_lines.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace vespra {
namespace {

// Mode values live in FileState::mode and are copied into the instance word at kModeOffset by
// mirror. Because kClosed is zero, a freshly made state reads as closed.
enum FileMode : int32_t { kClosed = 0, kBinary = 1, kInput = 2, kOutput = 3, kAppend = 4, kRandom = 5 };

// Raised by open when the object already has a file. 503 is raised by every method that needs an
// open file. 504 to 506 are raised when the mode does not suit get and put, read, or write and
// writeln.
constexpr int32_t kErrAlreadyOpen = 502;
constexpr int32_t kErrNotOpen = 503;
constexpr int32_t kErrNotBinary = 504;
constexpr int32_t kErrNotInput = 505;
constexpr int32_t kErrNotOutput = 506;
// seek scales its 1-based argument by this only in random mode. For example, seek(3) moves to
// (3-1)*128 = 256 in random mode but to byte 2 in every other mode.
constexpr uint64_t kRecordBytes = 128;
// Caps the bytes one get call returns, so the returned text length fits an int32.
constexpr uint64_t kMostScriptText = 0x7fffffff;

// Instance words, kept as the class's layout shows them; the native state is what counts.
constexpr uint32_t kOpenFlagOffset = 0;
// mirror writes these three words only when the object's data is at least kInstanceBytes long. A
// smaller instance gets no mirror at all.
constexpr uint32_t kModeOffset = 4;
constexpr uint32_t kNumberOffset = 8;
constexpr uint32_t kInstanceBytes = 16;

// Native state attached to the object record. When it is destroyed, close runs, so the file is
// closed and its open number is released.
struct FileState : NativeState {
  platform::OpenFile file;
  // The reader is built on file, which is declared before it and so is already constructed. Input
  // reads go through the reader, and its own position, not `position`, tracks where input stands.
  io::LineReader lines{file};
  int32_t mode = kClosed;
  int32_t number = 0;
  std::string name;
  uint64_t position = 0;  // the next byte read or written (input files: see lines)

  ~FileState() override { close(); }
  // Returns every field to the never-opened state, so a later open starts from scratch. Both the
  // close method and the destructor call it.
  void close() {
    file.close();
    io::releaseOpenNumber(number);
    number = 0;
    mode = kClosed;
    name.clear();
    position = 0;
    lines.restart(0);
  }
  // Input files report the reader's position because read advances only the reader and leaves
  // `position` untouched.
  uint64_t where() const { return mode == kInput ? lines.position() : position; }
};

// The receiver's state, made on first use (an object that never ran its constructor is a closed file).
FileState* stateOf(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) {
    c.raise(kErrNullObject);
    return nullptr;
  }
  // The state is created on first use, so a closed state exists even without the constructor. The
  // dynamic_cast then catches native state that belongs to another class.
  if (!r->native) r->native = std::make_unique<FileState>();
  auto* s = dynamic_cast<FileState*>(r->native.get());
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// Copies the open flag, mode and number into the script-visible instance words. It must follow
// every change of mode or number, or scripts see stale fields.
void mirror(NativeCall& c, const FileState& s) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kInstanceBytes) return;
  c.rt.arena.storeI32(d + kOpenFlagOffset, s.mode != kClosed ? 1 : 0);
  c.rt.arena.storeI32(d + kModeOffset, s.mode);
  c.rt.arena.storeI32(d + kNumberOffset, s.number);
}

// The state of an open file, or 503.
FileState* openStateOf(NativeCall& c) {
  FileState* s = stateOf(c);
  if (s && s->mode == kClosed) {
    c.raise(kErrNotOpen);
    return nullptr;
  }
  return s;
}

// The state of an open file in one of the two modes, or 503 / the given error.
FileState* openIn(NativeCall& c, int32_t modeA, int32_t modeB, int32_t error) {
  FileState* s = openStateOf(c);
  if (s && s->mode != modeA && s->mode != modeB) {
    c.raise(error);
    return nullptr;
  }
  return s;
}

// Creates the state and mirrors its closed values, which are all zero.
int32_t constructor(NativeCall& c) {
  if (FileState* s = stateOf(c)) mirror(c, *s);
  return 0;
}

int32_t open(NativeCall& c) {
  const std::string path(c.textArg(1));
  std::string mode(c.textArg(2));
  FileState* s = stateOf(c);
  if (!s) return 0;
  if (s->mode != kClosed) {
    c.raise(kErrAlreadyOpen);
    return 0;
  }
  // Only ASCII letters are lowered, so "B" and "b" select the same mode.
  std::transform(mode.begin(), mode.end(), mode.begin(),
                 [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; });
  using Access = platform::OpenFile::Access;
  Access access;
  int32_t m;
  if (mode == "b") m = kBinary, access = Access::ReadWrite;
  else if (mode == "i") m = kInput, access = Access::Read;
  else if (mode == "o") m = kOutput, access = Access::WriteNew;
  else if (mode == "a") m = kAppend, access = Access::Append;
  else if (mode == "r") m = kRandom, access = Access::ReadWrite;
  else {
    c.raise(kErrBadFileMode);
    return 0;
  }
  const std::string native = platform::nativePath(path);
  // Only input mode checks existence first, so a missing file raises file-not-found. The other
  // modes let the open itself fail with kErrDenied.
  if (m == kInput && !platform::fileStatus(native).exists) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  // A zero number means none could be claimed. On either failure the claimed number is handed back
  // before the raise, and the state stays closed.
  const int32_t number = io::claimOpenNumber();
  if (!number || s->file.open(native, access) != 0) {
    io::releaseOpenNumber(number);
    c.raise(kErrDenied);
    return 0;
  }
  s->mode = m;
  s->number = number;
  s->name = path;
  s->position = 0;
  s->lines.restart(0);
  // Append starts the position at the current length, so eof and writes begin at the end.
  if (m == kAppend) s->file.size(&s->position);
  mirror(c, *s);
  return 0;
}

// Uses stateOf, not openStateOf, so closing an already closed object raises nothing.
int32_t close(NativeCall& c) {
  if (FileState* s = stateOf(c)) {
    s->close();
    mirror(c, *s);
  }
  return 0;
}

int32_t isopen(NativeCall& c) {
  if (FileState* s = stateOf(c)) c.returnBool(s->mode != kClosed);
  return 0;
}

int32_t isclosed(NativeCall& c) {
  if (FileState* s = stateOf(c)) c.returnBool(s->mode == kClosed);
  return 0;
}

// Returns the path exactly as given to open, not its native form.
int32_t getfilename(NativeCall& c) {
  if (FileState* s = openStateOf(c)) c.returnText(s->name);
  return 0;
}

// The file's length, or false with 101 raised.
bool lengthOf(NativeCall& c, FileState& s, uint64_t* bytes) {
  if (s.file.size(bytes) == 0) return true;
  c.raise(kErrDenied);
  return false;
}

int32_t lof(NativeCall& c) {
  FileState* s = openStateOf(c);
  uint64_t size = 0;
  // Lengths above int32 are clamped; for example, a 3 GiB file reports 2147483647.
  if (s && lengthOf(c, *s, &size)) c.returnInt(static_cast<int32_t>(std::min<uint64_t>(size, 0x7fffffff)));
  return 0;
}

int32_t eof(NativeCall& c) {
  FileState* s = openStateOf(c);
  uint64_t size = 0;
  if (!s || !lengthOf(c, *s, &size)) return 0;
  if (s->mode == kAppend) c.returnBool(true);  // every write goes to the end
  else c.returnBool(!(s->mode == kInput && s->lines.hasBuffered()) && s->where() >= size);
  return 0;
}

int32_t seek(NativeCall& c) {
  FileState* s = openStateOf(c);
  if (!s) return 0;
  const int32_t at = c.intArg(1);
  // The argument is 1-based, so 0 or a negative value is denied. The target is not checked against
  // the file length.
  if (at < 1) {
    c.raise(kErrDenied);
    return 0;
  }
  // Widening before the multiply keeps seek(2147483647) in random mode from overflowing 32 bits.
  // Both the byte position and the reader restart, so the next get, put or read starts there.
  const uint64_t pos = static_cast<uint64_t>(at - 1) * (s->mode == kRandom ? kRecordBytes : 1);
  s->position = pos;
  s->lines.restart(pos);
  return 0;
}

int32_t get(NativeCall& c) {
  // Passing kBinary twice accepts binary mode alone.
  FileState* s = openIn(c, kBinary, kBinary, kErrNotBinary);
  if (!s) return 0;
  const int32_t n = c.intArg(1);
  uint64_t size = 0;
  // A count of zero or less returns empty text without checking the length or moving the position.
  if (n <= 0) {
    c.returnText({});
    return 0;
  }
  if (!lengthOf(c, *s, &size)) return 0;
  // want is the smallest of the count, the bytes left and the cap. For example, size 100, position
  // 90 and n 50 give 10; a position past the end gives 0, so the result is empty.
  const uint64_t want = std::min<uint64_t>({static_cast<uint64_t>(n), size > s->position ? size - s->position : 0,
                                            kMostScriptText});
  std::string bytes(static_cast<size_t>(want), '\0');
  size_t have = 0;
  // Short reads are repeated, and a zero-byte read ends early with the text trimmed to what
  // arrived. The position advances only by bytes actually read.
  while (have < want) {
    size_t got = 0;
    if (s->file.readAt(s->position + have, bytes.data() + have, want - have, &got) != 0) {
      c.raise(kErrDenied);
      return 0;
    }
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  s->position += have;
  c.returnText(bytes);
  return 0;
}

// Writes at the file's position and moves past what was written.
void writeText(NativeCall& c, FileState& s, std::string_view text) {
  if (s.file.writeAt(s.position, text) != 0) {
    c.raise(kErrDenied);
    return;
  }
  // In append mode the position is re-read as the new file size, since appended bytes land at the
  // end. A failed write leaves the position where it was.
  if (s.mode == kAppend) s.file.size(&s.position);
  else s.position += text.size();
}

int32_t put(NativeCall& c) {
  const std::string text(c.textArg(1));
  if (FileState* s = openIn(c, kBinary, kBinary, kErrNotBinary)) writeText(c, *s, text);
  return 0;
}

int32_t read(NativeCall& c) {
  FileState* s = openIn(c, kInput, kInput, kErrNotInput);
  if (!s) return 0;
  std::string line;
  bool got = false;
  // A read error raises kErrDenied. The reader keeps its own position, so `position` is
  // unaffected.
  if (s->lines.readLine(&line, &got) != 0) {
    c.raise(kErrDenied);
    return 0;
  }
  c.returnText(line);  // past the end: the empty string
  return 0;
}

int32_t write(NativeCall& c) {
  const std::string text(c.textArg(1));
  if (FileState* s = openIn(c, kOutput, kAppend, kErrNotOutput)) writeText(c, *s, text);
  return 0;
}

int32_t writeln(NativeCall& c) {
  std::string text(c.textArg(1));
  // CR LF is added before writing, so writeln("abc") writes 5 bytes.
  text += "\r\n";
  if (FileState* s = openIn(c, kOutput, kAppend, kErrNotOutput)) writeText(c, *s, text);
  return 0;
}

// destructor and free: whatever is open is closed; nothing of the object's is left behind.
int32_t destructor(NativeCall& c) { return close(c); }

// Each script signature is bound to its handler; destructor and free share one handler.
const NativeBindings kBindings{
    {"file", ":close()", close},
    {"file", "boolean:eof()", eof},
    {"file", "string:get(int)", get},
    {"file", "string:getfilename()", getfilename},
    {"file", "boolean:isclosed()", isclosed},
    {"file", "boolean:isopen()", isopen},
    {"file", "int:lof()", lof},
    {"file", ":open(string,string)", open},
    {"file", ":put(string)", put},
    {"file", "string:read()", read},
    {"file", ":seek(int)", seek},
    {"file", ":write(string)", write},
    {"file", ":writeln(string)", writeln},
    {"file", ":constructor()", constructor},
    {"file", ":destructor()", destructor},
    {"file", ":free()", destructor},
};

}  // namespace
}  // namespace vespra
