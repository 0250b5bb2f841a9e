// Random inserts, deletions and bookmark toggles on the store, checked after
// every step against a model that keeps the text as a list of lines, each
// with its own bookmark flag.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text_store.h"

namespace vespra::editor {
namespace {

// One line of the model, held without its break, together with whether that line carries a
// bookmark.
struct ModelLine {
  std::string text;
  bool mark = false;
};

// Reference model for the store. It starts with one empty line, as an empty store does, and is
// changed by hand in the same way as each store edit.
class Model {
 public:
  std::vector<ModelLine> lines{ModelLine{}};

  // pieces are the inserted bytes split at each CR LF, so n pieces add n - 1 lines. A single piece
  // is spliced into the line. Otherwise the old head joins the first piece and the old tail joins
  // the last.
  void insert(Position at, const std::vector<std::string>& pieces) {
    ModelLine& line = lines[at.line];
    const std::string head = line.text.substr(0, at.column), tail = line.text.substr(at.column);
    if (pieces.size() == 1) {
      line.text = head + pieces[0] + tail;
      return;
    }
    const bool mark = line.mark;
    std::vector<ModelLine> added;
    for (const auto& p : pieces) added.push_back({p, false});
    added.front().text = head + added.front().text;
    added.back().text += tail;
    // The line's mark stays with the line's first byte.
    (at.column == 0 ? added.back() : added.front()).mark = mark;
    lines.erase(lines.begin() + at.line);
    lines.insert(lines.begin() + at.line, added.begin(), added.end());
  }

  // from must not come after to, which the test ensures by swapping. The head of the from line and
  // the tail of the to line become one line in place of lines from..to.
  void erase(Position from, Position to) {
    ModelLine joined{lines[from.line].text.substr(0, from.column) + lines[to.line].text.substr(to.column),
                     from.column == 0 ? lines[to.line].mark : lines[from.line].mark};
    lines.erase(lines.begin() + from.line, lines.begin() + to.line + 1);
    lines.insert(lines.begin() + from.line, joined);
  }

  std::string text() const {
    std::string t;
    // CR LF between lines and none after the last, as the store joins them.
    for (size_t i = 0; i < lines.size(); ++i) t += (i ? "\r\n" : "") + lines[i].text;
    return t;
  }
  std::vector<int32_t> marks() const {
    std::vector<int32_t> m;
    // One entry per line, as store.bookmarks() returns them.
    for (const auto& l : lines) m.push_back(l.mark ? kBookmarkSet : 0);
    return m;
  }
};

// The offset of each CR, then the text length as the end of the last line. For example "ab\r\ncd"
// gives {2, 6}.
std::vector<uint32_t> lineEndsByScan(std::string_view t) {
  std::vector<uint32_t> ends;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\r') ends.push_back(static_cast<uint32_t>(i));
  ends.push_back(static_cast<uint32_t>(t.size()));
  return ends;
}

TEST(TextStoreRandomEdits, LineTableAndBookmarksStayInStepWithTheText) {
  // A fixed seed makes a failure repeat at the same step number.
  std::mt19937 rng(20240610);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TextStore store;
  Model model;

  // The column may equal the line length, so line ends are picked too.
  const auto randomPosition = [&] {
    const int line = pick(0, store.lastLine());
    return Position{pick(0, store.lineLength(line)), line};
  };

  for (int step = 0; step < 3000; ++step) {
    const int op = pick(0, 9);
    if (op < 5) {
      // Each break starts a new piece. With n = 0 an empty string is inserted.
      std::vector<std::string> pieces{""};
      std::string bytes;
      for (int n = pick(0, 8); n > 0; --n) {
        if (pick(0, 4) == 0) {
          pieces.emplace_back();
          bytes += "\r\n";
        } else {
          const char c = "ab \xe9"[pick(0, 3)];
          pieces.back() += c;
          bytes += c;
        }
      }
      const Position at = randomPosition();
      model.insert(at, pieces);
      // The model has already changed, so a refused insert must stop the test at once.
      ASSERT_TRUE(store.insert(at, bytes).has_value());
    } else if (op < 8) {
      Position a = randomPosition(), b = randomPosition();
      // Two positions on one line, or on later lines, can come out reversed.
      if (store.offsetOf(b) < store.offsetOf(a)) std::swap(a, b);
      model.erase(a, b);
      store.erase(a, b);
    } else {
      const int line = pick(0, store.lastLine());
      model.lines[line].mark = !model.lines[line].mark;
      store.setBookmark(line, !store.hasBookmark(line));
    }
    // All three views are checked on every step, so the first step that diverges is the one
    // reported.
    ASSERT_EQ(store.text(), model.text()) << "step " << step;
    ASSERT_EQ(store.lineEnds(), lineEndsByScan(store.text())) << "step " << step;
    ASSERT_EQ(store.bookmarks(), model.marks()) << "step " << step;
  }
  EXPECT_GT(store.lineCount(), 1) << "the sequence should leave several lines behind";
}

}  // namespace
}  // namespace vespra::editor
