// Classes database and recordset: SQLite connections and the text results of queries.
//
// The connection and each result live in native state; the instance data in the arena holds nothing
// a script could change to reach them. A recordset's result is its own copy and outlives the
// connection it came from.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/builtin_classes.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "io/sql_table.h"

namespace vespra {

namespace {

// Runs a statement of the run time's own whose outcome does not matter (pragmas, commit).
void runQuietly(sqlite3* db, const char* sql) {
  io::SqlTable ignored;
  std::string error;
  // The returned table, the error text and runSql's result are all discarded.
  io::runSql(db, sql, &ignored, &error);
}

// Owns one connection, or none while db is null. close runs again on destruction, so an object
// freed while open still commits and closes.
struct DatabaseState : NativeState {
  sqlite3* db = nullptr;

  void close() {
    if (!db) return;
    // Ends a transaction a script began through submit; with none active the commit fails and the
    // failure is ignored.
    runQuietly(db, "commit");
    sqlite3_close_v2(db);  // v2: never leaves the connection half open
    // Null afterwards, so a second close does nothing and open may run again.
    db = nullptr;
  }
  ~DatabaseState() override { close(); }
};

// A copied result with a cursor that runs from 0 (before the first row) to rows + 1 (past the
// last).
struct RecordsetState : NativeState {
  io::SqlTable table;
  int32_t current = 0;  // 0 before the first row; rows count from 1

  bool onRow() const { return current >= 1 && current <= table.rows; }
};

// An object without state gets an empty DatabaseState, so every method works on a never-opened
// database; state of another kind raises kErrBadHandle and gives null.
DatabaseState* databaseOf(NativeCall& call) {
  Runtime& rt = call.rt;
  ObjectRecord* r = rt.objects->find(call.self);
  if (!r) {
    call.raise(kErrBadHandle);
    return nullptr;
  }
  if (!r->native) r->native = std::make_unique<DatabaseState>();
  auto* s = dynamic_cast<DatabaseState*>(r->native.get());
  if (!s) call.raise(kErrBadHandle);
  return s;
}

RecordsetState* recordsetOf(NativeCall& call) {
  Runtime& rt = call.rt;
  ObjectRecord* r = rt.objects->find(call.self);
  if (!r) {
    call.raise(kErrBadHandle);
    return nullptr;
  }
  if (!r->native) r->native = std::make_unique<RecordsetState>();  // never constructed: empty
  auto* s = dynamic_cast<RecordsetState*>(r->native.get());
  if (!s) call.raise(kErrBadHandle);
  return s;
}

// --- database ---------------------------------------------------------------------------------

int32_t databaseConstruct(NativeCall& call) {
  // On a fresh object this only creates the state; on one already open it closes the connection.
  if (DatabaseState* s = databaseOf(call)) s->close();
  return 0;
}

int32_t databaseOpen(NativeCall& call) {
  DatabaseState* s = databaseOf(call);
  if (!s) return 0;
  // One connection per object: a second open is refused and the first connection stays.
  if (s->db) {
    call.raise(kErrFileAlreadyOpen);
    return 0;
  }
  // The whole path: cutting a long one short would open (or create) another file.
  std::string path(call.textArg(1));
  // Backslashes become slashes, so either separator works.
  std::replace(path.begin(), path.end(), '\\', '/');
  // A zero byte would silently shorten the name to another file's.
  if (path.empty() || path.find('\0') != std::string::npos) {
    call.raise(kErrDenied);
    return 0;
  }
  sqlite3* db = nullptr;
  // A missing file is created.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);  // the library may hand back a connection even on failure
    call.raise(kErrDenied);
    return 0;
  }
  runQuietly(db, "PRAGMA default_cache_size = 20000");
  runQuietly(db, "PRAGMA temp_store = 2");
  // Stored only on success, so a failed open leaves the object closed.
  s->db = db;
  return 0;
}

int32_t databaseSubmit(NativeCall& call) {
  DatabaseState* s = databaseOf(call);
  if (!s) return 0;
  if (!s->db) {
    call.raise(kErrFileNotOpen);
    return 0;
  }
  // Any rows the statement returns are dropped; a failure raises kErrDatabase with the text runSql
  // left in error.
  io::SqlTable result;
  std::string error;
  if (!io::runSql(s->db, call.textArg(1), &result, &error)) call.raise(kErrDatabase, error);
  return 0;
}

int32_t databaseClose(NativeCall& call) {
  if (DatabaseState* s = databaseOf(call)) s->close();
  return 0;
}

// --- recordset --------------------------------------------------------------------------------

int32_t recordsetConstruct(NativeCall& call) {
  RecordsetState* s = recordsetOf(call);
  if (!s) return 0;
  // Reset before the checks, so a failed creation or query never leaves an earlier result behind.
  s->table = io::SqlTable{};
  s->current = 0;
  // nativeAs yields null for an object that is not a database, and a closed database fails too.
  auto* database = call.rt.objects->nativeAs<DatabaseState>(call.objectArg(1));
  if (!database || !database->db) {
    // The creation fails: the new object goes and the script gets the null object.
    call.raise(kErrFileNotOpen);
    call.rt.objects->release(call.self);
    call.returnInt(0);
    return 0;
  }
  std::string error;
  // A failing query raises an error but keeps the object, with the cursor before the first row.
  if (!io::runSql(database->db, call.textArg(2), &s->table, &error)) call.raise(kErrDatabase, error);
  return 0;
}

int32_t recordsetDestruct(NativeCall& call) {
  if (auto* s = call.rt.objects->nativeAs<RecordsetState>(call.self)) {
    // The rows go but the state stays, so later calls see an empty result.
    s->table = io::SqlTable{};
    s->current = 0;
  }
  return 0;
}

int32_t bof(NativeCall& call) {
  // True on an empty result or with the cursor at 0; false after moveFirst on a result with rows.
  if (RecordsetState* s = recordsetOf(call)) call.returnBool(s->table.rows <= 0 || s->current <= 0);
  return 0;
}

int32_t eof(NativeCall& call) {
  if (RecordsetState* s = recordsetOf(call))
    call.returnBool(s->table.rows <= 0 || s->current > s->table.rows);
  return 0;
}

// The column named name (compared in lower case), from 1; 0 when none.
int32_t columnNamed(const io::SqlTable& t, std::string_view name) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); };
  for (int32_t c = 1; c <= t.columns(); ++c) {
    const std::string& n = t.names[static_cast<size_t>(c - 1)];
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(),
                   [&](char a, char b) { return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b)); }))
      return c;
  }
  return 0;
}

