// Classes database and recordset on files made and checked by the sqlite3 tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../core/native_call_fixture.h"
#include "core/builtin_classes.h"
#include "core/pending_error.h"
#include "io_fixture.h"
#include "program_harness.h"

namespace vespra::test {
namespace {

class DatabaseTest : public NativeCallFixture {
 protected:
  DatabaseTest() {
    path = dir.file("people.db");
    sqliteTool(path,
               "create table people(id integer primary key, name text, note text);"
               "insert into people values(1, 'ada', 'first');"
               "insert into people values(2, 'bob', null);"
               "insert into people values(3, 'cy', 'it''s');",
               dir);
  }

  ObjectHandle newDatabase(const std::string& file) {
    const ObjectHandle db = rt.objects->create(kClassDatabase);
    call("database", ":constructor()", db);
    if (!file.empty()) {
      call("database", ":open(string)", db, {text(file)});
      EXPECT_EQ(rt.error.code, 0) << rt.error.text;
    }
    return db;
  }

  // A recordset on db, or 0 when its creation failed.
  ObjectHandle query(ObjectHandle db, const std::string& sql) {
    const ObjectHandle rs = rt.objects->create(kClassRecordset);
    return static_cast<ObjectHandle>(
        call("recordset", ":constructor(database,string)", rs, {static_cast<int32_t>(db), text(sql)}));
  }

  std::string field(ObjectHandle rs, int32_t column) {
    return takeText(call("recordset", "string:getfield(int)", rs, {column}));
  }
  std::string field(ObjectHandle rs, const std::string& name) {
    return takeText(call("recordset", "string:getfield(string)", rs, {text(name)}));
  }
  bool flag(ObjectHandle rs, const char* signature) { return call("recordset", signature, rs) != 0; }
  int32_t count(ObjectHandle rs, const char* signature) { return call("recordset", signature, rs); }
  void move(ObjectHandle rs, const char* signature, std::initializer_list<int32_t> args = {}) {
    call("recordset", signature, rs, args);
  }

  std::string errorMessage() const { return messageFor(rt.error.code, rt.error.text); }

