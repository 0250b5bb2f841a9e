#include "core/loader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/class_table.h"
#include "core/object_store.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "core/vsx_format.h"

namespace vespra {
namespace {

constexpr ClassId kConsoleClass = 5;
constexpr ClassId kAppClass = 6;
constexpr ClassId kLastBuiltinClass = 58;

// Executables larger than this cannot be honest (the body length is an int32).
constexpr std::uintmax_t kMaxFileBytes = 0x7fffffff;

// Deletes the scratch file in the player's directory when the load ends, however it ends.
class ScratchCleanup {
 public:
  explicit ScratchCleanup(const std::string& directory) {
    if (!directory.empty()) path_ = directory + std::string(kScratchFileName);
  }
  ~ScratchCleanup() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<size_t>(in.gcount()) == out.size();
}

std::vector<std::string> splitSignatures(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    names.emplace_back(list, start, end - start);
    start = end + 1;
  }
  return names;
}

std::vector<MethodEntry> parseMethodTable(const std::string& bytes) {
  std::vector<MethodEntry> table(bytes.size() / vsx::kMethodEntryBytes);
  for (size_t i = 0; i < table.size(); ++i) {
    uint32_t w[6];
    std::memcpy(w, bytes.data() + i * vsx::kMethodEntryBytes, sizeof w);
    table[i] = MethodEntry{w[0], w[1], w[2], w[3], w[4], w[5]};
  }
  return table;
}

// Native entries take their routine from the nearest built-in ancestor, position for position. The
// handler word the file carries for a native entry means nothing to this player, so an entry the
// ancestor cannot fill is bound to the routine that reports an unbuilt method, never left to chance.
void fillNativeHandlers(const ClassTable& classes, ClassId parent, std::vector<MethodEntry>& table) {
  ClassId ancestor = parent;
  while (ancestor > kLastBuiltinClass) ancestor = classes.parent(ancestor);
  const ClassRecord* builtin = ancestor >= 1 ? classes.get(ancestor) : nullptr;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].kind != kHandlerNative) continue;
    if (builtin && i < builtin->methods.size()) table[i].handler = builtin->methods[i].handler;
    else table[i].handler = kUnbuiltRoutineIndex;
  }
}

// Reads one class record after its tag and registers the class. False: the file is corrupt.
bool readClassRecord(Runtime& rt, vsx::RecordReader& r, ObjectHandle program) {
  ClassTable& classes = *rt.classes;
  r.readI32();  // the compiler's class number; classes are numbered in file order instead
  const std::string name = r.readString();
  const uint32_t instanceSize = r.readU32();
  if (!r.ok()) return false;
  classes.setOwner(program);
  const ClassId id = classes.registerClass(name, instanceSize);
  classes.setOwner(rt.currentOwner);
  if (!id) return false;

  // A parent must already exist; refusing forward and self references keeps parent chains acyclic.
  const ClassId parent = r.readI32();
  if (parent < 0 || parent >= id) return false;
  classes.setParent(id, parent);

  const std::string names = r.readString();
  const std::string tableBytes = r.readString();
  if (!r.ok()) return false;
  std::vector<MethodEntry> table = parseMethodTable(tableBytes);
  fillNativeHandlers(classes, parent, table);
  classes.setMethods(id, splitSignatures(names), std::move(table));
  return true;
}

int32_t loadImage(Runtime& rt, std::span<const uint8_t> image, std::string_view path,
                  std::string_view argumentText) {
  vsx::RecordReader r(image);
  const std::string magic = r.readBytes(vsx::kMagicBytes);
  if (!r.ok() || std::string_view(magic).substr(0, 4) != vsx::kMagicLetters) return kLoadCorrupt;
  if (vsx::versionOf(magic) > vsx::versionOf(vsx::kMagic)) return kLoadNeedsNewerPlayer;

  const int32_t kind = r.readI32();
  ProgramStart start;
  start.name = r.readString();
  if (!r.ok()) return kLoadCorrupt;
  const ClassId programClass = kind == vsx::kKindConsole ? kConsoleClass : kind == vsx::kKindApp ? kAppClass : 0;
  if (!programClass) return kLoadCorrupt;
  const ObjectHandle program = rt.objects->create(programClass);
  if (!program) return kLoadCorrupt;

  auto fail = [&] {
    rt.arena.free(start.globals);
    rt.arena.free(start.code);
    rt.objects->release(program);
    return kLoadCorrupt;
  };

  const int32_t fileCount = r.readI32();
  // Every name takes at least its 4-byte count: a larger count cannot be honest.
  if (fileCount < 0 || static_cast<size_t>(fileCount) > r.remaining() / 4) return fail();
  start.sourceFiles.reserve(static_cast<size_t>(fileCount));
  for (int32_t i = 0; i < fileCount; ++i) start.sourceFiles.push_back(r.readString());
  if (!r.ok()) return fail();

  for (int32_t tag = r.readI32(); tag != vsx::kTagEnd; tag = r.readI32()) {
    if (tag != vsx::kTagClass || !readClassRecord(rt, r, program)) return fail();
  }
  start.globalsSize = r.readU32();
  const std::string code = r.readString();
  if (!r.ok()) return fail();

  start.globals = rt.arena.allocate(start.globalsSize);
  // Zero bytes past the code: even empty code has a block of its own.
  start.codeSize = static_cast<uint32_t>(code.size());
  start.code = rt.arena.allocate(start.codeSize + kCodeTail);
  if (!start.globals || !start.code) return fail();
  rt.arena.write(start.code, code.data(), start.codeSize);

  for (ClassId id = kLastBuiltinClass + 1; static_cast<uint32_t>(id) <= rt.classes->count(); ++id) {
    const ClassRecord* c = rt.classes->get(id);
    if (c && c->inUse && c->owner == program) rt.classes->finish(id, start.code);
  }

  const size_t slash = path.find_last_of("/\\:");
  start.executableName = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  start.argumentText = std::string(argumentText);
  if (!initialiseProgram(rt, program, start)) return fail();
  if (const ProgramSetup setup = ProgramSetups::find(programClass); setup && !setup(rt, program)) return fail();
  return static_cast<int32_t>(program);
}

}  // namespace

int32_t loadProgram(Runtime& rt, std::string_view path, std::string_view argumentText) {
  const std::filesystem::path file{std::string(path)};
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(file, ec)) return kLoadNotFound;
  ScratchCleanup cleanup(rt.playerDirectory);

  std::vector<uint8_t> image;
  {
    std::vector<uint8_t> packed;
    if (!readWholeFile(file, packed) || !vsx::unpack(packed, image)) return kLoadCorrupt;
  }
  return loadImage(rt, image, path, argumentText);
}

}  // namespace vespra
