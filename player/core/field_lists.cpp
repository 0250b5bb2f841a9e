#include "core/field_lists.h"

#include "core/text_rules.h"

namespace vespra::text {

namespace {

// Offsets of one piece: [begin, end), end being where its delimiter is (or the end of the text).
struct Span {
  size_t begin, end;
};

std::vector<Span> pieceSpans(std::string_view s, char delimiter) {
  std::vector<Span> spans;
  size_t begin = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == delimiter) {
      spans.push_back({begin, i});
      begin = i + 1;
    }
  }
  spans.push_back({begin, s.size()});
  return spans;
}

bool inRange(int64_t first, int64_t last, size_t pieces) {
  return first >= 1 && first <= last && last <= static_cast<int64_t>(pieces);
}

}  // namespace

std::vector<std::string_view> splitPieces(std::string_view s, char delimiter) {
  std::vector<std::string_view> pieces;
  for (const Span& p : pieceSpans(s, delimiter)) pieces.push_back(s.substr(p.begin, p.end - p.begin));
  return pieces;
}

int32_t fieldCount(std::string_view s, char delimiter) {
  int32_t count = 0;
  for (char c : s) count += c == delimiter;
  return count;
}

std::string_view getField(std::string_view s, int64_t piece, char delimiter) {
  const std::vector<Span> spans = pieceSpans(s, delimiter);
  const auto count = static_cast<int64_t>(spans.size());
  if (piece < 0) piece = count + piece + 1;
  if (piece < 1 || piece > count) return {};
  const Span& p = spans[static_cast<size_t>(piece - 1)];
  return s.substr(p.begin, p.end - p.begin);
}

std::string_view getFields(std::string_view s, int64_t first, int64_t last, char delimiter) {
  const std::vector<Span> spans = pieceSpans(s, delimiter);
  if (!inRange(first, last, spans.size())) return s;
  const size_t begin = spans[static_cast<size_t>(first - 1)].begin;
  return s.substr(begin, spans[static_cast<size_t>(last - 1)].end - begin);
}

std::string deleteFields(std::string_view s, int64_t first, int64_t last, char delimiter) {
  const std::vector<Span> spans = pieceSpans(s, delimiter);
  if (!inRange(first, last, spans.size())) return std::string(s);
  std::string out(s);
  if (last < static_cast<int64_t>(spans.size())) {
    // From the first character of piece first through the delimiter after piece last.
    const size_t begin = spans[static_cast<size_t>(first - 1)].begin;
    out.erase(begin, spans[static_cast<size_t>(last - 1)].end + 1 - begin);
  } else if (first > 1) {
    // The last piece has no delimiter after it: cut from the delimiter before piece first.
    out.erase(spans[static_cast<size_t>(first - 2)].end);
  }
  return out;
}

std::optional<std::string> insertEmptyFields(std::string_view s, int64_t piece, int64_t count,
                                             char delimiter) {
  const std::vector<Span> spans = pieceSpans(s, delimiter);
  if (piece < 1 || piece > static_cast<int64_t>(spans.size()) || count < 1) return std::string(s);
  if (!fitsTextLimit(s.size() + static_cast<uint64_t>(count))) return std::nullopt;
  std::string out(s);
  out.insert(spans[static_cast<size_t>(piece - 1)].begin, static_cast<size_t>(count), delimiter);
  return out;
}

std::string setField(std::string_view s, int64_t piece, std::string_view value, char delimiter) {
  const std::vector<Span> spans = pieceSpans(s, delimiter);
  if (piece < 1 || piece > static_cast<int64_t>(spans.size())) return std::string(s);
  const Span& p = spans[static_cast<size_t>(piece - 1)];
  std::string out(s);
  out.replace(p.begin, p.end - p.begin, value);
  return out;
}

std::string setFields(std::string_view s, std::string_view values, int64_t first, char delimiter) {
  const std::vector<Span> spans = pieceSpans(s, delimiter);
  const int64_t pieces = static_cast<int64_t>(spans.size());
  const int64_t replaced = fieldCount(values, delimiter) + 1;
  if (first < 1 || pieces - first + 1 < replaced) return std::string(s);
  const size_t begin = spans[static_cast<size_t>(first - 1)].begin;
  const size_t end = spans[static_cast<size_t>(first + replaced - 2)].end;
  std::string out(s);
  out.replace(begin, end - begin, values);
  return out;
}

std::vector<std::string_view> splitCsv(std::string_view s) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (true) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == '"') {
      const size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) {
        fields.push_back(s.substr(i + 1));
        return fields;
      }
      fields.push_back(s.substr(i + 1, close - i - 1));
      i = s.find(',', close + 1);  // what follows the closing quote is ignored
    } else {
      const size_t comma = s.find(',', i);
      fields.push_back(trimRight(s.substr(i, comma == std::string_view::npos ? s.npos : comma - i)));
      i = comma;
    }
    if (i == std::string_view::npos) return fields;
    ++i;  // over the comma
  }
}

std::string_view csvField(std::string_view s, int64_t field) {
  const std::vector<std::string_view> fields = splitCsv(s);
  const auto count = static_cast<int64_t>(fields.size());
  if (field < 0) field = count + field + 1;
  if (field < 1 || field > count) return {};
  return fields[static_cast<size_t>(field - 1)];
}

std::string_view tagValue(std::string_view s, std::string_view key) {
  const std::string wanted = lowerCase(trimBoth(key));
  for (std::string_view field : splitCsv(s)) {
    const size_t eq = field.find('=');
    if (lowerCase(trimBoth(field.substr(0, eq))) != wanted) continue;
    return eq == std::string_view::npos ? std::string_view{} : field.substr(eq + 1);
  }
  return {};
}

}  // namespace vespra::text
