// The loader against files built byte by byte: every result, the class records, program
// initialisation, and the scratch file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/object_store.h"
#include "core/opcodes.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "core/vsx_format.h"
#include "platform/message_box.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;

// The fields a class record carries. By default a class is derived from kClassApp with an instance
// size of 200.
struct ClassSpec {
  std::string name;
  uint32_t instanceSize = 200;
  int32_t parent = kClassApp;
  std::vector<std::string> signatures;
  std::vector<MethodEntry> entries;
};

// A class derived from parentTable's class: the inherited entries (native, handler 0 as a compiler
// writes them), then one script method ":go()" at code offset 0.
ClassSpec derivedClass(std::string name, int32_t parent, const std::vector<std::string>& parentSigs,
                       const std::vector<MethodEntry>& parentEntries) {
  // Starts from copies of the parent's signatures and entries; the instance size is 240.
  ClassSpec c{std::move(name), 240, parent, parentSigs, parentEntries};
  for (MethodEntry& e : c.entries)
    if (e.kind == kHandlerNative) e.handler = 0;
  // Each class gets its own name for the added method, for example ":go%a()" for %a.
  c.signatures.push_back(":go" + c.name + "()");
  c.entries.push_back(MethodEntry{3, 0, 0, 0, kHandlerScript, 0});
  return c;
}

// Field order: tag, a zero word, name, instance size, parent, the signatures joined as one string
// with each ending in NUL, then the entry array.
std::vector<uint8_t> classRecord(const ClassSpec& c) {
  vsx::RecordWriter w;
  w.writeI32(vsx::kTagClass);
  w.writeI32(0);
  w.writeString(c.name);
  w.writeU32(c.instanceSize);
  w.writeI32(c.parent);
  std::string names;
  for (const std::string& s : c.signatures) names += s + '\0';
  w.writeString(names);
  // Entries are copied byte for byte, so the record follows MethodEntry's in-memory layout.
  w.writeString(std::string_view(reinterpret_cast<const char*>(c.entries.data()), c.entries.size() * sizeof(MethodEntry)));
  return w.bytes();
}

// Encodes each value with writeU32; used both for code and for raw record bytes.
std::vector<uint8_t> words(std::initializer_list<uint32_t> list) {
  vsx::RecordWriter w;
  for (uint32_t v : list) w.writeU32(v);
  return w.bytes();
}

// The defaults form a well-formed app image; each Results case changes one part. The name holds a
// tab and a control byte to test how the loader cleans names. The code is six words, 24 bytes.
struct ImageParts {
  std::string magic{vsx::kMagic};
  int32_t kind = vsx::kKindApp;
  std::string name = "Loader\ttest\x01";
  int32_t sourceCount = -1;  // -1: the number of sources
  std::vector<std::string> sources = {"main.vss", "lib.vss"};
  std::vector<uint8_t> records;
  bool endsAfterRecords = false;  // the image stops right after the records
  uint32_t globals = 16;
  int32_t codeCount = -1;  // -1: the size of the code
  std::vector<uint8_t> code = words({kOpLiA, 7, kOpGlob, 4, kOpStA, kOpEnd});
};

// Source names are written only when sourceCount is left at -1, so an overridden count produces a
// file whose names are missing.
std::vector<uint8_t> makeImage(const ImageParts& s) {
  vsx::RecordWriter w;
  w.writeBytes(s.magic);
  w.writeI32(s.kind);
  w.writeString(s.name);
  w.writeI32(s.sourceCount != -1 ? s.sourceCount : static_cast<int32_t>(s.sources.size()));
  if (s.sourceCount == -1) {
    for (const std::string& f : s.sources) w.writeString(f);
  }
  w.writeBytes(std::span<const uint8_t>(s.records));
  // Cutting here leaves no end tag, globals size or code.
  if (s.endsAfterRecords) return w.bytes();
  w.writeI32(vsx::kTagEnd);
  w.writeU32(s.globals);
  w.writeI32(s.codeCount != -1 ? s.codeCount : static_cast<int32_t>(s.code.size()));
  w.writeBytes(std::span<const uint8_t>(s.code));
  return w.bytes();
}

