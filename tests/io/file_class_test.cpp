// The file class on real files: modes and their errors, binary positions, text lines, output and
// append, random records, and the shared numbering of open files.
#include "core/builtin_classes.h"
#include "core/pending_error.h"
#include "file_fixture.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;

// Test fixture with helpers that call the file class's native methods on one object and read back
// the result and the error code that call left.
class FileClass : public test::FileFixture {
 protected:
  // The constructor runs before any open, so the object starts as a closed file and isopen answers
  // 0 until an open succeeds.
  ObjectHandle newFile() {
    const ObjectHandle f = rt.objects->create(kClassFile);
    call("file", ":constructor()", f);
    return f;
  }
  // Each text argument becomes a runtime string handle, and the method gets zero, one or two of
  // them (any more are not passed). The handles are freed after the call.
  int32_t on(ObjectHandle f, std::string_view sig, std::initializer_list<std::string_view> args = {}) {
    std::vector<int32_t> handles;
    for (std::string_view a : args) handles.push_back(NativeCallFixture::text(a));
    int32_t r = 0;
    switch (handles.size()) {
      case 0: r = call("file", sig, f); break;
      case 1: r = call("file", sig, f, {handles[0]}); break;
      default: r = call("file", sig, f, {handles[0], handles[1]}); break;
    }
    // The code is saved before the frees and restored after them, so code() still reports what the
    // file method itself set.
    const int32_t err = rt.error.code;
    for (int32_t h : handles) rt.strings.free(static_cast<StringHandle>(h));
    rt.error.code = err;
    return r;
  }
  // For methods that take one int, such as seek and get, the value is passed as is and no string
  // handle is involved.
  int32_t onInt(ObjectHandle f, std::string_view sig, int32_t v) { return call("file", sig, f, {v}); }
  std::string textOn(ObjectHandle f, std::string_view sig, std::initializer_list<std::string_view> args = {}) {
    return takeText(on(f, sig, args));
  }
  std::string getBytes(ObjectHandle f, int32_t n) { return takeText(onInt(f, "string:get(int)", n)); }
  void open(ObjectHandle f, std::string_view path, std::string_view mode) {
    on(f, ":open(string,string)", {path, mode});
  }
  // Reads the int at offset 8 of the object's data. The last test shows it is positive while a
  // file is open, 0 after close, and handed out again by a later open.
  int32_t fileNumber(ObjectHandle f) { return rt.arena.loadI32(rt.objects->data(f) + 8); }
};

// Only one-letter modes open a file: B, I, O, A and R, in either case. Longer, empty or unknown
// texts give 500, a missing input file gives 501, and a directory or an unmapped path gives 101.
TEST_F(FileClass, ModesAreOneLetterInEitherCase) {
  put("in.txt", "x");
  fs::create_directory("d");
  struct Case {
    const char* path;
    const char* mode;
    int32_t err;
  } cases[] = {
      {"in.txt", "B", 0},     {"in.txt", "i", 0},    {"new.txt", "O", 0},   {"new2.txt", "a", 0},
      {"new3.txt", "R", 0},   {"in.txt", "binary", 500}, {"in.txt", "", 500}, {"in.txt", "x", 500},
      {"missing.txt", "i", 501}, {"d", "i", 101},    {"d", "b", 101},       {"nodir\\x.txt", "o", 101},
      {"D:\\x.txt", "o", 101},
  };
  for (const Case& c : cases) {
    const ObjectHandle f = newFile();
    open(f, c.path, c.mode);
    EXPECT_EQ(code(), c.err) << c.path << " " << c.mode;
    // isopen and isclosed must always disagree, whether the open succeeded or failed.
    EXPECT_EQ(on(f, "boolean:isopen()"), c.err == 0 ? 1 : 0);
    EXPECT_EQ(on(f, "boolean:isclosed()"), c.err == 0 ? 0 : 1);
    // Only after a successful open can the second-open rule be checked: it gives 502 and leaves
    // the first file attached.
    if (c.err == 0) {
      open(f, "in.txt", "b");
      EXPECT_EQ(code(), 502) << "a second open";
      EXPECT_EQ(textOn(f, "string:getfilename()"), c.path) << "the first file stays open";
    }
    on(f, ":close()");
  }
  // A failed input open must not create the file it was asked for.
  EXPECT_FALSE(fs::exists("missing.txt"));
}