void returnField(NativeCall& call, const RecordsetState& s, int32_t column) {
  // The row is checked before the column, so a bad column while off any row raises kErrDenied, not
  // kErrBadSubscript.
  if (!s.onRow()) {
    call.raise(kErrDenied);
    return;
  }
  if (column < 1 || column > s.table.columns()) {
    call.raise(kErrBadSubscript);
    return;
  }
  call.returnText(s.table.cell(s.current, column));
}

int32_t getFieldByNumber(NativeCall& call) {
  if (RecordsetState* s = recordsetOf(call)) returnField(call, *s, call.intArg(1));
  return 0;
}

int32_t getFieldByName(NativeCall& call) {
  if (RecordsetState* s = recordsetOf(call)) {
    if (!s->onRow()) {
      call.raise(kErrDenied);
      return 0;
    }
    // An unknown name gives column 0, which returnField reports as kErrBadSubscript.
    returnField(call, *s, columnNamed(s->table, call.textArg(1)));
  }
  return 0;
}

int32_t getColumnCount(NativeCall& call) {
  if (RecordsetState* s = recordsetOf(call)) call.returnInt(s->table.columns());
  return 0;
}

int32_t getColumnName(NativeCall& call) {
  RecordsetState* s = recordsetOf(call);
  if (!s) return 0;
  const int32_t c = call.intArg(1);
  if (c < 1 || c > s->table.columns()) {
    call.raise(kErrBadSubscript);
    return 0;
  }
  // c counts from 1, while names is indexed from 0.
  call.returnText(s->table.names[static_cast<size_t>(c - 1)]);
  return 0;
}

int32_t getRowCount(NativeCall& call) {
  if (RecordsetState* s = recordsetOf(call)) call.returnInt(s->table.rows);
  return 0;
}

int32_t moveFirst(NativeCall& call) {
  // Sets 1 even on an empty result, where onRow stays false and bof and eof both report true.
  if (RecordsetState* s = recordsetOf(call)) s->current = 1;
  return 0;
}

int32_t moveLast(NativeCall& call) {
  // On an empty result this is 0, before the first row.
  if (RecordsetState* s = recordsetOf(call)) s->current = s->table.rows;
  return 0;
}

int32_t moveNext(NativeCall& call) {
  RecordsetState* s = recordsetOf(call);
  // Stops at rows + 1, so repeated calls cannot run further past the end.
  if (s && s->current <= s->table.rows) ++s->current;
  return 0;
}

int32_t movePrev(NativeCall& call) {
  RecordsetState* s = recordsetOf(call);
  // Stops at 0, before the first row.
  if (s && s->current > 0) --s->current;
  return 0;
}

int32_t moveTo(NativeCall& call) {
  RecordsetState* s = recordsetOf(call);
  if (!s) return 0;
  const int32_t r = call.intArg(1);
  // Unlike moveFirst and moveLast, a row outside 1..rows raises an error and leaves the cursor
  // where it was.
  if (r < 1 || r > s->table.rows) {
    call.raise(kErrBadSubscript);
    return 0;
  }
  s->current = r;
  return 0;
}

// getfield is bound twice, told apart by an int or string argument, and the database destructor
// closes the connection just like close.
const NativeBindings kBindings{
    {"database", ":constructor()", databaseConstruct},
    {"database", ":open(string)", databaseOpen},
    {"database", ":submit(string)", databaseSubmit},
    {"database", ":close()", databaseClose},
    {"database", ":destructor()", databaseClose},
    {"recordset", ":constructor(database,string)", recordsetConstruct},
    {"recordset", ":destructor()", recordsetDestruct},
    {"recordset", "boolean:bof()", bof},
    {"recordset", "boolean:eof()", eof},
    {"recordset", "string:getfield(int)", getFieldByNumber},
    {"recordset", "string:getfield(string)", getFieldByName},
    {"recordset", "int:getcolumncount()", getColumnCount},
    {"recordset", "string:getcolumnname(int)", getColumnName},
    {"recordset", "int:getrowcount()", getRowCount},
    {"recordset", ":movefirst()", moveFirst},
    {"recordset", ":movelast()", moveLast},
    {"recordset", ":movenext()", moveNext},
    {"recordset", ":moveprev()", movePrev},
    {"recordset", ":moveto(int)", moveTo},
};

}  // namespace

}  // namespace vespra
