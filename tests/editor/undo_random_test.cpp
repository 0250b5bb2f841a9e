// Random editing with undo and redo (fixed seeds, 5,000 steps each): every
// change must be one recorded step, and undo and redo must bring back every
// earlier text exactly.
#include <gtest/gtest.h>

#include <random>

#include "editor_fixture.h"

namespace vespra::editor::testing {
namespace {

class UndoRandomTest : public EditorTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(UndoRandomTest, UndoAndRedoRestoreEveryText) {
  // Seeding the generator with the test parameter makes each seed replay the same 5,000 steps, so
  // a failure message's step number can be reproduced.
  std::mt19937 rng(GetParam());
  // Takes the generator output modulo n, giving 0..n-1. For example pick(16) chooses the
  // operation: 14 is undo, 15 is redo and 0..13 are edits.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  load("first line\n    second\n\nthird ; comment\nlast");
  send(EDM_SETCTRLKEYS, 1);
  std::vector<std::string> texts{text()};  // texts[k]: after k steps
  size_t position = 0;
  const char* pastes[] = {"x", "two\nlines", "\ttab", "a\rb", "", "end\n"};
  const char* typed = "ab ;\"xyZ";

  for (int step = 0; step < 5000; ++step) {
    // The caret line is chosen before the operation, from the current line count, so it always
    // names an existing line.
    const intptr_t caretLine = pick(static_cast<int>(send(EDM_GETLINECOUNT)));
    const std::string before = text();
    const intptr_t stepsBefore = send(EDM_GETUNDOCOUNT);
    const int op = pick(16);
    if (op == 14) {
      send(EDM_UNDO);
      // Undo with nothing left to undo must leave the text as it is, so position stays at 0.
      if (position > 0) --position;
      ASSERT_EQ(text(), texts[position]) << "undo at step " << step;
      continue;
    }
    if (op == 15) {
      send(EDM_REDO);
      // Redo past the newest saved text must change nothing, so position stops at the last index.
      if (position + 1 < texts.size()) ++position;
      ASSERT_EQ(text(), texts[position]) << "redo at step " << step;
      continue;
    }
    send(EDM_MOVECARET, pick(12), caretLine);
    // One edit in three first selects text, so each operation is also tried on a selection.
    if (pick(3) == 0) keys(pick(2) ? "{S-Down}{S-Right}" : "{S-End}");
    switch (op) {
      case 0: case 1: case 2: send(WM_CHAR, static_cast<unsigned char>(typed[pick(8)])); break;
      case 3: keys("{Enter}"); break;
      case 4: keys("{Back}"); break;
      case 5: keys("{Del}"); break;
      case 6: keys(pick(2) ? "{Tab}" : "{S-Tab}"); break;
      case 7: host.clipboard = pastes[pick(6)]; send(WM_PASTE); break;
      case 8: keys("{C-Back}"); break;
      case 9: send(EDM_BLOCKOP, pick(4), pick(5)); break;
      case 10: send(EDM_UPPERCASE + static_cast<uint32_t>(pick(4)), 0, 1); break;
      case 11: editor->replaceAll(pick(2) ? "a" : "^p", pick(2) ? "AA" : "", pick(2), false); break;
      case 12: send(WM_CUT); break;
      case 13: keys("{Ins}q{Ins}"); break;
    }
    const intptr_t stepsAfter = send(EDM_GETUNDOCOUNT);
    // An operation that changes neither the text nor the undo count is skipped. A text change
    // without a new step, or a new step without a change, reaches the assert below.
    if (text() == before && stepsAfter == stepsBefore) continue;
    ASSERT_EQ(stepsAfter, stepsBefore + 1) << "a change that is not one step, op " << op << " at step " << step;
    // A new step drops every text after position, as a fresh edit drops the redo history. For
    // example, with 6 texts at position 3 this keeps 4, pushes one and moves to position 4.
    texts.resize(position + 1);
    texts.push_back(text());
    position = texts.size() - 1;
    // The editor's undo count must equal the number of steps between the first text and the
    // current one.
    ASSERT_EQ(static_cast<size_t>(stepsAfter), position) << "step " << step;
  }
  // Unwinding every step and then replaying them all checks every saved text in both directions.
  while (position > 0) {
    send(EDM_UNDO);
    ASSERT_EQ(text(), texts[--position]);
  }
  EXPECT_EQ(send(EDM_GETUNDOCOUNT), 0);
  while (position + 1 < texts.size()) {
    send(EDM_REDO);
    ASSERT_EQ(text(), texts[++position]);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoRandomTest, ::testing::Values(1u, 7u, 2024u));

}  // namespace
}  // namespace vespra::editor::testing