TEST(VsxFormatTest, VersionOfMagic) {
  // A version is built as major × 1000 plus fraction digits × 100 and × 10. For example, "1.02"
  // gives 1000 + 20 = 1020, reading stops at the first non-digit ("1.0x" gives 1000), and no
  // leading digits or a short magic gives 0.
  const std::pair<const char*, uint32_t> cases[] = {
      {"VSXv1.02", 1020}, {"VSXv1.01", 1010}, {"VSXv1.10", 1100}, {"VSXv1.1 ", 1100},
      {"VSXv2   ", 2000}, {"VSXv.5xx", 500},  {"VSXv1.0x", 1000}, {"VSXvABCD", 0},
      {"VSXv    ", 0},    {"VSXv", 0},
  };
  for (const auto& [magic, version] : cases) EXPECT_EQ(vsx::versionOf(magic), version) << magic;
}

// The file layout a compiler writes: header, body length, the zlib stream XORed byte by byte with the
// shared value, and the sum of the unscrambled stream bytes.
TEST(VsxFormatTest, PackedLayout) {
  const std::vector<uint8_t> image = makeImage(ImageParts{});
  const std::vector<uint8_t> file = vsx::pack(image);
  ASSERT_GT(file.size(), 20u);
  // The first 12 image bytes are copied unpacked, and bytes 12..15 hold the length of the rest of
  // the image.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 12, file.begin()));
  int32_t length;
  std::memcpy(&length, file.data() + 12, 4);
  EXPECT_EQ(static_cast<size_t>(length), image.size() - 12);
  uint32_t sum = 0, stored;
  // The checksum covers the bytes between the length field and the final 4 bytes, each XORed back
  // before it is added.
  for (size_t i = 16; i < file.size() - 4; ++i) sum += static_cast<uint8_t>(file[i] ^ 0x5A);
  std::memcpy(&stored, file.data() + file.size() - 4, 4);
  EXPECT_EQ(sum, stored);
  EXPECT_EQ(file[16] ^ 0x5A, 0x78);  // a zlib stream begins with 0x78
  std::vector<uint8_t> back;
  ASSERT_TRUE(vsx::unpack(file, back));
  EXPECT_EQ(back, image);
}

// Each test gets a fresh temporary directory as the player directory. Message boxes are diverted
// into boxes_ so that loader dialogs are recorded instead of shown. TearDown restores the sink and
// checks that the loader left no scratch file behind.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vespra-loader-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created path.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    rt_.playerDirectory = dir_ + "/";
    platform::setMessageBoxSink([this](std::string_view, std::string_view text, int) { boxes_.emplace_back(text); });
  }
  void TearDown() override {
    platform::setMessageBoxSink({});
    EXPECT_FALSE(fs::exists(dir_ + "/furthur")) << "a scratch file survived the load";
    fs::remove_all(dir_);
  }

  // The default name is prog.vsx, which InitialisesTheProgram expects as the stored executable
  // name. The temporary ofstream closes at the end of the statement, so the file is complete
  // before anything loads it.
  std::string write(const std::vector<uint8_t>& bytes, const std::string& name = "prog.vsx") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  int32_t load(const std::vector<uint8_t>& file, std::string_view args = "") { return loadProgram(rt_, write(file), args); }
  // Packs the built image, writes it and loads it in one step.
  int32_t loadImage(const ImageParts& s) { return load(vsx::pack(makeImage(s))); }

  std::string dir_;
  Runtime rt_;
  std::vector<std::string> boxes_;
};

