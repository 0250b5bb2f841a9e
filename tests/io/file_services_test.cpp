// The file-system methods of %process on a real directory tree: path texts, drives, directories,
// listings, file facts and types, whole-file reads and writes, copying, moving, deleting, and opening
// with the desktop's program.
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

#include <csignal>
#include <cstdlib>

#include "core/pending_error.h"
#include "core/program_init.h"
#include "core/vsx_format.h"
#include "file_fixture.h"
#include "platform/paths.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;
using test::FileFixture;

// Each test calls %process methods through text() or call() inside the fixture's own current
// directory.
class FileServices : public FileFixture {};

// Drive C maps to the root, and "C:" alone maps to the current directory. Other letters are
// unmapped and give "", and so does a text with a NUL in it. A digit or a longer prefix before the
// colon is kept as a plain name, and backslashes become slashes.
TEST(DriveMap, ScriptPathsBecomeOsPaths) {
  struct Case {
    std::string_view script, native;
  } cases[] = {
      {"C:\\tmp\\a.txt", "/tmp/a.txt"}, {"c:/tmp", "/tmp"},      {"C:\\", "/"},
      {"C:", "."},                      {"C:name", "name"},       {"sub\\a b.txt", "sub/a b.txt"},
      {"D:\\x", ""},                    {"1:\\x", "1:/x"},        {"ab:c", "ab:c"},
      {std::string_view("a\0b", 3), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::nativePath(c.script), c.native) << c.script;
}

// The text splits at the last backslash, slash or drive colon. The extension comes back in lower
// case ("JPG" gives "jpg"), and a text with no dot gives itself as the extension ("readme"). An
// existing directory counts wholly as path, so its name is empty.
TEST_F(FileServices, PathTextsSplitAtTheLastSeparator) {
  fs::create_directory("sub");
  struct Case {
    std::string_view p, name, path, ext, stripped;
  } cases[] = {
      {"c:\\dir\\a.txt", "a.txt", "c:\\dir\\", "txt", "c:\\dir\\a"},
      {"a.txt", "a.txt", "", "txt", "a"},
      {"Photo.JPG", "Photo.JPG", "", "jpg", "Photo"},
      {"readme", "readme", "", "readme", "readme"},
      {"a.b.c", "a.b.c", "", "c", "a.b"},
      {"sub", "", "sub", "sub", "sub"},  // an existing directory is all path
      {"c:x.vss", "x.vss", "c:", "vss", "c:x"},
      {"/usr/lib/", "", "/usr/lib/", "/usr/lib/", "/usr/lib/"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text("string:getfilename(string)", {c.p}), c.name) << c.p;
    EXPECT_EQ(text("string:getfilepath(string)", {c.p}), c.path) << c.p;
    EXPECT_EQ(text("string:getfileextension(string)", {c.p}), c.ext) << c.p;
    EXPECT_EQ(text("string:stripfileextension(string)", {c.p}), c.stripped) << c.p;
    // None of these calls sets an error, not even for empty text.
    EXPECT_EQ(code(), 0);
  }
}

TEST_F(FileServices, DrivesFollowTheDriveMap) {
  // The drive list holds only "C:", ended by a NUL.
  EXPECT_EQ(text("string:getdrivelist()"), std::string("C:\0", 3));
  // Uppercase letters other than C give 101. Anything outside 'A'..'Z', including lowercase 'c',
  // gives 102.
  for (auto [letter, want, err] : {std::tuple{'C', "Fixed drive", 0}, {'D', "", 101}, {'Z', "", 101},
                                   {'A' - 1, "", 102}, {'Z' + 1, "", 102}, {'c', "", 102}}) {
    EXPECT_EQ(takeText(call("%process", "string:getdrivetype(int)", process, {letter})), want) << letter;
    EXPECT_EQ(code(), err) << letter;
  }
  const std::string here = fs::current_path().string();
  // chdrive accepts C in the forms shown and leaves the directory unchanged. Any other or empty
  // text gives 101.
  for (auto [drive, err] : {std::pair{"C:", 0}, {"c", 0}, {"C:\\", 0}, {"D:", 101}, {"", 101}, {"CD", 101}}) {
    text(":chdrive(string)", {drive});
    EXPECT_EQ(code(), err) << drive;
    EXPECT_EQ(fs::current_path().string(), here) << "the current directory stays on drive C";
  }
}

TEST_F(FileServices, DirectoriesAreMadeEnteredAndRemoved) {
  text(":mkdir(string)", {"new dir"});
  EXPECT_EQ(code(), 0);
  EXPECT_TRUE(fs::is_directory("new dir"));
  text(":mkdir(string)", {"new dir"});
  EXPECT_EQ(code(), 101) << "it exists already";
  // mkdir makes no missing parents, so a child of a missing directory gives 101.
  text(":mkdir(string)", {"missing\\child"});
  EXPECT_EQ(code(), 101);

  text(":chdir(string)", {"new dir"});
  EXPECT_EQ(code(), 0);
  // curdir answers the native path, with a slash before the new directory's name.
  EXPECT_EQ(text("string:curdir()"), dir + "/new dir");
  // The path is resolved from the new current directory, where "nowhere" does not exist.
  text(":chdir(string)", {"..\\nowhere"});
  EXPECT_EQ(code(), 101);
  text(":chdir(string)", {"C:" + dir});  // an absolute path through the drive
  EXPECT_EQ(text("string:curdir()"), dir);

  put("new dir/f", "x");
  // rmdir refuses a directory that still holds a file, and refuses again once the directory is
  // gone.
  text(":rmdir(string)", {"new dir"});
  EXPECT_EQ(code(), 101) << "not empty";
  fs::remove("new dir/f");
  text(":rmdir(string)", {"new dir"});
  EXPECT_EQ(code(), 0);
  EXPECT_FALSE(present("new dir"));
  text(":rmdir(string)", {"new dir"});
  EXPECT_EQ(code(), 101);
}

TEST_F(FileServices, HomeDirectoryIsTheOneRecordedAtStart) {
  // gethomedir reads a string handle stored at kProcessDirectoryOffset in the %process data, so
  // the test writes one there directly.
  rt.arena.storeU32(rt.objects->data(process) + kProcessDirectoryOffset, rt.strings.createFrom("/start/here"));
  EXPECT_EQ(text("string:gethomedir()"), "/start/here");
  // A receiver without a %process part has no record to read.
  EXPECT_EQ(takeText(call("%process", "string:gethomedir()", rt.objects->create(1))), "");
  EXPECT_EQ(code(), kErrNullObject);
}

// A plain name must match case exactly ("report.txt" is false), but the * and ? patterns match
// "Report.TXT" in either case. A path through a file, an empty text and an unmapped drive are all
// false.
TEST_F(FileServices, ExistenceFindsFilesDirectoriesAndPatterns) {
  fs::create_directory("d");
  put("d/Report.TXT", "x");
  struct Case {
    std::string p;
    bool exists;
  } cases[] = {
      {"d", true},          {"d\\", true},      {"d\\Report.TXT", true}, {"d\\report.txt", false},
      {"d\\*.txt", true},   {"d\\R?port.*", true}, {"d\\*.doc", false},  {"", false},
      {"missing", false},   {"C:" + dir, true},  {"D:\\d", false},      {"d\\Report.TXT\\x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("%process", "boolean:exist(string)", process, {NativeCallFixture::text(c.p)}), c.exists) << c.p;
  }
}

// Splits a name list (each entry followed by a NUL).
std::vector<std::string> entries(const std::string& list) {
  std::vector<std::string> out;
  // start marks where the current entry begins. Each NUL closes an entry and moves start past that
  // NUL.
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == '\0') {
      out.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  // For "a\0b" the list gives {"a"}, and start is 2 against a size of 3, so the check fails.
  EXPECT_EQ(start, list.size()) << "every entry ends in a NUL";
  return out;
}
using Names = std::vector<std::string>;

// Listings answer regular files and links to files, including names that begin with a dot.
// Directories and the dangling link are left out, and names are sorted by byte value, so "-" comes
// before "." and uppercase before lowercase.
TEST_F(FileServices, ListingsNameFilesOrDirectoriesInNameOrder) {
  fs::create_directory("data");
  for (const char* f : {"b.txt", "A.TXT", "with space.txt", "\xE9t\xE9.txt", "-dash.txt", ".hidden", "n.doc"})
    put(std::string("data/") + f, f);
  fs::create_directory("data/sub");
  fs::create_directory("data/sub.txt");
  fs::create_symlink("b.txt", "data/link.txt");
  fs::create_symlink("nowhere", "data/dangling.txt");

  const Names allFiles{"-dash.txt", ".hidden", "A.TXT", "b.txt", "link.txt", "n.doc", "with space.txt",
                       "\xE9t\xE9.txt"};
  EXPECT_EQ(entries(text("string:getfilelist(string)", {"data\\"})), allFiles);
  EXPECT_EQ(entries(text("string:getfilelist(string)", {"C:" + dir + "\\data\\*.*"})), allFiles);
  EXPECT_EQ(entries(text("string:getfilelist(string)", {"data"})), allFiles) << "a bare directory name";
  // The pattern matches in either case, so "A.TXT" is listed. "sub.txt" is a directory and is left
  // out.
  EXPECT_EQ(entries(text("string:getfilelist(string)", {"data\\*.txt"})),
            (Names{"-dash.txt", "A.TXT", "b.txt", "link.txt", "with space.txt", "\xE9t\xE9.txt"}));
  EXPECT_EQ(entries(text("string:getfilelist(string)", {"data\\?.TXT"})), (Names{"A.TXT", "b.txt"}));
  EXPECT_EQ(entries(text("string:getdirlist(string)", {"data\\"})), (Names{"sub", "sub.txt"}));
  EXPECT_EQ(entries(text("string:getdirlist(string)", {"data\\*.txt"})), (Names{"sub.txt"}));
  // Verbose lists prefix the directory as given: "data/" keeps its slash, and "data" gets a
  // backslash added.
  EXPECT_EQ(entries(text("string:getverbosedirlist(string)", {"data/"})), (Names{"data/sub", "data/sub.txt"}));
  EXPECT_EQ(entries(text("string:getverbosefilelist(string)", {"data"})),
            (Names{"data\\-dash.txt", "data\\.hidden", "data\\A.TXT", "data\\b.txt", "data\\link.txt",
                   "data\\n.doc", "data\\with space.txt", "data\\\xE9t\xE9.txt"}));
  // A missing directory gives empty text. The code check covers the last call, on the empty
  // directory.
  EXPECT_EQ(text("string:getfilelist(string)", {"missing\\*.*"}), "");
  EXPECT_EQ(text("string:getdirlist(string)", {"data\\sub\\"}), "") << "an empty directory";
  EXPECT_EQ(code(), 0);
}

TEST_F(FileServices, SizeDateAndTimeOfTheLastWrite) {
  put("f.bin", std::string(1234, 'x'));
  tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;  // March
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 3;
  // tm_isdst -1 lets mktime choose daylight saving, so the time read back shows the same
  // wall-clock hour.
  local.tm_isdst = -1;
  const timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimes("f.bin", times), 0);

  EXPECT_EQ(call("%process", "int:getfilesize(string)", process, {NativeCallFixture::text("f.bin")}), 1234);
  // The date is answered month first, then day and year, each part zero-padded.
  EXPECT_EQ(text("string:getfiledate(string)", {"f.bin"}), "03-07-2024");
  EXPECT_EQ(text("string:getfiletime(string)", {"f.bin"}), "09:05:03");
  for (std::string_view sig : {"int:getfilesize(string)", "string:getfiledate(string)", "string:getfiletime(string)"}) {
    text(sig, {"missing.bin"});
    EXPECT_EQ(code(), 501) << sig;
  }
}

std::vector<uint8_t> executable(int32_t kind) {
  std::vector<uint8_t> image(vsx::kMagic.begin(), vsx::kMagic.end());
  // The kind follows the magic as 4 bytes, low byte first, so kind 2 gives 02 00 00 00. Eight zero
  // bytes come next, and then the whole image is packed.
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(kind >> (8 * i)));
  for (int i = 0; i < 8; ++i) image.push_back(0);
  return vsx::pack(image);
}