  ScratchDir dir;
  std::string path;
};

TEST_F(DatabaseTest, TheCursorWalksThreeRowsWithBofAndEofAtTheEnds) {
  const ObjectHandle rs = query(newDatabase(path), "select id, name, note from people order by id");
  ASSERT_NE(rs, 0u);
  EXPECT_EQ(count(rs, "int:getrowcount()"), 3);
  EXPECT_EQ(count(rs, "int:getcolumncount()"), 3);
  EXPECT_TRUE(flag(rs, "boolean:bof()"));
  EXPECT_FALSE(flag(rs, "boolean:eof()"));
  field(rs, 1);
  EXPECT_EQ(rt.error.code, kErrDenied);  // before the first row

  move(rs, ":movefirst()");
  EXPECT_FALSE(flag(rs, "boolean:bof()"));
  EXPECT_EQ(field(rs, 2), "ada");
  EXPECT_EQ(field(rs, "ID"), "1");  // names compare in lower case
  EXPECT_EQ(field(rs, "Note"), "first");

  std::string names;
  std::string notes;
  for (move(rs, ":movefirst()"); !flag(rs, "boolean:eof()"); move(rs, ":movenext()")) {
    names.append(field(rs, "name")).append(",");
    notes.append("[").append(field(rs, 3)).append("]");
  }
  EXPECT_EQ(names, "ada,bob,cy,");
  EXPECT_EQ(notes, "[first][][it's]");  // NULL reads as the empty text
  field(rs, 1);
  EXPECT_EQ(rt.error.code, kErrDenied);  // past the last row
  move(rs, ":movenext()");               // stays one past the end
  move(rs, ":moveprev()");
  EXPECT_EQ(field(rs, 2), "cy");

  // moveto outside 1..rows is refused and leaves the cursor alone.
  for (int32_t r : {0, 4, -1}) {
    move(rs, ":moveto(int)", {r});
    EXPECT_EQ(rt.error.code, kErrBadSubscript) << r;
    EXPECT_EQ(field(rs, 2), "cy");
  }
  move(rs, ":moveto(int)", {2});
  EXPECT_EQ(field(rs, "name"), "bob");
  for (int32_t c : {0, 4}) {
    field(rs, c);
    EXPECT_EQ(rt.error.code, kErrBadSubscript) << c;
  }
  field(rs, "nosuch");
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  move(rs, ":movelast()");
  EXPECT_EQ(field(rs, 1), "3");
  for (int i = 0; i < 5; ++i) move(rs, ":moveprev()");
  EXPECT_TRUE(flag(rs, "boolean:bof()"));
}

TEST_F(DatabaseTest, AQueryWithoutRowsStillNamesItsColumns) {
  const ObjectHandle rs = query(newDatabase(path), "select name, note from people where id > 99");
  ASSERT_NE(rs, 0u);
  EXPECT_EQ(count(rs, "int:getrowcount()"), 0);
  EXPECT_EQ(count(rs, "int:getcolumncount()"), 2);
  EXPECT_EQ(takeText(call("recordset", "string:getcolumnname(int)", rs, {2})), "note");
  EXPECT_TRUE(flag(rs, "boolean:bof()"));
  EXPECT_TRUE(flag(rs, "boolean:eof()"));
  move(rs, ":movefirst()");
  EXPECT_TRUE(flag(rs, "boolean:eof()"));
  field(rs, 1);
  EXPECT_EQ(rt.error.code, kErrDenied);
  call("recordset", "string:getcolumnname(int)", rs, {3});
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
}

TEST_F(DatabaseTest, WritesReachTheFileAndResultsOutliveTheConnection) {
  const ObjectHandle db = newDatabase(path);
  // Several statements in one text, quotes and a zero byte inside a value.
  call("database", ":submit(string)", db,
       {text("begin; insert into people values(4, 'd''arcy', 'x' || char(0) || 'y');"
             " update people set note = 'changed' where id = 2; commit;")});
  ASSERT_EQ(rt.error.code, 0) << rt.error.text;
  const ObjectHandle rs = query(db, "select note from people where id = 4");
  call("database", ":close()", db);
  call("database", ":close()", db);  // closing twice is harmless
  EXPECT_EQ(rt.error.code, 0);
  move(rs, ":movefirst()");
  EXPECT_EQ(field(rs, 1), std::string("x\0y", 3));  // kept whole, read after the close
  EXPECT_EQ(sqliteTool(path, "select id, name, note from people where id in (2, 4) order by id;", dir),
            "2|bob|changed\n4|d'arcy|x\n");  // the tool prints text up to the zero byte

  // A transaction left open by the script is committed by close.
  const ObjectHandle db2 = newDatabase(path);
  call("database", ":submit(string)", db2, {text("begin; delete from people where id = 1;")});
  ASSERT_EQ(rt.error.code, 0) << rt.error.text;
  rt.objects->release(db2);  // the destructor closes it
  EXPECT_EQ(sqliteTool(path, "select count(*) from people;", dir), "3\n");
}

TEST_F(DatabaseTest, ErrorsNameTheirCause) {
  const ObjectHandle closed = newDatabase("");
  call("database", ":submit(string)", closed, {text("select 1")});
  EXPECT_EQ(rt.error.code, kErrFileNotOpen);
  EXPECT_EQ(query(closed, "select 1"), 0u);  // creation fails: the null object
  EXPECT_EQ(rt.error.code, kErrFileNotOpen);
  EXPECT_EQ(query(0, "select 1"), 0u);
  EXPECT_EQ(rt.error.code, kErrFileNotOpen);

  const ObjectHandle db = newDatabase(path);
  call("database", ":open(string)", db, {text(path)});
  EXPECT_EQ(rt.error.code, kErrFileAlreadyOpen);
  EXPECT_EQ(errorMessage(), "File already open error");

  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select * from nosuch", "Database error: no such table: nosuch"},
      {"selec 1", "Database error: near \"selec\": syntax error"},
      {"insert into people values(1, 'dup', null)", "Database error: UNIQUE constraint failed: people.id"},
      {"select 1; select 1, 2", "Database error: queries with different numbers of columns in one text"},
  };
  for (const Case& c : cases) {
    call("database", ":submit(string)", db, {text(c.sql)});
    EXPECT_EQ(errorMessage(), c.message) << c.sql;
    // A failed query still gives a recordset, an empty one.
    const ObjectHandle rs = query(db, c.sql);
    EXPECT_EQ(errorMessage(), c.message) << c.sql;
    ASSERT_NE(rs, 0u);
    EXPECT_EQ(count(rs, "int:getrowcount()"), 0);
    EXPECT_EQ(count(rs, "int:getcolumncount()"), 0);
    EXPECT_TRUE(flag(rs, "boolean:bof()") && flag(rs, "boolean:eof()"));
  }
  // The connection stays usable after a failure.
  const ObjectHandle rs = query(db, "select count(*) from people");
  move(rs, ":movefirst()");
  EXPECT_EQ(field(rs, 1), "3");

