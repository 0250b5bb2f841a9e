// Runs SQL text on an SQLite connection and keeps its whole result as text, row by row, the way
// the table interface of the library does, with two differences that keep data whole: cells keep
// their length (a zero byte inside a value does not cut it short), and a query that returns no rows
// still reports its column names.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vespra::io {

struct SqlTable {
  std::vector<std::string> names;  // one per column
  std::vector<std::string> cells;  // rows × columns, row by row; NULL reads as empty
  int32_t rows = 0;
  int32_t columns() const { return static_cast<int32_t>(names.size()); }
  const std::string& cell(int32_t row, int32_t column) const {  // both from 1
    return cells[static_cast<size_t>(row - 1) * names.size() + static_cast<size_t>(column - 1)];
  }
};

// Runs every statement of sql in turn. The columns are those of the first statement that returns
// a row (or, when none does, of the first one that has columns); rows of a later statement with a
// different column count are an error. On failure answers false with the library's message in
// error; the statements before the failing one have run, and table is left empty. SQL text holding
// a zero byte is refused before anything runs: the library would stop reading at it and run only
// the part before.
bool runSql(sqlite3* db, std::string_view sql, SqlTable* table, std::string* error);

}  // namespace vespra::io