// The extension picks the type, in either case. A .vsx subtype comes from the packed kind: 1 is
// Console, 2 is Application, and 3 gives nothing. Headers cut short or different still report the
// executable type with an empty subtype.
TEST_F(FileServices, TypesAndSubtypesComeFromTheExtensionAndExecutableHeaders) {
  fs::create_directory("folder.txt");
  for (auto [name, kind] : {std::pair{"con.vsx", 1}, {"APP.VSX", 2}, {"odd.vsx", 3}}) {
    const std::vector<uint8_t> bytes = executable(kind);
    put(name, std::string(bytes.begin(), bytes.end()));
  }
  put("short.vsx", "VSXv1.02\x01");
  put("other.vsx", "VSXv9.99\x01\0\0\0");
  for (const char* f : {"x.doc", "Photo.JPG", "page.htm", "song.mp3", "a.vss", "b.vsc", "noext", "i.targa"})
    put(f, "x");
  struct Case {
    std::string_view p, type, subtype;
  } cases[] = {
      {"con.vsx", "Vespra executable", "Console"},   {"APP.VSX", "Vespra executable", "Application"},
      {"odd.vsx", "Vespra executable", ""},          {"short.vsx", "Vespra executable", ""},
      {"other.vsx", "Vespra executable", ""},        {"x.doc", "Unknown file", ""},
      {"Photo.JPG", "Image", "JPEG - JFIF Compliant"}, {"page.htm", "HTML", ""},
      {"song.mp3", "Audio", "MPEG Audio Stream, Layer III"}, {"a.vss", "Vespra script", ""},
      {"b.vsc", "Vespra class", ""},                 {"noext", "Unknown file", ""},
      {"i.targa", "Image", "Truevision Targa"},     {"folder.txt", "Folder", ""},
      {"..", "Folder", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text("string:getfiletype(string)", {c.p}), c.type) << c.p;
    EXPECT_EQ(text("string:getfilesubtype(string)", {c.p}), c.subtype) << c.p;
    EXPECT_EQ(code(), 0) << c.p;
  }
  for (std::string_view sig : {"string:getfiletype(string)", "string:getfilesubtype(string)"}) {
    text(sig, {"missing.vsx"});
    EXPECT_EQ(code(), 501) << sig;
  }
}

