/*
 * Passes the SQL text to sqlite3_prepare_v2 one statement at a time, steps each to its end and
 * appends every row's cells as text to a local table, which replaces the caller's only when all
 * statements succeed. The column names are fixed by the first row seen and shared with later
 * statements through columnsFixed; an allocation failure inside the loop becomes an "out of
 * memory" message.
 */
#include "io/sql_table.h"

#include <sqlite3.h>

#include <memory>
#include <new>

namespace vespra::io {

namespace {

std::string columnText(sqlite3_stmt* st, int c) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
  const int bytes = sqlite3_column_bytes(st, c);
  // The length comes from sqlite3_column_bytes, called after sqlite3_column_text so it counts the
  // text form, and embedded zero bytes survive; a null pointer gives the empty string.
  return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Runs one prepared statement to its end, adding its rows. False with error set on failure.
bool runStatement(sqlite3* db, sqlite3_stmt* st, SqlTable& t, bool& columnsFixed, std::string& error) {
  const int columns = sqlite3_column_count(st);
  for (;;) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      error = sqlite3_errmsg(db);
      return false;
    }
    if (!columnsFixed) {
      t.names.clear();
      for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(st, c);
        t.names.emplace_back(name ? name : "");
      }
      columnsFixed = true;
    }
    // Checked once names are fixed, so a later statement of another width fails here with the
    // earlier statements' rows already added to t.
    if (columns != t.columns()) {
      error = "queries with different numbers of columns in one text";
      return false;
    }
    // rows is int32_t; stopping at INT32_MAX keeps the increment below from overflowing.
    if (t.rows == INT32_MAX) {
      error = "too many rows";
      return false;
    }
    for (int c = 0; c < columns; ++c) t.cells.push_back(columnText(st, c));
    ++t.rows;
  }
  // A statement without rows still names its columns while no row has fixed them.
  if (!columnsFixed && t.names.empty() && columns > 0)
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(st, c);
      t.names.emplace_back(name ? name : "");
    }
  return true;
}

}  // namespace

bool runSql(sqlite3* db, std::string_view sql, SqlTable* table, std::string* error) {
  SqlTable t;
  std::string message;
  if (sql.find('\0') != std::string_view::npos) {
    *error = "SQL text contains a zero byte";
    *table = SqlTable{};
    return false;
  }
  // sqlite3_prepare_v2 takes the length as an int, so longer text cannot be passed.
  if (sql.size() > static_cast<size_t>(INT32_MAX)) {
    *error = "SQL text too long";
    *table = SqlTable{};
    return false;
  }
  bool ok = true;
  try {
    bool columnsFixed = false;
    const char* next = sql.data();
    const char* end = sql.data() + sql.size();
    while (ok && next < end) {
      sqlite3_stmt* raw = nullptr;
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &raw, &tail) != SQLITE_OK) {
        message = sqlite3_errmsg(db);
        ok = false;
        break;
      }
      const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
      // tail marks where the next statement begins; a tail outside (next, end] sends next to end,
      // ending the loop.
      next = tail && tail > next && tail <= end ? tail : end;
      if (!st) continue;  // blank text or a comment
      ok = runStatement(db, st.get(), t, columnsFixed, message);
    }
  } catch (const std::bad_alloc&) {
    message = "out of memory";
    ok = false;
  }
  if (!ok) {
    *error = message;
    *table = SqlTable{};
    return false;
  }
  *table = std::move(t);
  return true;
}

}  // namespace vespra::io