TEST_F(FileClass, BinaryFilesAreReadAndWrittenAtAnyPosition) {
  const ObjectHandle f = newFile();
  open(f, "data.bin", "b");
  on(f, ":put(string)", {std::string_view("hello\0world", 11)});
  // After put the position sits just past the written bytes, so eof is true at once.
  EXPECT_EQ(on(f, "boolean:eof()"), 1);
  EXPECT_EQ(on(f, "int:lof()"), 11);
  onInt(f, ":seek(int)", 1);
  EXPECT_EQ(on(f, "boolean:eof()"), 0);
  // Positions start at 1: seek(1) is byte 0, so get(4) reads "hell". The next get(3) goes on from
  // byte 4 and gives "o\0w".
  EXPECT_EQ(getBytes(f, 4), "hell");
  EXPECT_EQ(getBytes(f, 3), std::string("o\0w", 3));
  // seek(7) is byte 6, the 'w', which the put overwrites with 'W'.
  onInt(f, ":seek(int)", 7);
  on(f, ":put(string)", {"W"});
  onInt(f, ":seek(int)", 5);
  // seek(5) is byte 4. Asking for 100 bytes returns only the 7 that remain.
  EXPECT_EQ(getBytes(f, 100), std::string("o\0World", 7)) << "fewer at the end";
  EXPECT_EQ(getBytes(f, 5), "");
  // A huge count at the end of the file gives empty text, not an error.
  EXPECT_EQ(getBytes(f, 0x7fffffff), "");
  // seek(14) is byte 13 in an 11-byte file. The put makes the file 14 bytes long, and bytes 11 and
  // 12 read back as zeros in the final slurp.
  onInt(f, ":seek(int)", 14);
  on(f, ":put(string)", {"!"});
  EXPECT_EQ(on(f, "int:lof()"), 14) << "writing past the end extends the file";
  // seek(0) lies before the first position and gives 101.
  onInt(f, ":seek(int)", 0);
  EXPECT_EQ(code(), 101);
  for (auto [sig, err] : {std::pair{"string:read()", 505}, {":write(string)", 506}, {":writeln(string)", 506}}) {
    on(f, sig, {"x"});
    EXPECT_EQ(code(), err) << sig;
  }
  on(f, ":close()");
  EXPECT_EQ(slurp("data.bin"), std::string("hello\0World\0\0!", 14));
}

// read ends a line at CRLF, LF or a lone CR, and CRLF counts as one end, so "four\r\n\r\n" gives
// "four" and then "". The final 70004-byte line has no line end and is still returned whole.
TEST_F(FileClass, InputFilesGiveTextLines) {
  put("lines.txt", "one\r\ntwo\nthree\rfour\r\n\r\nlast" + std::string(70000, '.'));
  const ObjectHandle f = newFile();
  open(f, "lines.txt", "I");
  std::vector<std::string> lines;
  while (!on(f, "boolean:eof()") && lines.size() < 10) lines.push_back(textOn(f, "string:read()"));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last" + std::string(70000, '.')}));
  EXPECT_EQ(textOn(f, "string:read()"), "") << "past the end";
  EXPECT_EQ(code(), 0);
  // seek(6) is byte 5, just after "one\r\n", so the next read gives "two".
  onInt(f, ":seek(int)", 6);
  EXPECT_EQ(textOn(f, "string:read()"), "two") << "reading goes on from a seek";
  for (auto [sig, err] : {std::pair{"string:get(int)", 504}, {":put(string)", 504}, {":write(string)", 506},
                          {":writeln(string)", 506}}) {
    if (std::string_view(sig) == "string:get(int)")
      onInt(f, sig, 1);
    else
      on(f, sig, {"x"});
    EXPECT_EQ(code(), err) << sig;
  }
  // 70027 is the 27 bytes before the dots ("one\r\n" 5, "two\n" 4, "three\r" 6, "four\r\n" 6,
  // "\r\n" 2, "last" 4) plus 70000 dots.
  EXPECT_EQ(slurp("lines.txt").size(), 70027u) << "nothing was written";
}