// CRLF is one line end, while a lone CR and a lone LF count as one each, so "a\n\rb" has 3 lines.
// A final line end adds no line, and an empty file has 0 lines.
TEST_F(FileServices, LineCountsFollowTheLineEndsReadAccepts) {
  struct Case {
    std::string content;
    int32_t lines;
  } cases[] = {
      {"", 0},     {"a", 1},          {"a\n", 1},   {"a\r\nb", 2}, {"a\rb\r", 2},
      {"\n\n", 2}, {"\r\n\r\n", 2},   {"a\n\rb", 3}, {std::string(100000, 'x') + "\r\n" + "y", 2},
  };
  for (const Case& c : cases) {
    put("t.txt", c.content);
    EXPECT_EQ(call("%process", "int:getlinecount(string)", process, {NativeCallFixture::text("t.txt")}), c.lines)
        << c.content.substr(0, 10);
    EXPECT_EQ(code(), 0);
  }
  text("int:getlinecount(string)", {"missing.txt"});
  EXPECT_EQ(code(), 501);
  fs::create_directory("d");
  text("int:getlinecount(string)", {"d"});
  EXPECT_EQ(code(), 101) << "a directory is no text file";
}

TEST_F(FileServices, WholeFilesAreReadAndReplaced) {
  // The NUL, the CRLF and the 0xFF byte must all come back unchanged.
  const std::string bytes("one\0two\r\n\xFF", 10);
  text(":writeentirefile(string,string)", {"w.bin", bytes});
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(slurp("w.bin"), bytes);
  EXPECT_EQ(text("string:readentirefile(string)", {"w.bin"}), bytes);

  // A shorter text leaves nothing of the longer one behind; the file keeps its permissions.
  chmod("w.bin", 0640);
  // The new text replaces the file fully, and the file's 0640 mode is kept.
  text(":writeentirefile(string,string)", {"w.bin", "xy"});
  EXPECT_EQ(slurp("w.bin"), "xy");
  struct stat st{};
  stat("w.bin", &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  text(":writeentirefile(string,string)", {"w.bin", ""});
  EXPECT_EQ(slurp("w.bin"), "");
  EXPECT_EQ(text("string:readentirefile(string)", {"w.bin"}), "");

  // A link is followed: the file it names gets the text and the link stays a link.
  put("target.txt", "old");
  fs::create_symlink("target.txt", "link.txt");
  text(":writeentirefile(string,string)", {"link.txt", "new"});
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_EQ(slurp("target.txt"), "new");
  // Only the three names remain, so the write left no extra file in the directory.
  EXPECT_EQ(namesIn(dir), (Names{"link.txt", "target.txt", "w.bin"})) << "no scratch file is left";

  fs::create_directory("d");
  // A missing file, a directory, or a path through a missing directory gives 101 for both reads
  // and writes.
  for (auto [sig, path] : {std::pair{"string:readentirefile(string)", "missing"}, {"string:readentirefile(string)", "d"},
                           {":writeentirefile(string,string)", "d"},
                           {":writeentirefile(string,string)", "missing\\x.txt"}}) {
    text(sig, {path, "x"});
    EXPECT_EQ(code(), 101) << sig << " " << path;
  }
}

TEST_F(FileServices, AFailedWholeFileWriteLeavesTheOldFileWhole) {
  put("keep.txt", "the old content");
  // The file-size limit makes the write fail part way, as a full disk would.
  const int result = test::inChild([this] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    text(":writeentirefile(string,string)", {"keep.txt", std::string(100000, 'n')});
    return code();
  });
  EXPECT_EQ(result, 101);
  EXPECT_EQ(slurp("keep.txt"), "the old content");
  EXPECT_EQ(namesIn(dir), (Names{"keep.txt"})) << "the partial scratch file is gone";

  // This maps to /dev/full, where every write fails for lack of space.
  text(":writeentirefile(string,string)", {"C:\\dev\\full", "x"});
  EXPECT_EQ(code(), 101) << "a device that is full";
  // The write to /dev/null goes to the device in place and succeeds.
  text(":writeentirefile(string,string)", {"/dev/null", "x"});
  EXPECT_EQ(code(), 0) << "devices are written in place";
}

