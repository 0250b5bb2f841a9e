// The list save file read back from bytes that a damaged or hostile file could hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "io/ll_library.h"
#include "vespra/ll.h"

namespace {

namespace fs = std::filesystem;

// Copies the four bytes of v as they sit in memory, so the field is in the host's byte order;
// le32(-1) is the end mark the tests put after the last record.
std::string le32(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// Builds one record: a four-byte name length, the name, a four-byte data length, then the data,
// with no terminators, so record("a", "1") is 4 + 1 + 4 + 1 = 10 bytes.
std::string record(std::string_view name, std::string_view data) {
  return le32(static_cast<int32_t>(name.size())) + std::string(name) + le32(static_cast<int32_t>(data.size())) +
         std::string(data);
}

// These sixteen bytes start every file the tests build; the cases below refuse a file whose last
// header byte differs and a file that stops inside the header.
const std::string kHeader = "LINKED_LIST_TYPE";

class ListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per process and test: other test runs on the machine use the same names.
    dir_ = fs::temp_directory_path() / ("ll_file_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same PID and test name left behind, so the directory
    // counts below see only this test's files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every call truncates and rewrites the same list.dat, so the case loop reuses one path, and
  // each refusal text can be searched for it.
  std::string write(const std::string& bytes) {
    const std::string path = (dir_ / "list.dat").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte, zeros included, up to end of file; a path that cannot be opened gives an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(ListFile, WritesTheDocumentedBytes) {
  // The name " Name " is saved as "name", as the expected bytes below show.
  llItem* list = llzAdd(nullptr, " Name ", "data");
  // The return value is not needed because the item is appended to list; an empty name is saved as
  // a record with a zero name length.
  llzAdd(list, "", "x");
  const std::string path = (dir_ / "out.dat").string();
  // A save answers 1 on success and 0 on failure, as the next test shows.
  ASSERT_EQ(llzListToFile(list, path.c_str()), 1);
  // The expected file is the header, then the records in the order they were added, then -1.
  EXPECT_EQ(read(path), kHeader + record("name", "data") + record("", "x") + le32(-1));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  llFree(list);
}

TEST_F(ListFile, SavingOverAnExistingFileLeavesItUntouched) {
  const std::string path = write("precious");
  llItem* list = llzAdd(nullptr, "a", "b");
  // The save refuses a path that already exists instead of replacing it.
  EXPECT_EQ(llzListToFile(list, path.c_str()), 0);
  EXPECT_EQ(read(path), "precious");
  // Only the original file is in the directory, so the refused save created nothing beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  llFree(list);
}

// Each case pairs file bytes with either the item count to expect or a refusal and the text it
// must contain.
struct LoadCase {
  const char* what;
  std::string bytes;
  int items;            // -1: refused
  const char* message;  // the refusal's text after the path
};

TEST_F(ListFile, LoadsWellFormedAndRefusesDamagedFiles) {
  // Traced example: in the case "name before a negative data length is dropped", the record a/1
  // loads, the name "b" is read, and the data length -1 then ends the list, so one item remains;
  // with no end mark, the end of the file after a whole record ends the list the same way.
  const LoadCase cases[] = {
      {"two items and the end mark", kHeader + record("a", "1") + record("b", "2") + le32(-1), 2, nullptr},
      {"no end mark", kHeader + record("a", "1") + record("b", "2"), 2, nullptr},
      {"empty list", kHeader + le32(-1), 0, nullptr},
      {"header only", kHeader, 0, nullptr},
      {"name before a negative data length is dropped", kHeader + record("a", "1") + le32(1) + "b" + le32(-1), 1,
       nullptr},
      {"name at the end of the file is dropped", kHeader + record("a", "1") + le32(1) + "b", 1, nullptr},
      {"bytes after the end mark are ignored", kHeader + record("a", "1") + le32(-1) + "garbage", 1, nullptr},
      {"other header", "LINKED_LIST_TYPX" + record("a", "1"), -1, " doesn't contain a properly formatted linked list."},
      {"short file", "LINKED", -1, " doesn't contain a properly formatted linked list."},
      {"empty file", "", -1, " doesn't contain a properly formatted linked list."},
      {"name longer than the file", kHeader + le32(0x7fffffff) + "abc", -1, " Error = "},
      {"data longer than the file", kHeader + record("a", "1") + le32(1) + "b" + le32(2000000000) + "xy", -1,
       " Error = "},
      {"length cut short", kHeader + record("a", "1") + "\x01\x00", -1, " Error = "},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write(c.bytes);
    // Called before the load with its result discarded, so the llzLastError check further down is
    // meant to see only this case's text.
    llzLastError();
    llItem* list = llzListFromFile(path.c_str());
    if (c.items >= 0) {
      EXPECT_EQ(llCount(list), c.items);
      if (c.items) {
        // Every accepted case begins with the record "a", so the first name is checked only when
        // items are expected.
        EXPECT_STREQ(llzName(list), "a");
      }
    } else {
      EXPECT_EQ(list, nullptr);
      const std::string error = llzLastError();
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // This line is also reached for refused cases, where list is null.
    llFree(list);
  }
}

TEST_F(ListFile, DataIsReadAsTextAndNamesAreNormalised) {
  // The data is five bytes with a zero in the middle. The capacity of 2 checked below means only
  // "ab", the bytes before the zero, are kept.
  const std::string path = write(kHeader + record("  MiXed ", std::string("ab\0cd", 5)) + le32(-1));
  llItem* list = llzListFromFile(path.c_str());
  ASSERT_NE(list, nullptr);
  // Loading trims and lowercases the name as well: "  MiXed " becomes "mixed".
  EXPECT_STREQ(list->name, "mixed");
  EXPECT_EQ(llCapacity(list), 2);
  llFree(list);
}

TEST_F(ListFile, ErrorTextsOfTheFileRoutines) {
  const std::string missing = (dir_ / "missing.dat").string();
  EXPECT_EQ(llzListFromFile(missing.c_str()), nullptr);
  EXPECT_EQ(std::string(llzLastError()), "Input file '" + missing + "' doesn't exist.");
  const std::string directory = dir_.string();
  EXPECT_EQ(llzListFromFile(directory.c_str()), nullptr);
  // The rfind(..., 0) == 0 test checks the prefix only, because the system's error text follows
  // "Error = ". A directory fails at open, not with the missing-file text.
  EXPECT_EQ(std::string(llzLastError()).rfind("Unable to open file " + directory + " Error = ", 0), 0u);
  const std::string nowhere = (dir_ / "no" / "x.dat").string();
  // The parent directory "no" does not exist, so creating the save file fails before the null list
  // is used.
  EXPECT_EQ(llzListToFile(nullptr, nowhere.c_str()), 0);
  EXPECT_EQ(std::string(llzLastError()).rfind("Unable to create save file " + nowhere + "Error = ", 0), 0u);
}

TEST(ListFileBytes, RoundTripsEveryByteValueInNamesAndData) {
  std::string all;
  // The string holds the byte values 1 to 255; zero is not among them.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  llItem* list = vespra::io::listAdd(nullptr, "n", all);
  vespra::io::listAdd(list, "x" + all, "");
  vespra::io::ListFileError error;
  // The round trip stays in memory: listFileBytes encodes the list, and listFromFileBytes decodes
  // it and reports kNone on success.
  llItem* back = vespra::io::listFromFileBytes(vespra::io::listFileBytes(list), &error);
  EXPECT_EQ(error, vespra::io::ListFileError::kNone);
  ASSERT_EQ(llCount(back), 2);
  EXPECT_EQ(vespra::io::itemBytes(back), all);
  // The expected name goes through storedName, because names are normalised when they are added.
  EXPECT_EQ(vespra::io::itemName(back->next), vespra::io::storedName("x" + all));
  llFree(list);
  llFree(back);
}

}  // namespace