TEST_F(LoaderTest, Results) {
  using ImageEdit = std::function<void(ImageParts&)>;
  using FileEdit = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    ImageEdit image;
    FileEdit file;
    int32_t expected;  // 1 stands for any program handle
  };
  // Copies of %app's tables, so derived-class records can inherit a built-in class's methods.
  const auto appSigs = rt_.classes->get(kClassApp)->methodNames;
  const auto appEntries = rt_.classes->get(kClassApp)->methods;
  const Case cases[] = {
      {"a well-formed file", {}, {}, 1},
      {"version 1.01", [](ImageParts& s) { s.magic = "VSXv1.01"; }, {}, 1},
      {"version 1.10", [](ImageParts& s) { s.magic = "VSXv1.10"; }, {}, kLoadNeedsNewerPlayer},
      {"version 2", [](ImageParts& s) { s.magic = "VSXv2   "; }, {}, kLoadNeedsNewerPlayer},
      {"four letters for the version", [](ImageParts& s) { s.magic = "VSXvABCD"; }, {}, 1},
      {"bad magic", [](ImageParts& s) { s.magic = "VSXw1.02"; }, {}, kLoadCorrupt},
      {"console kind", [](ImageParts& s) { s.kind = vsx::kKindConsole; }, {}, 1},
      {"kind 3", [](ImageParts& s) { s.kind = 3; }, {}, kLoadCorrupt},
      {"kind 0", [](ImageParts& s) { s.kind = 0; }, {}, kLoadCorrupt},
      {"unknown tag", [](ImageParts& s) { s.records = words({2}); }, {}, kLoadCorrupt},
      {"a class record", [&](ImageParts& s) { s.records = classRecord(derivedClass("%a", kClassApp, appSigs, appEntries)); }, {}, 1},
      {"a parent not yet defined",
       [&](ImageParts& s) { s.records = classRecord(derivedClass("%a", 60, appSigs, appEntries)); }, {}, kLoadCorrupt},
      {"a class that is its own parent",
       [&](ImageParts& s) { s.records = classRecord(derivedClass("%a", 59, appSigs, appEntries)); }, {}, kLoadCorrupt},
      {"a class record cut short",
       [&](ImageParts& s) {
         // Cutting 30 bytes off the record and ending the image there makes the data run out in
         // the middle of the record.
         s.records = classRecord(derivedClass("%a", kClassApp, appSigs, appEntries));
         s.records.resize(s.records.size() - 30);
         s.endsAfterRecords = true;
       }, {}, kLoadCorrupt},
      {"no end tag", [](ImageParts& s) { s.endsAfterRecords = true; }, {}, kLoadCorrupt},
      {"negative source count", [](ImageParts& s) { s.sourceCount = -5; }, {}, kLoadCorrupt},
      {"absurd source count", [](ImageParts& s) { s.sourceCount = 0x7fffffff; }, {}, kLoadCorrupt},
      {"no code and no globals", [](ImageParts& s) { s.code.clear(); s.globals = 0; }, {}, 1},
      {"code count past the end", [](ImageParts& s) { s.codeCount = 1000; }, {}, kLoadCorrupt},
      {"negative code count", [](ImageParts& s) { s.codeCount = -8; }, {}, kLoadCorrupt},
      {"a flipped bit in the packed body", {}, [](std::vector<uint8_t>& f) { f[30] ^= 0x10; }, kLoadCorrupt},
      {"a flipped bit in the checksum", {}, [](std::vector<uint8_t>& f) { f.back() ^= 1; }, kLoadCorrupt},
      {"a declared length far too small", {}, [](std::vector<uint8_t>& f) { f[12] = 1; f[13] = f[14] = f[15] = 0; }, kLoadCorrupt},
      {"an absurd declared length", {}, [](std::vector<uint8_t>& f) { f[12] = f[13] = f[14] = 0xff; f[15] = 0x7f; }, kLoadCorrupt},
      {"a negative declared length", {}, [](std::vector<uint8_t>& f) { f[15] = 0x80; }, kLoadCorrupt},
      {"a file shorter than its header", {}, [](std::vector<uint8_t>& f) { f.resize(19); }, kLoadCorrupt},
      {"an empty file", {}, [](std::vector<uint8_t>& f) { f.clear(); }, kLoadCorrupt},
  };
  // Image edits run before packing, file edits after, so a case can damage either the logical
  // image or the packed bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageParts parts;
    if (c.image) c.image(parts);
    std::vector<uint8_t> file = vsx::pack(makeImage(parts));
    if (c.file) c.file(file);
    Runtime rt;  // a fresh run time per case: one program per run time
    // The shared directory lets TearDown and the check below see any scratch file this case leaves
    // behind.
    rt.playerDirectory = rt_.playerDirectory;
    const int32_t result = loadProgram(rt, write(file), "");
    if (c.expected == 1) EXPECT_GT(result, 0);
    else EXPECT_EQ(result, c.expected);
    // Even a failed load must leave no scratch file.
    EXPECT_FALSE(fs::exists(dir_ + "/furthur"));
  }
}

TEST_F(LoaderTest, MissingFileAndDirectoryAreNotFound) {
  // A missing file and an empty path give the same result.
  EXPECT_EQ(loadProgram(rt_, dir_ + "/absent.vsx", ""), kLoadNotFound);
  EXPECT_EQ(loadProgram(rt_, "", ""), kLoadNotFound);
}

TEST_F(LoaderTest, ScratchFileLeftByAnEarlierRunIsRemoved) {
  // The leftover file sits in the player directory, where a successful load is expected to remove
  // it.
  std::ofstream(dir_ + "/furthur") << "left over";
  EXPECT_GT(loadImage(ImageParts{}), 0);  // TearDown checks the scratch file is gone
}

