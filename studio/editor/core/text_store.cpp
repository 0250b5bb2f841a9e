#include "text_store.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vespra::editor {

namespace {
// Spare room kept behind the text so that typing does not reallocate.
constexpr size_t kSpare = 4096;

[[maybe_unused]] bool isNormalised(std::string_view t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\0' || c == '\t') return false;
    if (c == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n')) return false;
    if (c == '\n' && (i == 0 || t[i - 1] != '\r')) return false;
  }
  return true;
}
}  // namespace

TextStore::TextStore(uint32_t maxLength) : maxLength_(maxLength) { reset(); }

void TextStore::reset() {
  std::string fresh(kSpare, '\0');
  buffer_.swap(fresh);
  gapStart_ = 0;
  gapLength_ = kSpare;
  lineEnds_.assign(1, 0);
  bookmarks_.assign(1, 0);
}

void TextStore::moveGap(size_t to) const {
  char* b = buffer_.data();
  if (to < gapStart_)
    std::memmove(b + to + gapLength_, b + to, gapStart_ - to);
  else if (to > gapStart_)
    std::memmove(b + gapStart_, b + gapStart_ + gapLength_, to - gapStart_);
  gapStart_ = to;
}

void TextStore::makeRoom(size_t bytes) {
  if (gapLength_ >= bytes) return;
  // Grow by at least the spare room and an eighth of the text, so that a
  // run of insertions costs a constant per byte.
  const size_t grow = bytes + std::max(kSpare, static_cast<size_t>(length()) / 8);
  const size_t tail = buffer_.size() - gapStart_ - gapLength_;
  buffer_.resize(buffer_.size() + grow);
  char* b = buffer_.data();
  std::memmove(b + buffer_.size() - tail, b + gapStart_ + gapLength_, tail);
  gapLength_ += grow;
}

std::string_view TextStore::text() const {
  moveGap(length());
  return std::string_view(buffer_.data(), length());
}

std::string_view TextStore::bytes(uint32_t from, uint32_t to) const {
  to = std::min(to, length());
  from = std::min(from, to);
  if (from < gapStart_ && to > gapStart_) moveGap(to);
  const size_t start = from < gapStart_ ? from : from + gapLength_;
  return std::string_view(buffer_.data() + start, to - from);
}

uint32_t TextStore::lineStart(int32_t line) const {
  return line <= 0 ? 0 : lineEnds_[line - 1] + 2;
}

int32_t TextStore::lineLength(int32_t line) const {
  return static_cast<int32_t>(lineEnds_[line] - lineStart(line));
}

int32_t TextStore::clipLine(int64_t line) const {
  return static_cast<int32_t>(std::clamp<int64_t>(line, 0, lastLine()));
}

Position TextStore::clip(Position p) const {
  p.line = clipLine(p.line);
  p.column = std::clamp(p.column, 0, lineLength(p.line));
  return p;
}

uint32_t TextStore::offsetOf(Position p) const {
  p = clip(p);
  return lineStart(p.line) + static_cast<uint32_t>(p.column);
}

Position TextStore::positionOf(int64_t offset) const {
  const uint32_t x = static_cast<uint32_t>(std::clamp<int64_t>(offset, 0, length()));
  // First line (before the last) whose end is at or after x.
  auto it = std::lower_bound(lineEnds_.begin(), lineEnds_.end() - 1, x);
  const int32_t line = static_cast<int32_t>(it - lineEnds_.begin());
  // An offset on the LF of a break has lower_bound skip to the next line,
  // where it is before the start: column 0.
  const int64_t column = static_cast<int64_t>(x) - lineStart(line);
  return {static_cast<int32_t>(std::max<int64_t>(0, column)), line};
}

std::optional<Position> TextStore::insert(Position at, std::string_view t) {
  assert(isNormalised(t));
  if (!fits(t.size())) return std::nullopt;
  at = clip(at);
  const uint32_t offset = offsetOf(at);
  moveGap(offset);
  makeRoom(t.size());
  std::memcpy(buffer_.data() + gapStart_, t.data(), t.size());
  gapStart_ += t.size();
  gapLength_ -= t.size();

  return indexInsertion(at, offset, t);
}

std::optional<Position> TextStore::insertOwned(Position at, std::string&& t) {
  if (length() != 0 || t.size() < kSpare) return insert(at, std::string_view(t));
  assert(isNormalised(t));
  if (!fits(t.size())) return std::nullopt;
  const size_t n = t.size();
  buffer_ = std::move(t);
  buffer_.resize(n + kSpare);
  gapStart_ = n;
  gapLength_ = kSpare;
  return indexInsertion({0, 0}, 0, std::string_view(buffer_.data(), n));
}

Position TextStore::indexInsertion(Position at, uint32_t offset, std::string_view t) {
  // The line index moves by the inserted length from the caret line on;
  // each inserted break adds one entry. Nothing is rescanned.
  const auto grow = static_cast<uint32_t>(t.size());
  for (size_t i = static_cast<size_t>(at.line); i < lineEnds_.size(); ++i) lineEnds_[i] += grow;
  const char* const begin = t.data();
  const char* const end = begin + t.size();
  const void* found = t.empty() ? nullptr : std::memchr(begin, '\r', t.size());
  if (found == nullptr) return Position{at.column + static_cast<int32_t>(t.size()), at.line};
  // One pass collects the breaks' offsets.
  thread_local std::vector<uint32_t> ends;
  ends.clear();
  for (auto p = static_cast<const char*>(found); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '\r', static_cast<size_t>(end - p - 1))))
    ends.push_back(offset + static_cast<uint32_t>(p - begin));
  const auto breaks = static_cast<int32_t>(ends.size());
  lineEnds_.insert(lineEnds_.begin() + at.line, ends.begin(), ends.end());
  // New lines get empty bookmark entries; inserting at column 0 pushes the
  // line's own entry down with its text.
  const int32_t before = at.column == 0 ? at.line : at.line + 1;
  bookmarks_.insert(bookmarks_.begin() + before, static_cast<size_t>(breaks), 0);
  const size_t lastBreak = t.rfind('\n');
  return Position{static_cast<int32_t>(t.size() - lastBreak - 1), at.line + breaks};
}

void TextStore::erase(Position from, Position to) {
  from = clip(from);
  to = clip(to);
  const uint32_t a = offsetOf(from), b = offsetOf(to);
  if (b <= a) return;
  moveGap(a);
  gapLength_ += b - a;
  const int32_t removed = to.line - from.line;
  // The ends of the removed breaks go; later entries move back.
  lineEnds_.erase(lineEnds_.begin() + from.line, lineEnds_.begin() + to.line);
  for (size_t i = static_cast<size_t>(from.line); i < lineEnds_.size(); ++i) lineEnds_[i] -= b - a;
  if (removed == 0) return;
  const int32_t first = from.column == 0 ? from.line : from.line + 1;
  bookmarks_.erase(bookmarks_.begin() + first, bookmarks_.begin() + first + removed);
  assert(lineEnds_.size() == bookmarks_.size());
}

std::string TextStore::takeText() {
  const int32_t lastBookmark = bookmarks_.back();
  moveGap(length());
  buffer_.resize(length());
  std::string out = std::move(buffer_);
  reset();
  bookmarks_[0] = lastBookmark;
  return out;
}

void TextStore::clearBookmarks() { std::fill(bookmarks_.begin(), bookmarks_.end(), 0); }

int32_t TextStore::bookmarkCount() const {
  return static_cast<int32_t>(std::count_if(bookmarks_.begin(), bookmarks_.end(), [](int32_t b) { return b != 0; }));
}

}  // namespace vespra::editor
