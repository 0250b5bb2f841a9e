/*
 * Keeps the editor's text store and an undo history in step. insert, insertOwned and erase change
 * the store at clipped positions, set modified, and for any action but None append an UndoRecord.
 * removeText and restoreText apply a stored record's range to the store, moving its text between
 * the record and the store. UndoHistory is a list with a position: records before it can be undone
 * and those from it on redone, and a record whose group is 1 is counted with its predecessor as
 * one undo step.
 */
#include "document.h"

#include <utility>

namespace vespra::editor {

// Codes 5 and 13 share "paste", 18 and 19 share one caption, and so do 20 and 21; 30 and 31 are
// the empty-history captions used by caption(); any other code gives "".
std::string_view actionName(int32_t code) {
  switch (code) {
    case 1: return "input text";
    case 2: return "new line";
    case 3: return "tab";
    case 4: return "input and replace";
    case 5: return "paste";
    case 6: return "upper case";
    case 7: return "capitalize words";
    case 8: return "lower case";
    case 9: return "toggle case";
    case 10: return "cut";
    case 11: return "backspace";
    case 12: return "delete";
    case 13: return "paste";
    case 14: return "indent";
    case 15: return "outdent";
    case 16: return "comment";
    case 17: return "uncomment";
    case 18: case 19: return "sort ascending";
    case 20: case 21: return "sort descending";
    case 22: return "replace";
    case 23: return "replace all";
    case 30: return "Nothing to &undo";
    case 31: return "Nothing to &redo";
    default: return "";
  }
}

void UndoHistory::clear() {
  records_.clear();
  // shrink_to_fit also releases the memory, including the texts held by the dropped records.
  records_.shrink_to_fit();
  position_ = 0;
}

void UndoHistory::add(UndoRecord::Kind kind, Position from, Position to, std::string text, Action action) {
  // Cutting at position_ drops every redo record, so a new edit after an undo ends the redo path.
  records_.resize(position_);
  records_.push_back({.kind = kind,
                      .group = 0,
                      .from = from,
                      .to = to,
                      .action = static_cast<int32_t>(action),
                      .text = std::move(text)});
  position_ = records_.size();
}

void UndoHistory::groupNewest() {
  // Needs a predecessor to join; a single record is never grouped.
  if (records_.size() >= 2) records_.back().group = 1;
}

int32_t UndoHistory::undoSteps() const {
  int32_t steps = 0;
  for (size_t i = position_; i > 0;) {
    --i;
    // For example, records A, B (group 1), C with position 3: C is one step, B takes A with it as
    // a second, giving 2.
    if (records_[i].group == 1 && i > 0) --i;  // its partner
    ++steps;
  }
  return steps;
}

int32_t UndoHistory::redoSteps() const {
  int32_t steps = 0;
  for (size_t i = position_; i < records_.size(); ++i) {
    if (records_[i].group == 1 && i + 1 < records_.size()) ++i;
    ++steps;
  }
  return steps;
}

std::string UndoHistory::caption(bool undo) const {
  if (undo) {
    if (position_ == 0) return std::string(actionName(30));
    // The newest record before the position names the step; for example, action 11 gives "&Undo
    // backspace".
    return "&Undo " + std::string(actionName(records_[position_ - 1].action));
  }
  if (position_ >= records_.size()) return std::string(actionName(31));
  return "&Redo " + std::string(actionName(records_[position_].action));
}

std::optional<Position> Document::insert(Position at, std::string_view t, Action action) {
  lastRecorded_ = false;
  // Clipping brings an out-of-range position into the text before the store sees it.
  at = store_.clip(at);
  const auto end = store_.insert(at, t);
  if (!end) return std::nullopt;
  if (!t.empty()) modified = -1;
  lastRecorded_ = action != Action::None && !t.empty();
  // An insertion record keeps no text: its from and to range is enough to find the text again.
  if (lastRecorded_) history_.add(UndoRecord::Insertion, at, *end, std::string(), action);
  return end;
}

std::optional<Position> Document::insertOwned(Position at, std::string&& t, Action action) {
  lastRecorded_ = false;
  at = store_.clip(at);
  // Tested before the move, since t is not to be read afterwards.
  const bool any = !t.empty();
  const auto end = store_.insertOwned(at, std::move(t));
  if (!end) return std::nullopt;
  if (any) modified = -1;
  lastRecorded_ = action != Action::None && any;
  if (lastRecorded_) history_.add(UndoRecord::Insertion, at, *end, std::string(), action);
  return end;
}

bool Document::removeText(size_t i) {
  UndoRecord& r = history_.record(i);
  const Position from = store_.clip(r.from), to = store_.clip(r.to);
  const uint32_t a = store_.offsetOf(from), b = store_.offsetOf(to);
  // An empty or reversed clipped range removes nothing.
  if (b <= a) return false;
  // When the range covers the whole text, it is taken from the store rather than copied.
  if (a == 0 && b == store_.length()) {
    r.text = store_.takeText();
  } else {
    r.text.assign(store_.bytes(a, b));
    store_.erase(from, to);
  }
  modified = -1;
  return true;
}

std::optional<Position> Document::restoreText(size_t i) {
  UndoRecord& r = history_.record(i);
  const auto end = store_.insertOwned(store_.clip(r.from), std::move(r.text));
  // Reset to a known empty string after the move.
  r.text = std::string();  // back in the store
  if (end) modified = -1;
  return end;
}

bool Document::erase(Position from, Position to, Action action) {
  from = store_.clip(from);
  to = store_.clip(to);
  uint32_t a = store_.offsetOf(from), b = store_.offsetOf(to);
  lastRecorded_ = false;
  // A reversed range is accepted and swapped into order.
  if (b < a) {
    std::swap(from, to);
    std::swap(a, b);
  }
  // An empty range changes nothing, records nothing and leaves lastRecorded_ false.
  if (a == b) return false;
  lastRecorded_ = action != Action::None;
  if (lastRecorded_ && a == 0 && b == store_.length()) {
    // The whole text moves into the history instead of being copied.
    history_.add(UndoRecord::Deletion, from, to, store_.takeText(), action);
  } else {
    if (lastRecorded_) history_.add(UndoRecord::Deletion, from, to, std::string(store_.bytes(a, b)), action);
    store_.erase(from, to);
  }
  modified = -1;
  return true;
}

}  // namespace vespra::editor