TEST_F(LoaderTest, InitialisesTheProgram) {
  // The quoted run forms one argument.
  const int32_t h = load(vsx::pack(makeImage(ImageParts{})), "one \"two words\" three");
  ASSERT_GT(h, 0);
  const ObjectHandle program = static_cast<ObjectHandle>(h);
  EXPECT_EQ(rt_.objects->classOf(program), kClassApp);
  const TaskState& t = rt_.task;
  EXPECT_TRUE(t.flags & kTaskInitialised);
  EXPECT_EQ(t.ip, t.codeBase);
  EXPECT_NE(t.codeBase, 0u);
  // Six code words of 4 bytes each give 24; the globals take the size written in the image, and
  // the program's own data is the globals area.
  EXPECT_EQ(t.codeSize, 24u);
  EXPECT_EQ(t.selfData, t.globals);
  EXPECT_EQ(t.globalsSize, 16u);
  EXPECT_NE(t.stack, 0u);
  EXPECT_GE(rt_.arena.size(t.stack), 4096u);
  EXPECT_EQ(t.slice, 133u);
  EXPECT_EQ(t.capacity, 1024);
  EXPECT_EQ(t.self, program);
  EXPECT_EQ(t.sourceFiles, (std::vector<std::string>{"main.vss", "lib.vss"}));
  EXPECT_EQ(rt_.strings.get(t.programName), "Loader    test");  // tab to four spaces, control dropped
  EXPECT_EQ(rt_.arena.loadI32(t.codeBase), kOpLiA);

  const VmAddr data = rt_.objects->data(program);
  // Only the file name is stored as the executable, and the directory is the process's current
  // working directory.
  EXPECT_EQ(rt_.strings.get(rt_.arena.loadU32(data + kProcessExecutableOffset)), "prog.vsx");
  // Arguments are stored as one string with each ending in NUL: 3 + 1 + 9 + 1 + 5 + 1 = 20
  // characters.
  EXPECT_EQ(rt_.strings.get(rt_.arena.loadU32(data + kProcessArgumentsOffset)), std::string_view("one\0two words\0three\0", 20));
  EXPECT_EQ(rt_.strings.get(rt_.arena.loadU32(data + kProcessDirectoryOffset)), fs::current_path().string());
}

TEST_F(LoaderTest, ProgramWithoutClassRecordsRuns) {
  const int32_t h = loadImage(ImageParts{});
  ASSERT_GT(h, 0);
  rt_.program = static_cast<ObjectHandle>(h);
  // After the default code runs, the global word at offset 4 holds 7, ip reads 0 and no message
  // box was raised.
  run(rt_, rt_.program, 0, 0, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(rt_.arena.loadI32(rt_.task.globals + 4), 7);
  EXPECT_EQ(rt_.task.ip, 0u);
}

// A class derived from a script class derived from %app takes %app's routines at %app's positions;
// script methods become code addresses; classes are numbered from 59 in file order.
TEST_F(LoaderTest, NativeHandlersComeFromTheNearestBuiltinAncestor) {
  const ClassRecord& app = *rt_.classes->get(kClassApp);
  ImageParts parts;
  const ClassSpec a = derivedClass("%a", kClassApp, app.methodNames, app.methods);
  ClassSpec b = derivedClass("%b", 59, a.signatures, a.entries);
  // Handler 12345 does not survive: with no built-in ancestor offering this method, the loader
  // stores kUnbuiltRoutineIndex instead.
  b.entries.push_back(MethodEntry{3, 0, 0, 0, kHandlerNative, 12345});  // native, but no ancestor has it
  b.signatures.push_back(":orphan()");
  parts.records = classRecord(a);
  const auto second = classRecord(b);
  parts.records.insert(parts.records.end(), second.begin(), second.end());
  ASSERT_GT(loadImage(parts), 0);

  const ClassRecord* cb = rt_.classes->get(60);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->name, "%b");
  EXPECT_EQ(cb->parent, 59);
  ASSERT_EQ(cb->methods.size(), app.methods.size() + 3);
  for (size_t i = 0; i < app.methods.size(); ++i) {
    EXPECT_EQ(cb->methods[i].kind, app.methods[i].kind) << i;
    EXPECT_EQ(cb->methods[i].handler, app.methods[i].handler) << i;
  }
  const size_t own = app.methods.size();
  EXPECT_EQ(cb->methods[own].kind, kHandlerScript);
  // %a's go method was written at code offset 0, so its handler becomes the code base address.
  EXPECT_EQ(cb->methods[own].handler, rt_.task.codeBase);
  EXPECT_EQ(cb->methods[own + 2].handler, kUnbuiltRoutineIndex);
  // Ancestry runs from 60 through 59 and %app up to kClassTask.
  EXPECT_TRUE(rt_.classes->isA(60, kClassTask));
}

}  // namespace
}  // namespace vespra
