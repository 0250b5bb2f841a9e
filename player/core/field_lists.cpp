/*
 * Splits delimited text into pieces by counting and scanning for delimiters, without building a
 * list of them: each editing function checks its piece numbers against pieceCount, then finds the
 * bytes of the pieces it needs through pieceSpan and slices, erases, inserts or replaces on a
 * copy. The comma-separated readers all step through a record with nextCsvField, which fills in
 * one field and answers where the following one starts, so csvField and tagValue walk a record
 * from left to right.
 */
#include "core/field_lists.h"

#include "core/text_rules.h"

namespace vespra::text {

namespace {

// One piece: [begin, end), end being where its delimiter is (or the end of the text). Pieces are
// found by scanning, never collected, so a text of millions of delimiters costs no extra memory.
struct Span {
  size_t begin, end;
};

// fieldCount is widened to 64 bits before adding one, so a count at the int32 maximum cannot
// overflow; "a|b" gives 2 pieces and the empty text gives 1.
int64_t pieceCount(std::string_view s, char delimiter) { return int64_t{fieldCount(s, delimiter)} + 1; }

// Piece number `piece` (1 <= piece <= pieceCount).
Span pieceSpan(std::string_view s, int64_t piece, char delimiter) {
  size_t begin = 0;
  // Each step lands just past the next delimiter; the precondition keeps find from answering npos
  // here, and the cost grows with the offset of the piece sought.
  for (int64_t k = 1; k < piece; ++k) begin = s.find(delimiter, begin) + 1;
  // The last piece has no delimiter after it, so find answers npos and its end becomes the end of
  // the text.
  const size_t end = s.find(delimiter, begin);
  return {begin, end == std::string_view::npos ? s.size() : end};
}

// first may equal last (a single piece), but first must be at least 1 and last no more than the
// number of pieces.
bool inRange(int64_t first, int64_t last, int64_t pieces) {
  return first >= 1 && first <= last && last <= pieces;
}

}  // namespace

int32_t fieldCount(std::string_view s, char delimiter) {
  int32_t count = 0;
  for (char c : s) count += c == delimiter;
  return count;
}

std::string_view getField(std::string_view s, int64_t piece, char delimiter) {
  const int64_t count = pieceCount(s, delimiter);
  // Negative numbers count from the end: with 3 pieces, -1 becomes 3 and -3 becomes 1, while -4
  // becomes 0 and, like 0 itself, is rejected below.
  if (piece < 0) piece = count + piece + 1;
  if (piece < 1 || piece > count) return {};
  const Span p = pieceSpan(s, piece, delimiter);
  return s.substr(p.begin, p.end - p.begin);
}

std::string_view getFields(std::string_view s, int64_t first, int64_t last, char delimiter) {
  if (!inRange(first, last, pieceCount(s, delimiter))) return s;
  const size_t begin = pieceSpan(s, first, delimiter).begin;
  // The result runs from the start of piece first to the end of piece last, keeping the delimiters
  // between them but not the one after last: "a|b|c" with 2..3 gives "b|c".
  return s.substr(begin, pieceSpan(s, last, delimiter).end - begin);
}

std::string deleteFields(std::string_view s, int64_t first, int64_t last, char delimiter) {
  const int64_t pieces = pieceCount(s, delimiter);
  if (!inRange(first, last, pieces)) return std::string(s);
  std::string out(s);
  // With "a|b|c", deleting 1..2 erases from offset 0 through the delimiter at 3, leaving "c";
  // deleting 2..3 takes the else branch and cuts from the delimiter at 1, leaving "a".
  if (last < pieces) {
    // From the first character of piece first through the delimiter after piece last.
    const size_t begin = pieceSpan(s, first, delimiter).begin;
    out.erase(begin, pieceSpan(s, last, delimiter).end + 1 - begin);
  } else if (first > 1) {
    // The last piece has no delimiter after it: cut from the delimiter before piece first.
    out.erase(pieceSpan(s, first - 1, delimiter).end);
  }
  return out;
}

std::optional<std::string> insertEmptyFields(std::string_view s, int64_t piece, int64_t count,
                                             char delimiter) {
  if (piece < 1 || piece > pieceCount(s, delimiter) || count < 1) return std::string(s);
  // count is already at least 1, so it converts to unsigned without wrapping; the sum is what
  // fitsTextLimit judges.
  if (!fitsTextLimit(s.size() + static_cast<uint64_t>(count))) return std::nullopt;
  std::string out(s);
  // The new delimiters go before the first character of the piece, so it moves right by count
  // pieces: "a|b" with piece 2 and count 2 becomes "a|||b".
  out.insert(pieceSpan(s, piece, delimiter).begin, static_cast<size_t>(count), delimiter);
  return out;
}

std::string setField(std::string_view s, int64_t piece, std::string_view value, char delimiter) {
  if (piece < 1 || piece > pieceCount(s, delimiter)) return std::string(s);
  const Span p = pieceSpan(s, piece, delimiter);
  std::string out(s);
  // Any delimiters in value become new piece boundaries in the result.
  out.replace(p.begin, p.end - p.begin, value);
  return out;
}

std::string setFields(std::string_view s, std::string_view values, int64_t first, char delimiter) {
  const int64_t pieces = pieceCount(s, delimiter);
  const int64_t replaced = pieceCount(values, delimiter);
  // Every piece of values must land on an existing piece: with 4 pieces and values "x|y", first 3
  // passes (4-3+1 = 2) and first 4 does not (1 < 2).
  if (first < 1 || pieces - first + 1 < replaced) return std::string(s);
  const size_t begin = pieceSpan(s, first, delimiter).begin;
  const size_t end = pieceSpan(s, first + replaced - 1, delimiter).end;
  std::string out(s);
  out.replace(begin, end - begin, values);
  return out;
}

size_t nextCsvField(std::string_view s, size_t at, std::string_view& field) {
  size_t i = at;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t next;
  // A quoted field has no escape for a quote inside it, and its text between the quotes is kept
  // untrimmed.
  if (i < s.size() && s[i] == '"') {
    const size_t close = s.find('"', i + 1);
    // An unclosed quote makes the rest of the text the field and ends the walk.
    if (close == std::string_view::npos) {
      field = s.substr(i + 1);
      return std::string_view::npos;
    }
    field = s.substr(i + 1, close - i - 1);
    next = s.find(',', close + 1);  // what follows the closing quote is ignored
  } else {
    next = s.find(',', i);
    // Without a comma the field runs to the end of the text, minus trailing spaces.
    field = trimRight(s.substr(i, next == std::string_view::npos ? s.npos : next - i));
  }
  // Skipping past the comma means a record ending in a comma yields one more, empty, field before
  // npos.
  return next == std::string_view::npos ? next : next + 1;
}

std::string_view csvField(std::string_view s, int64_t field) {
  std::string_view value;
  if (field < 0) {
    int64_t count = 0;
    // Every call, the last one included, counts one field: "a,b,c" counts 3, so -1 becomes field
    // 3.
    for (size_t at = 0; at != std::string_view::npos; ++count) at = nextCsvField(s, at, value);
    field = count + field + 1;
  }
  if (field < 1) return {};
  size_t at = 0;
  for (int64_t k = 1; k <= field; ++k) {
    // Fewer fields than asked for give the empty text.
    if (at == std::string_view::npos) return {};
    at = nextCsvField(s, at, value);
  }
  return value;
}

std::string_view tagValue(std::string_view s, std::string_view key) {
  const std::string wanted = lowerCase(trimBoth(key));
  std::string_view field;
  for (size_t at = 0; at != std::string_view::npos;) {
    at = nextCsvField(s, at, field);
    const size_t eq = field.find('=');
    // A field without '=' is compared whole, so a bare key matches and yields the empty value; a
    // value after '=' is returned untrimmed.
    if (lowerCase(trimBoth(field.substr(0, eq))) != wanted) continue;
    return eq == std::string_view::npos ? std::string_view{} : field.substr(eq + 1);
  }
  return {};
}

}  // namespace vespra::text