// Opening with "o" empties the old file, and writeln adds CRLF after its text.
TEST_F(FileClass, OutputEmptiesAndAppendAdds) {
  put("out.txt", "old content that is long");
  const ObjectHandle f = newFile();
  open(f, "out.txt", "o");
  on(f, ":write(string)", {"a"});
  on(f, ":writeln(string)", {"b"});
  on(f, ":writeln(string)", {""});
  on(f, ":close()");
  EXPECT_EQ(slurp("out.txt"), "ab\r\n\r\n");
  open(f, "out.txt", "a");
  on(f, ":writeln(string)", {"more"});
  // In append mode a seek does not move where writes go. lof is 15: "ab\r\n\r\n" (6) plus
  // "more\r\n" (6) plus "end" (3).
  onInt(f, ":seek(int)", 1);
  on(f, ":write(string)", {"end"});
  EXPECT_EQ(on(f, "boolean:eof()"), 1);
  EXPECT_EQ(on(f, "int:lof()"), 15);
  for (auto [sig, err] : {std::pair{"string:read()", 505}, {":put(string)", 504}}) {
    on(f, sig, {"x"});
    EXPECT_EQ(code(), err) << sig;
  }
  on(f, ":close()");
  EXPECT_EQ(slurp("out.txt"), "ab\r\n\r\nmore\r\nend") << "append writes go to the end";
}

TEST_F(FileClass, RandomFilesOnlySeekAndMeasure) {
  put("records.dat", std::string(300, 'r'));
  const ObjectHandle f = newFile();
  open(f, "records.dat", "r");
  EXPECT_EQ(on(f, "int:lof()"), 300);
  // Seek counts records of 128 bytes here: record 3 starts at byte 256, below the 300-byte length,
  // and record 4 at 384, past it, so only the second seek is at eof.
  onInt(f, ":seek(int)", 3);  // record 3 starts at byte 256
  EXPECT_EQ(on(f, "boolean:eof()"), 0);
  onInt(f, ":seek(int)", 4);  // byte 384
  EXPECT_EQ(on(f, "boolean:eof()"), 1);
  EXPECT_EQ(textOn(f, "string:getfilename()"), "records.dat");
  for (auto [sig, err] : {std::pair{"string:read()", 505}, {":put(string)", 504}, {":write(string)", 506},
                          {":writeln(string)", 506}}) {
    on(f, sig, {"x"});
    EXPECT_EQ(code(), err) << sig;
  }
  onInt(f, "string:get(int)", 1);
  EXPECT_EQ(code(), 504);
  EXPECT_EQ(slurp("records.dat"), std::string(300, 'r'));
}

// On a closed file every method except close, isopen and isclosed gives 503. A close with nothing
// open is no error.
TEST_F(FileClass, AClosedFileRefusesEverythingButClose) {
  const ObjectHandle f = newFile();
  EXPECT_EQ(on(f, "boolean:isclosed()"), 1);
  on(f, ":close()");
  EXPECT_EQ(code(), 0);
  for (const char* sig : {"string:getfilename()", "int:lof()", "boolean:eof()", "string:read()",
                          ":put(string)", ":write(string)", ":writeln(string)"}) {
    on(f, sig, {"x"});
    EXPECT_EQ(code(), 503) << sig;
  }
  onInt(f, ":seek(int)", 1);
  EXPECT_EQ(code(), 503);
  onInt(f, "string:get(int)", 1);
  EXPECT_EQ(code(), 503);
  // A file object that never ran its constructor is a closed file too.
  const ObjectHandle bare = rt.objects->create(kClassFile);
  // isopen on an object that never ran its constructor answers 0 without raising an error.
  EXPECT_EQ(on(bare, "boolean:isopen()"), 0);
  EXPECT_EQ(code(), 0);
}

TEST_F(FileClass, OpenFilesHoldDistinctNumbersUntilClosed) {
  const ObjectHandle a = newFile(), b = newFile(), c = newFile();
  open(a, "a.txt", "o");
  open(b, "b.txt", "o");
  const int32_t na = fileNumber(a), nb = fileNumber(b);
  EXPECT_GT(na, 0);
  EXPECT_GT(nb, 0);
  EXPECT_NE(na, nb);
  on(a, ":close()");
  EXPECT_EQ(fileNumber(a), 0);
  // The number freed by closing a goes to the next open, which is c's.
  open(c, "c.txt", "o");
  EXPECT_EQ(fileNumber(c), na) << "a closed file's number is free again";
  // Destroying an object closes its file: the number comes back and the content is complete.
  on(b, ":writeln(string)", {"kept"});
  // destroyNow closes b: the line it wrote is flushed to disk, and its number nb goes to a's new
  // open, since na is still held by c.
  rt.objects->destroyNow(b);
  open(a, "a.txt", "o");
  EXPECT_EQ(fileNumber(a), nb);
  EXPECT_EQ(slurp("b.txt"), "kept\r\n");
}

}  // namespace
}  // namespace vespra