TEST_F(FileServices, NoPermissionIsDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  put("secret.txt", "s");
  chmod("secret.txt", 0600);
  fs::create_directory("locked");
  // The directory is opened to 0755 so the other user can reach the files, while secret.txt at
  // 0600 stays closed to them.
  chmod(dir.c_str(), 0755);
  // The child drops to another user and group. Exit codes 90 to 94 tell which step did not give
  // the expected result, and 0 means every call was refused with 101.
  const int result = test::inChild([this] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 90;
    text("string:readentirefile(string)", {"secret.txt"});
    if (code() != 101) return 91;
    text(":writeentirefile(string,string)", {"locked\\new.txt", "x"});
    if (code() != 101) return 92;
    text(":copyfile(string,string)", {"secret.txt", "copy.txt"});
    if (code() != 101) return 93;
    text(":removefile(string)", {"secret.txt"});
    if (code() != 101) return 94;
    return 0;
  });
  EXPECT_EQ(result, 0);
  // The file the other user could not reach must still hold its text.
  EXPECT_EQ(slurp("secret.txt"), "s");
}

// Each mkdir adds one level of 120 characters, because mkdir makes no parents. Six levels add 726
// characters, so the full path passes 700.
TEST_F(FileServices, PathsLongerThanOldLimitsAreUsedWhole) {
  std::string path = "C:" + dir;
  for (int i = 0; i < 6; ++i) {
    path += "\\" + std::string(120, static_cast<char>('a' + i));
    text(":mkdir(string)", {path});
    ASSERT_EQ(code(), 0);
  }
  path += "\\file.txt";
  ASSERT_GT(path.size(), 700u);
  text(":writeentirefile(string,string)", {path, "deep"});
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(text("string:readentirefile(string)", {path}), "deep");
  EXPECT_EQ(call("%process", "int:getfilesize(string)", process, {NativeCallFixture::text(path)}), 4);
  // getfilename still finds the last separator in a path this long.
  EXPECT_EQ(text("string:getfilename(string)", {path}), "file.txt");
}

