// Field lists and comma-separated records through the native handlers.
#include <gtest/gtest.h>

#include "native_call_fixture.h"

using namespace vespra;

namespace {

// SetUp makes '|' the field delimiter, so every list in these tests is written with pipes.
class GlobalFields : public test::NativeCallFixture {
 protected:
  void SetUp() override { global(":setdelimiter(int)", {'|'}); }
};

// A fresh Runtime starts with delimiter 0, under which NUL bytes separate fields. The std::string
// length 4 keeps the embedded NULs, so "a\0b\0" counts 2 while "a|b|" counts 0. Values 0 to 255
// are accepted, so 200 is kept. -1 and 256 raise kErrIllegalQuantity and leave 200 in place.
TEST_F(GlobalFields, DelimiterIsZeroInAFreshRunAndCheckedWhenSet) {
  Runtime fresh;
  EXPECT_EQ(fresh.fieldDelimiter, 0);
  rt.fieldDelimiter = 0;
  EXPECT_EQ(global("int:getdelimiter()"), 0);
  EXPECT_EQ(global("int:getfieldcount(string)", {text(std::string("a\0b\0", 4))}), 2);
  EXPECT_EQ(global("int:getfieldcount(string)", {text("a|b|")}), 0);

  global(":setdelimiter(int)", {200});
  EXPECT_EQ(global("int:getdelimiter()"), 200);
  for (int32_t bad : {-1, 256}) {
    global(":setdelimiter(int)", {bad});
    EXPECT_EQ(rt.error.code, kErrIllegalQuantity);
    EXPECT_EQ(global("int:getdelimiter()"), 200);
  }
}

// Pieces count from 1, and negative pieces count from the end. The trailing '|' leaves an empty
// last piece, so -1 is "", -2 is "c" and -4 is "a". Piece 0, pieces past either end and INT32_MIN
// all answer "". A null string counts 0 fields.
TEST_F(GlobalFields, CountAndGet) {
  EXPECT_EQ(global("int:getfieldcount(string)", {text("a|b|c|")}), 3);
  EXPECT_EQ(global("int:getfieldcount(string)", {0}), 0);
  struct Row {
    const char* list;
    int32_t piece;
    const char* expected;
  } rows[] = {{"a|b|c|", 1, "a"}, {"a|b|c|", 3, "c"}, {"a|b|c|", 4, ""}, {"a|b|c|", -1, ""},
              {"a|b|c|", -2, "c"}, {"a|b|c|", -4, "a"}, {"a|b|c|", -5, ""}, {"a|b|c|", 0, ""},
              {"a|b|c|", 5, ""}, {"abc", 1, "abc"}, {"a|b|c|", INT32_MIN, ""}};
  for (const Row& r : rows)
    EXPECT_EQ(takeText(global("string:getfield(string,int)", {text(r.list), r.piece})), r.expected)
        << r.list << " " << r.piece;
}

// getfields(b, c) joins pieces b..c: 1..2 gives "a|b", while 2..4 reaches the empty tail and keeps
// its delimiter. A reversed range, piece 0 or a range past the end returns the list unchanged.
// deletefields(2, 3) on "a|b|c" also drops the '|' before b. insertemptyfields(b, n) puts n empty
// fields before piece b: 2, 2 gives "a|||b|" and 3, 1 gives "a|b||". A start of 4 or a count of 0
// changes nothing.
TEST_F(GlobalFields, EditingRows) {
  struct Row {
    const char* signature;
    const char* list;
    int32_t b, c;
    const char* expected;
  } rows[] = {
      {"string:getfields(string,int,int)", "a|b|c|", 1, 2, "a|b"},
      {"string:getfields(string,int,int)", "a|b|c|", 2, 4, "b|c|"},
      {"string:getfields(string,int,int)", "a|b|c|", 2, 1, "a|b|c|"},
      {"string:getfields(string,int,int)", "a|b|c|", 0, 1, "a|b|c|"},
      {"string:getfields(string,int,int)", "a|b|c|", 1, 5, "a|b|c|"},
      {"string:deletefields(string,int,int)", "a|b|c|", 2, 2, "a|c|"},
      {"string:deletefields(string,int,int)", "a|b|c|", 1, 3, ""},
      {"string:deletefields(string,int,int)", "a|b|c", 2, 3, "a"},
      {"string:deletefields(string,int,int)", "abc", 1, 1, "abc"},
      {"string:deletefields(string,int,int)", "a|b|c|", 3, 2, "a|b|c|"},
      {"string:insertemptyfields(string,int,int)", "a|b|", 2, 2, "a|||b|"},
      {"string:insertemptyfields(string,int,int)", "a|b|", 3, 1, "a|b||"},
      {"string:insertemptyfields(string,int,int)", "a|b|", 4, 1, "a|b|"},
      {"string:insertemptyfields(string,int,int)", "a|b|", 1, 0, "a|b|"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(takeText(global(r.signature, {text(r.list), r.b, r.c})), r.expected)
        << r.signature << " " << r.list << " " << r.b << " " << r.c;

  // Piece 3 of "a|b|" is the empty tail, so "x" fills it without adding a delimiter. Piece 4 does
  // not exist and leaves the list as it was.
  EXPECT_EQ(takeText(global("string:setfield(string,int,string)", {text("a|b|"), 2, text("x")})), "a|x|");
  EXPECT_EQ(takeText(global("string:setfield(string,int,string)", {text("a|b|"), 3, text("x")})), "a|b|x");
  EXPECT_EQ(takeText(global("string:setfield(string,int,string)", {text("a|b|"), 4, text("x")})), "a|b|");
  // setfields writes the pieces of the second list from the given piece on. "X|Y|Z" from piece 2
  // would run past the end of "a|b|", so the list comes back unchanged, and so it does for start
  // 0.
  EXPECT_EQ(takeText(global("string:setfields(string,string,int)", {text("a|b|c|d|"), text("X|Y"), 2})),
            "a|X|Y|d|");
  EXPECT_EQ(takeText(global("string:setfields(string,string,int)", {text("a|b|"), text("X|Y|Z"), 2})),
            "a|b|");
  EXPECT_EQ(takeText(global("string:setfields(string,string,int)", {text("a|b|"), text("X"), 0})), "a|b|");

  // Asking for INT32_MAX empty fields raises kErrOutOfMemory.
  global("string:insertemptyfields(string,int,int)", {text("a|b|"), 1, INT32_MAX});
  EXPECT_EQ(rt.error.code, kErrOutOfMemory);
}

// Spaces around a field are trimmed. Quotes are removed and keep their commas inside the field.
// Negative indices count from the end, and indices 0 and 3 answer "". An unclosed quote runs to
// the end of the record, and an empty field between two commas answers "".
TEST_F(GlobalFields, CommaSeparatedFields) {
  const int32_t record = text(" \"x,y\" , z ");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {record, 1})), "x,y");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {record, 2})), "z");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {record, -1})), "z");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {record, -2})), "x,y");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {record, 3})), "");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {record, 0})), "");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {text("a,,\"open, quote"), 3})), "open, quote");
  EXPECT_EQ(takeText(global("string:parsecsv(string,int)", {text("a,,b"), 2})), "");

  // Keys are trimmed and matched without regard to case, so " age " finds "AGE". The value is
  // everything after the first '=', untrimmed, which gives " 7" and "b=c". An entry with no '='
  // answers "".
  const int32_t tags = text("Name=Bob, AGE = 7");
  EXPECT_EQ(takeText(global("string:parsetag(string,string)", {tags, text(" age ")})), " 7");
  EXPECT_EQ(takeText(global("string:parsetag(string,string)", {tags, text("NAME")})), "Bob");
  EXPECT_EQ(takeText(global("string:parsetag(string,string)", {tags, text("height")})), "");
  EXPECT_EQ(takeText(global("string:parsetag(string,string)", {text("flag, a=b=c"), text("a")})), "b=c");
  EXPECT_EQ(takeText(global("string:parsetag(string,string)", {text("flag, a=1"), text("flag")})), "");
}

}  // namespace