  // Text after a zero byte would be dropped by the library; nothing runs at all.
  call("database", ":submit(string)", db, {text(std::string("delete from people\0 where id = 3", 33))});
  EXPECT_EQ(rt.error.code, kErrDatabase);
  EXPECT_EQ(sqliteTool(path, "select count(*) from people;", dir), "3\n");
}

TEST_F(DatabaseTest, OpenFailuresAndFilesThatAreNotDatabases) {
  const ObjectHandle db = newDatabase("");
  call("database", ":open(string)", db, {text(dir.file("no/such/dir/x.db"))});
  EXPECT_EQ(rt.error.code, kErrDenied);
  call("database", ":submit(string)", db, {text("select 1")});
  EXPECT_EQ(rt.error.code, kErrFileNotOpen);  // a failed open leaves it closed
  call("database", ":open(string)", db, {text(std::string("a\0b.db", 6))});
  EXPECT_EQ(rt.error.code, kErrDenied);

  // A long path is used whole, not cut to another file's name.
  std::string deep = dir.path();
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const ObjectHandle far = newDatabase(deep + "/far.db");
  call("database", ":submit(string)", far, {text("create table t(x); insert into t values(42);")});
  EXPECT_EQ(rt.error.code, 0) << rt.error.text;
  call("database", ":close()", far);
  EXPECT_EQ(sqliteTool(deep + "/far.db", "select x from t;", dir), "42\n");

  const std::string junk = dir.file("junk.db");
  std::ofstream(junk, std::ios::binary) << std::string(4096, 'j');
  const ObjectHandle bad = newDatabase(junk);
  call("database", ":submit(string)", bad, {text("select * from sqlite_master")});
  EXPECT_EQ(errorMessage(), "Database error: file is not a database");
  EXPECT_NE(query(bad, "select * from sqlite_master"), 0u);
  EXPECT_EQ(rt.error.code, kErrDatabase);
}

TEST_F(DatabaseTest, ALockedFileGivesTheLibrarysMessage) {
  // The sqlite3 tool holds an exclusive lock until its input ends; once it holds it, it touches a marker
  // file (probing the lock with another reader could make the tool's begin fail instead).
  const std::string marker = dir.file("locked.marker");
  FILE* tool = popen(("sqlite3 -batch " + shellQuote(path) + " >/dev/null 2>&1").c_str(), "w");
  ASSERT_NE(tool, nullptr);
  fputs(("begin exclusive; insert into people values(9, 'lock', null);\n.system touch " + shellQuote(marker) + "\n").c_str(),
        tool);
  fflush(tool);
  // A loaded machine can take seconds to start the tool.
  bool locked = false;
  for (int i = 0; i < 1200 && !locked; ++i) {
    locked = std::filesystem::exists(marker);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(locked) << "the sqlite3 tool never took its lock";
  const ObjectHandle db = newDatabase(path);
  call("database", ":submit(string)", db, {text("select count(*) from people")});
  EXPECT_EQ(errorMessage(), "Database error: database is locked");
  fputs("commit;\n", tool);
  pclose(tool);
  call("database", ":submit(string)", db, {text("delete from people where id = 9")});
  EXPECT_EQ(rt.error.code, 0) << rt.error.text;
}

// The usual script loop, written as a compiler would emit it: open, query, walk, and a recordset on a
// database that was never opened, which traps 503 and leaves the variable null.
TEST(DatabaseProgram, AScriptWalksARecordset) {
  ScratchDir dir;
  const std::string path = dir.file("p.db");
  sqliteTool(path, "create table t(id, name); insert into t values(2, 'two'), (1, 'one'), (3, 'three');", dir);
  testing::ProgramHarness h;
  const std::string program =
      ".globals 32\n.code\n"
      " lia 1\n pusha\n prog\n ncall 6\n drop 1\n"  // trap(true)
      " new database\n glob 0\n ostore\n"
      " glob 0\n lda\n sncall database, constructor()\n"
      " stra \"" + path + "\"\n pusha\n glob 0\n lda\n sncall database, open(string)\n drop 1\n"
      " stra \"select name from t order by id\"\n pusha\n glob 0\n lda\n pusha\n"
      " new recordset\n sncall recordset, \"constructor(database,string)\"\n drop 2\n glob 4\n ostore\n"
      " glob 4\n lda\n sncall recordset, movefirst()\n"
      "loop:\n"
      " glob 4\n lda\n sncall recordset, eof()\n jnz done\n"
      " lia 1\n pusha\n glob 4\n lda\n sncall recordset, \"getfield(int)\"\n drop 1\n"
      " atob\n glob 8\n lda\n cat\n glob 8\n sstore\n sfreeb\n"
      " glob 4\n lda\n sncall recordset, movenext()\n jmp loop\n"
      "done:\n"
      " new database\n glob 12\n ostore\n"
      " stra \"select 1\"\n pusha\n glob 12\n lda\n pusha\n"
      " new recordset\n sncall recordset, \"constructor(database,string)\"\n drop 2\n glob 16\n ostore\n"
      " end\n";
  ASSERT_TRUE(h.load(program)) << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.globalText(8), "onetwothree");
  EXPECT_EQ(h.trap().code, kErrFileNotOpen);
  EXPECT_EQ(h.global(16), 0);
}

}  // namespace
}  // namespace vespra::test
