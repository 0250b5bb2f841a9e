// The document below the view: the text store with its line index, the
// undo history and the modified flag. Every change of the text, from one
// typed character to a replace-all, goes through insert() and erase(), which
// record it when given an action; undo and redo replay the records through
// the same store calls without recording.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_store.h"

namespace vespra::editor {

// What the user did; the number is the step's caption (see actionName).
enum class Action : int32_t {
  None = 0,
  InputText = 1,
  NewLine = 2,
  Tab = 3,
  InputAndReplace = 4,
  Paste = 5,
  UpperCase = 6,
  Capitalize = 7,
  LowerCase = 8,
  ToggleCase = 9,
  Cut = 10,
  Backspace = 11,
  Delete = 12,
  PasteOver = 13,
  Indent = 14,
  Outdent = 15,
  Comment = 16,
  Uncomment = 17,
  SortAscending = 18,
  SortAscendingNoCase = 19,
  SortDescending = 20,
  SortDescendingNoCase = 21,
  Replace = 22,
  ReplaceAll = 23,
};

// The name shown in the Edit menu; codes 30 and 31 are the empty captions.
std::string_view actionName(int32_t code);

struct UndoRecord {
  enum Kind : int32_t { Insertion = 1, Deletion = 2 };
  Kind kind = Insertion;
  int32_t group = 0;  // 1: undone and redone together with the record before it
  Position from, to;
  int32_t action = 0;
  // The bytes inserted or removed while they are out of the store: a
  // deletion's from the start, an insertion's once it is undone.
  std::string text;
};

class UndoHistory {
 public:
  void clear();
  // Cuts the redo tail, then appends.
  void add(UndoRecord::Kind kind, Position from, Position to, std::string text, Action action);
  void groupNewest();

  size_t count() const { return records_.size(); }
  size_t position() const { return position_; }
  void setPosition(size_t p) { position_ = p; }
  UndoRecord& record(size_t i) { return records_[i]; }
  const UndoRecord& record(size_t i) const { return records_[i]; }

  // Steps, not records: a grouped pair counts once.
  int32_t undoSteps() const;
  int32_t redoSteps() const;
  // "&Undo " / "&Redo " and the step's name, or "Nothing to &undo" / "Nothing to &redo".
  std::string caption(bool undo) const;

 private:
  std::vector<UndoRecord> records_;
  size_t position_ = 0;
};

class Document {
 public:
  explicit Document(uint32_t maxLength) : store_(maxLength) {}

  TextStore& store() { return store_; }
  const TextStore& store() const { return store_; }
  UndoHistory& history() { return history_; }
  const UndoHistory& history() const { return history_; }

  int32_t modified = 0;  // 0 unchanged, -1 changed since the owner last reset it

  // Inserts normalised text; records it unless action is None. Nothing when
  // the text would outgrow the store.
  std::optional<Position> insert(Position at, std::string_view normalised, Action action);
  // The same for a text the caller gives away: the history keeps it
  // without a copy.
  std::optional<Position> insertOwned(Position at, std::string&& normalised, Action action);
  // Removes the bytes between two positions (in either order); records them
  // unless action is None. False when there was nothing to remove.
  bool erase(Position from, Position to, Action action);
  // Undo and redo: removeText takes a record's range out of the store into
  // the record, restoreText puts the record's text back at its start.
  bool removeText(size_t record);
  std::optional<Position> restoreText(size_t record);

  // Ties the record the last insert or erase made to the one before it:
  // one step for undo. Nothing when that call recorded nothing.
  void groupWithPrevious() {
    if (lastRecorded_) history_.groupNewest();
  }

 private:
  bool lastRecorded_ = false;
  TextStore store_;
  UndoHistory history_;
};

}  // namespace vespra::editor
