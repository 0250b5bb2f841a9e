// The text of one editor control: Windows-1252 bytes with CR LF line
// breaks, a table of line ends and one bookmark entry per line. The bytes
// live in one buffer with a gap at the last edit, so typing anywhere moves
// only the bytes between two edits; text() closes the gap when a caller
// wants the whole text in one piece. Offsets are 32-bit because that is what the message interface
// hands out; the store refuses to grow past maxLength instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::editor {

struct Position {
  int32_t column = 0;  // bytes from the start of the line
  int32_t line = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Results are signed 32-bit on the interface, so the largest text must
// still be a positive int32.
inline constexpr uint32_t kMaxTextLength = std::numeric_limits<int32_t>::max();

inline constexpr int32_t kBookmarkSet = -1;

class TextStore {
 public:
  explicit TextStore(uint32_t maxLength = kMaxTextLength);

  // Empty text, one empty line without a bookmark.
  void reset();

  uint32_t length() const { return static_cast<uint32_t>(buffer_.size() - gapLength_); }
  uint32_t maxLength() const { return maxLength_; }
  // Views stay valid until the next call that changes the text, text() or
  // bytes().
  std::string_view text() const;
  std::string_view bytes(uint32_t from, uint32_t to) const;

  int32_t lastLine() const { return static_cast<int32_t>(lineEnds_.size()) - 1; }
  int32_t lineCount() const { return static_cast<int32_t>(lineEnds_.size()); }
  uint32_t lineStart(int32_t line) const;
  uint32_t lineEnd(int32_t line) const { return lineEnds_[line]; }
  int32_t lineLength(int32_t line) const;
  // Entry i: offset of the CR ending line i; the last entry is the length.
  const std::vector<uint32_t>& lineEnds() const { return lineEnds_; }

  int32_t clipLine(int64_t line) const;
  // Line into 0..last, column into 0..length of that line.
  Position clip(Position p) const;
  uint32_t offsetOf(Position p) const;
  // Offsets beyond the text are clipped to its ends.
  Position positionOf(int64_t offset) const;

  bool fits(uint64_t extraBytes) const { return length() + extraBytes <= maxLength_; }
  // Inserts text that is already normalised (CR LF breaks only, no tabs, no
  // NULs) at a position; returns the position behind it, or nothing when the
  // text would grow past maxLength.
  std::optional<Position> insert(Position at, std::string_view normalised);
  // The same for a text the caller gives away: an empty store takes it over
  // without a copy.
  std::optional<Position> insertOwned(Position at, std::string&& normalised);
  // Removes the bytes between two ordered positions. Bookmarks of removed
  // lines go: starting at column 0 the first line's entry goes and the last
  // line's survives (its rest becomes the joined line); otherwise the first
  // line's survives.
  void erase(Position from, Position to);
  // The whole text, handed over without a copy; the store is empty after,
  // its one line keeping the last line's bookmark as erase() would.
  std::string takeText();

  const std::vector<int32_t>& bookmarks() const { return bookmarks_; }
  bool hasBookmark(int32_t line) const { return bookmarks_[line] != 0; }
  void setBookmark(int32_t line, bool on) { bookmarks_[line] = on ? kBookmarkSet : 0; }
  void clearBookmarks();
  int32_t bookmarkCount() const;

 private:
  // Moves the gap to a text offset.
  void moveGap(size_t to) const;
  void makeRoom(size_t bytes);
  // Line ends and bookmark entries for text just inserted at a position.
  Position indexInsertion(Position at, uint32_t offset, std::string_view t);

  uint32_t maxLength_;
  mutable std::string buffer_;  // text before the gap, the gap, text after it
  mutable size_t gapStart_ = 0;
  size_t gapLength_ = 0;
  std::vector<uint32_t> lineEnds_;
  std::vector<int32_t> bookmarks_;
};

}  // namespace vespra::editor