TEST_F(FileServices, CopyAndMoveOneFileOrEveryMatch) {
  fs::create_directories("a");
  fs::create_directories("b");
  put("a/x.txt", "x");
  put("a/Y.TXT", "y");
  put("a/z.doc", "z");
  fs::create_directory("a/dir.txt");

  text(":copyfile(string,string)", {"a\\x.txt", "b\\copy of x.txt"});
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(slurp("b/copy of x.txt"), "x");
  put("b/copy of x.txt", "a much longer old destination");
  text(":copyfile(string,string)", {"a\\x.txt", "b\\copy of x.txt"});
  EXPECT_EQ(slurp("b/copy of x.txt"), "x") << "the destination is replaced";

  // A pattern copies only matching regular files, keeping their names. The match works in either
  // case, so Y.TXT is copied, while the directory dir.txt and z.doc are not.
  text(":copyfile(string,string)", {"a\\*.txt", "b\\"});
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(namesIn("b"), (Names{"Y.TXT", "copy of x.txt", "x.txt"})) << "files only, no directory";
  EXPECT_EQ(namesIn("a"), (Names{"Y.TXT", "dir.txt", "x.txt", "z.doc"}));

  fs::create_directory("c");
  // A move takes the files out of a, and the directory dir.txt stays where it is.
  text(":movefile(string,string)", {"a\\*.txt", "c"});  // a bare directory name is a directory
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(namesIn("c"), (Names{"Y.TXT", "x.txt"}));
  EXPECT_EQ(namesIn("a"), (Names{"dir.txt", "z.doc"}));

  text(":movefile(string,string)", {"a\\z.doc", "c\\renamed.doc"});
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(slurp("c/renamed.doc"), "z");
  EXPECT_FALSE(present("a/z.doc"));

  // A source with no file name, or a bare directory, gives 501. A missing file or a directory
  // named as a file gives 101. An existing directory as the destination takes the copy inside it,
  // with no error.
  struct Failure {
    const char* sig;
    std::string_view from, to;
    int32_t err;
  } failures[] = {
      {":copyfile(string,string)", "a\\missing.txt", "b\\m.txt", 101},
      {":copyfile(string,string)", "a\\", "b\\", 501},
      {":movefile(string,string)", "a", "b\\", 501},
      {":copyfile(string,string)", "a\\dir.txt", "b\\d.txt", 101},
      {":copyfile(string,string)", "c\\x.txt", "b", 0},  // b is a directory: a copy lands inside it
      {":copyfile(string,string)", "c\\x.txt", "b\\nowhere\\x.txt", 101},
      {":movefile(string,string)", "a\\missing.txt", "b\\m.txt", 101},
      {":copyfile(string,string)", "c\\x.txt", "D:\\x.txt", 101},
  };
  for (const Failure& f : failures) {
    text(f.sig, {f.from, f.to});
    EXPECT_EQ(code(), f.err) << f.sig << " " << f.from << " -> " << f.to;
  }
}

// The same file named a second way (with ".\", by absolute path, by hard link or by symbolic link)
// is refused with 101 in both directions. A pattern copied into its own directory is refused too.
TEST_F(FileServices, AFileIsNeverCopiedOrMovedOntoItself) {
  put("self.txt", "precious");
  fs::create_hard_link("self.txt", "hard.txt");
  fs::create_symlink("self.txt", "soft.txt");
  const std::string abs = "C:" + dir + "\\self.txt";
  for (const char* sig : {":copyfile(string,string)", ":movefile(string,string)"}) {
    for (std::string_view other : {std::string_view("self.txt"), std::string_view(".\\self.txt"),
                                   std::string_view(abs), std::string_view("hard.txt"), std::string_view("soft.txt")}) {
      text(sig, {"self.txt", other});
      EXPECT_EQ(code(), 101) << sig << " onto " << other;
      text(sig, {other, "self.txt"});
      EXPECT_EQ(code(), 101) << sig << " from " << other;
    }
    text(sig, {"*.txt", ".\\"});  // every match onto itself
    EXPECT_EQ(code(), 101) << sig;
  }
  // Every refusal left the content, the hard link and the symbolic link as they were.
  EXPECT_EQ(slurp("self.txt"), "precious");
  EXPECT_EQ(slurp("hard.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink("soft.txt"));
}

TEST_F(FileServices, RemovingFiles) {
  put("-dash file.txt", "x");
  fs::create_directory("d");
  // A name that starts with a dash is removed like any other name.
  text(":removefile(string)", {"-dash file.txt"});
  EXPECT_EQ(code(), 0);
  EXPECT_FALSE(present("-dash file.txt"));
  // A directory named plainly or with a trailing backslash gives 501, while the same directory by
  // absolute path gives 101. Neither removes it.
  for (const auto& [path, err] : std::vector<std::pair<std::string, int32_t>>{
           {"-dash file.txt", 101}, {"d", 501}, {"d\\", 501}, {"C:" + dir + "\\d", 101}}) {
    text(":removefile(string)", {path});
    EXPECT_EQ(code(), err) << path;
  }
  EXPECT_TRUE(fs::is_directory("d"));
}

// A stand-in for the desktop's opener, first on PATH: it writes each argument it got on a line.
class Opener : public FileServices {
 protected:
  // A script named xdg-open is written into bin, and bin goes first on PATH so the open services
  // find it. The script writes each argument on its own line to a temporary file, then renames it
  // to xdg-open.args, so the record appears only once it is complete.
  Opener() {
    fs::create_directory("bin");
    put("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                        "mv \"$0.args.tmp\" \"$0.args\"\n");
    chmod("bin/xdg-open", 0755);
    const char* path = getenv("PATH");
    oldPath = path ? path : "";
    setenv("PATH", (dir + "/bin:" + oldPath).c_str(), 1);
  }
  // Restores the PATH saved by the constructor, which one test replaces altogether.
  ~Opener() override { setenv("PATH", oldPath.c_str(), 1); }

  // The arguments the opener got, once it has written them (waits up to 10 s).
  std::string openedWith() {
    const std::string record = dir + "/bin/xdg-open.args";
    // Polls every 10 ms, up to 1000 times.
    for (int i = 0; i < 1000 && !present(record); ++i) usleep(10000);
    std::string args = slurp(record);
    // The record is removed so the next call waits for the next opening.
    fs::remove(record);
    return args;
  }

  std::string oldPath;
};

TEST_F(Opener, MediaAndWebAddressesReachTheOpenerAsOneArgument) {
  put("-my song $(touch pwned).mp3", "x");
  text(":openmedia(string)", {"-my song $(touch pwned).mp3"});
  EXPECT_EQ(code(), 0);
  // The media name is passed as one absolute argument, so its leading dash starts no option, and
  // the shell syntax in it reaches the opener as plain text.
  EXPECT_EQ(openedWith(), dir + "/-my song $(touch pwned).mp3\n") << "absolute, so never an option";

  text(":openbrowser(string)", {"example.org/a b;c&d=`id`"});
  EXPECT_EQ(openedWith(), "http://example.org/a b;c&d=`id`\n");
  text(":openbrowser(string)", {"HTTPS://example.org/"});
  EXPECT_EQ(openedWith(), "HTTPS://example.org/\n") << "a scheme already given is kept";
  EXPECT_FALSE(present("pwned")) << "no shell read the text";

  // A missing media file gives 501.
  text(":openmedia(string)", {"missing.mp3"});
  EXPECT_EQ(code(), 501);
  // With no opener on PATH, openbrowser still reports no error.
  setenv("PATH", "/nonexistent", 1);
  text(":openbrowser(string)", {"example.org"});
  EXPECT_EQ(code(), 0) << "no opener: nothing opens, and that is no error";
}

}  // namespace
}  // namespace vespra
