// Operations on stretches of text: case changes, the line operations
// (comment, uncomment, indent, outdent, sort), word count, and find and
// replace. Each change is one undo step: a recorded deletion and a grouped
// insertion.
#include <algorithm>
#include <string>
#include <vector>

#include "editor.h"
#include "text_case.h"
#include "text_normalise.h"
#include "word_bytes.h"

namespace vespra::editor {

namespace {

// "^P" in either case is a line break; "^^P" is "^P" itself.
std::string applyEscapes(std::string_view t) {
  // For example, "a^^Pb^pc" becomes "a^Pb", then CR LF, then "c"; a "^^" followed by anything else
  // is copied as two carets.
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const auto isP = [&](size_t k) { return k < t.size() && (t[k] == 'P' || t[k] == 'p'); };
    // The P keeps its case, so "^^p" gives "^p".
    if (t[i] == '^' && i + 1 < t.size() && t[i + 1] == '^' && isP(i + 2)) {
      out += '^';
      out += t[i + 2];
      i += 2;
    } else if (t[i] == '^' && isP(i + 1)) {
      out += "\r\n";
      i += 1;
    } else {
      out += t[i];
    }
  }
  return out;
}

// Word bytes of the word count.
bool countsInWord(unsigned char b) {
  // Letters, underscore, backtick, apostrophe, hyphen and the listed bytes from 146 up continue a
  // word.
  return (b >= 'A' && b <= 'Z') || b == '_' || b == '`' || (b >= 'a' && b <= 'z') || b == '\'' || b == '-' ||
         b == 146 || b == 180 || (b >= 192 && b <= 214) || (b >= 216 && b <= 222) || (b >= 224 && b <= 246) ||
         b >= 248;
}
bool startsWord(unsigned char b) {
  // A word can start on any of those bytes except the apostrophe, hyphen, underscore, backtick and
  // byte 180.
  return countsInWord(b) && b != '\'' && b != '-' && b != '_' && b != '`' && b != 180;
}
bool isVowel(unsigned char b) {
  // countWords counts a one-byte word only when its byte is in this set.
  switch (b) {
    case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y':
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
    case 192: case 193: case 196: case 197: case 198: case 200: case 201: case 210: case 211: case 214:
    case 216: case 221: case 224: case 225: case 228: case 229: case 230: case 232: case 233: case 242:
    case 243: case 246: case 248: case 253:
      return true;
    default: return false;
  }
}

// Splits on CR LF only, so a lone CR stays inside its line; the result is never empty, and
// "a\r\nb\r\n" gives "a", "b" and "". The views point into t, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view t) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = t.find("\r\n"); i != std::string_view::npos; i = t.find("\r\n", start)) {
    lines.push_back(t.substr(start, i - start));
    start = i + 2;
  }
  lines.push_back(t.substr(start));
  return lines;
}

bool lessNoCase(std::string_view a, std::string_view b) {
  // Bytes are compared as unsigned values after upperByte, so high bytes sort after ASCII.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(upperByte(x)) < static_cast<unsigned char>(upperByte(y));
  });
}
bool lessBytes(std::string_view a, std::string_view b) { return a < b; }

// Case-folded copy for searches that ignore case.
std::string folded(std::string_view t) {
  std::string out(t);
  toUpper(out);
  return out;
}

}  // namespace

void Editor::convertCase(uint32_t msg) {
  if (s_.readOnly || !hasSelection()) return;
  std::string text = getText(true);
  Action action = Action::UpperCase;
  // Any message other than the three listed toggles the case.
  switch (msg) {
    case EDM_UPPERCASE: toUpper(text); break;
    case EDM_CAPITALIZE: capitalise(text); action = Action::Capitalize; break;
    case EDM_LOWERCASE: toLower(text); action = Action::LowerCase; break;
    default: toggleCase(text); action = Action::ToggleCase; break;
  }
  // The deletion leaves the caret at the selection's start, where the converted text goes in.
  deleteSelection(Action::Delete);
  // Behind the converted text, or before a single converted byte.
  if (insertAtCaret(text, text.size() > 1, action)) doc_.groupWithPrevious();
  deselect();
  s_.paintMode = PaintMode::Everything;
  refresh(true);
}

void Editor::lineOperation(int op, int order) {
  // Nothing happens on read-only or empty text.
  if (s_.readOnly || store_.length() == 0) return;
  const Position caret = s_.caret;
  Position top = store_.clip(s_.selStart), bottom = store_.clip(s_.selEnd);
  // top becomes the earlier end, whichever of the two is the anchor.
  if (top.line > bottom.line || (top.line == bottom.line && top.column > bottom.column)) std::swap(top, bottom);
  const int32_t t = top.line, u = bottom.line, ct = top.column, cu = bottom.column;
  // The selection is widened to whole lines, from the start of the first to the end of the last;
  // the old columns ct and cu are kept so the selection can be restored.
  s_.selStart = {0, t};
  s_.selEnd = {store_.lineLength(u), u};
  s_.paintMode = PaintMode::Everything;

  int32_t shift = 0;
  Action action = Action::None;
  std::string result;
  // The widened selection can still be empty, on a single empty line; only the restoring below
  // then runs.
  if (hasSelection()) {
    const std::string_view block = store_.bytes(store_.offsetOf(s_.selStart), store_.offsetOf(s_.selEnd));
    std::vector<std::string_view> lines = splitLines(block);
    // A negative tabWidth counts as 0.
    const int32_t tw = std::max(0, s_.tabWidth);
    std::vector<std::string> out;
    out.reserve(lines.size());
    bool changes = true;
    switch (op) {
      case 0:
        action = Action::Comment;
        shift = 1;
        // Empty lines stay empty; every other line gets a ";" in front.
        for (auto l : lines) out.push_back(l.empty() ? std::string() : ";" + std::string(l));
        break;
      case 1:
        action = Action::Uncomment;
        shift = -1;
        for (auto l : lines) {
          std::string s(l);
          // Only the first ";" after the leading spaces is removed; a line without one is kept as
          // it is.
          const size_t first = s.find_first_not_of(' ');
          if (first != std::string::npos && s[first] == ';') s.erase(first, 1);
          out.push_back(std::move(s));
        }
        break;
      case 2:
        action = Action::Indent;
        shift = tw;
        for (auto l : lines) out.push_back(l.empty() ? std::string() : std::string(static_cast<size_t>(tw), ' ') + std::string(l));
        break;
      case 3: {
        action = Action::Outdent;
        shift = -1;
        const std::string full(static_cast<size_t>(tw), ' ');
        // With tabWidth 4, the lines "    a" and "  b" set someShort, so each line loses one
        // blank; only when every non-empty line starts with four blanks do all lose four.
        bool blocked = false, someShort = false;
        for (auto l : lines) {
          if (l.empty()) continue;
          const bool hasFull = l.substr(0, full.size()) == full;
          if (!hasFull && l[0] != ' ') blocked = true;
          if (!hasFull) someShort = true;
        }
        // A line that starts with no blank at all stops the outdent.
        if (blocked || tw == 0) return;
        const size_t cut = someShort ? 1 : static_cast<size_t>(tw);
        for (auto l : lines) out.push_back(l.empty() ? std::string() : std::string(l.substr(cut)));
        break;
      }
      default: {
        // Fewer than two lines leave nothing to sort, and the text is untouched.
        if (lines.size() < 2) {
          changes = false;
          break;
        }
        static constexpr Action kSorts[] = {Action::SortAscending, Action::SortAscendingNoCase,
                                            Action::SortDescending, Action::SortDescendingNoCase};
        // order 0 and 1 sort ascending, and 2 and 3 descending; even values compare bytes, odd
        // values ignore case.
        action = kSorts[order];
        const auto less = order % 2 == 0 ? lessBytes : lessNoCase;
        if (order < 2)
          std::stable_sort(lines.begin(), lines.end(), less);
        else
          std::stable_sort(lines.begin(), lines.end(), [&](std::string_view a, std::string_view b) { return less(b, a); });
        for (auto l : lines) out.emplace_back(l);
        break;
      }
    }
    if (changes) {
      // Lines are joined with CR LF and get no break after the last one, because the block ended
      // at a line end.
      for (size_t i = 0; i < out.size(); ++i) {
        if (i) result += "\r\n";
        result += out[i];
      }
      deleteSelection(Action::Delete);
      if (insertAtCaret(result, true, action)) doc_.groupWithPrevious();
    }
  }
  // The caret and the old selection move by shift on their own lines, so after a comment each sits
  // one column further right; negative results stop at 0.
  s_.caret = store_.clip({std::max(0, caret.column + shift), caret.line});
  s_.selStart = store_.clip({std::max(0, ct + shift), t});
  s_.selEnd = store_.clip({std::max(0, cu + shift), u});
  s_.paintMode = PaintMode::Everything;
  refresh(true);
}

intptr_t Editor::countWords(bool selectionOnly) const {
  const std::string text = getText(selectionOnly);
  intptr_t count = 0;
  // Bytes that cannot start a word are skipped; a word then runs over every following byte that
  // continues one.
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!startsWord(b)) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && countsInWord(static_cast<unsigned char>(text[end]))) ++end;
    // In "a b cd", "a" and "cd" count, giving 2, while "b" does not.
    if (end - i > 1 || isVowel(b)) ++count;
    i = end;
  }
  return count;
}

intptr_t Editor::find(std::string_view what, bool up, bool matchCase, bool wholeWord, bool show) {
  // Escapes are applied before folding, so "^p" is still a line break when case is ignored.
  const std::string pattern = matchCase ? applyEscapes(what) : folded(applyEscapes(what));
  // Returns 0 for an empty pattern or for one longer than the whole text.
  if (pattern.empty() || pattern.size() > store_.length()) return 0;
  const std::string foldedText = matchCase ? std::string() : folded(store_.text());
  const std::string_view text = matchCase ? store_.text() : std::string_view(foldedText);
  const auto alnum = [&](size_t i) { return isAlphanumeric1252(static_cast<unsigned char>(text[i])); };
  const auto whole = [&](size_t at) {
    // A match that ends at the end of the text has nothing after it to check.
    return !wholeWord || ((at == 0 || !alnum(at - 1)) && (at + pattern.size() >= text.size() || !alnum(at + pattern.size())));
  };
  size_t found = std::string_view::npos;
  if (!up) {
    // Searching down starts at the caret, so a match that begins right there is found; after a
    // match the caret sits at its end, and the next search goes on from there.
    for (size_t at = text.find(pattern, store_.offsetOf(s_.caret)); at != std::string_view::npos;
         at = text.find(pattern, at + 1))
      if (whole(at)) {
        found = at;
        break;
      }
  } else {
    // Entirely before the ordered start of the selection (the caret when
    // nothing is selected).
    uint32_t limit = std::min(store_.offsetOf(s_.selStart), store_.offsetOf(s_.selEnd));
    if (!hasSelection()) limit = store_.offsetOf(s_.caret);
    if (limit >= pattern.size()) {
      // rfind from limit - size finds only matches that end at or before limit: with limit 10 and
      // a 3-byte pattern, the last start tried is 7.
      for (size_t at = text.rfind(pattern, limit - pattern.size()); at != std::string_view::npos;
           at = at == 0 ? std::string_view::npos : text.rfind(pattern, at - 1))
        if (whole(at)) {
          found = at;
          break;
        }
    }
  }
  if (found == std::string_view::npos) return 0;
  s_.selStart = store_.positionOf(found);
  s_.selEnd = s_.caret = store_.positionOf(found + pattern.size());
  if (show) {
    const int32_t bottom = std::max(0, store_.lastLine() - s_.visibleLines + 1);
    // The match's line goes one row below the top, but the view never starts past the last full
    // screen.
    s_.firstVisibleLine = std::clamp(s_.selStart.line - 1, 0, bottom);
    refresh(false);
  }
  // The result is the match's offset plus 1, so 0 can mean that nothing was found.
  return static_cast<intptr_t>(found) + 1;
}

intptr_t Editor::replaceAll(std::string_view what, std::string_view with, bool matchCase, bool wholeWord,
                            const bool* cancel) {
  const std::string raw = applyEscapes(what);
  const std::string pattern = matchCase ? raw : folded(raw);
  if (pattern.empty() || pattern.size() > store_.length()) return 0;
  const std::string_view original = store_.text();
  const std::string foldedText = matchCase ? std::string() : folded(original);
  const std::string_view text = matchCase ? original : std::string_view(foldedText);
  const auto alnum = [&](size_t i) { return isAlphanumeric1252(static_cast<unsigned char>(text[i])); };
  const auto whole = [&](size_t at) {
    return !wholeWord || ((at == 0 || !alnum(at - 1)) && (at + pattern.size() >= text.size() || !alnum(at + pattern.size())));
  };
  // Occurrences never overlap: the next search starts behind an accepted one.
  const auto next = [&](size_t at, bool accepted) { return text.find(pattern, accepted ? at + pattern.size() : at + 1); };
  // A set cancel flag only counts the occurrences a replacement would take and changes nothing,
  // even in read-only text.
  if (cancel != nullptr && *cancel) {
    intptr_t count = 0;
    for (size_t at = text.find(pattern); at != std::string_view::npos;) {
      const bool ok = whole(at);
      count += ok ? 1 : 0;
      at = next(at, ok);
    }
    return count;
  }
  if (s_.readOnly) return 0;
  const auto replacement =
      normaliseText(applyEscapes(with), {.tabWidth = s_.tabWidth, .maxLength = store_.maxLength()});
  // A replacement that cannot be normalised replaces nothing.
  if (!replacement) return 0;
  intptr_t count = 0;
  std::string result;
  result.reserve(original.size() + original.size() / 8);
  size_t from = 0;
  // Matches are located in the searched text, but the kept pieces between them come from original,
  // so bytes outside the matches keep their case.
  for (size_t at = text.find(pattern); at != std::string_view::npos;) {
    const bool ok = whole(at);
    if (ok) {
      result.append(original.substr(from, at - from));
      result.append(*replacement);
      from = at + pattern.size();
      ++count;
      // The size is also checked after each replacement, so a growing result stops as soon as it
      // passes maxLength; the text is still unchanged at that point.
      if (result.size() > store_.maxLength()) {
        host_.beep();
        return 0;
      }
    }
    at = next(at, ok);
  }
  // When no occurrence is accepted, the text is left alone.
  if (count == 0) return 0;
  result.append(original.substr(from));
  if (result.size() > store_.maxLength()) {
    host_.beep();
    return 0;
  }

  const Position caret = s_.caret;
  const int32_t first = s_.firstVisibleLine;
  const Position end{store_.lineLength(store_.lastLine()), store_.lastLine()};
  // All bookmarks are cleared, because the whole text is rewritten.
  store_.clearBookmarks();
  if (result.empty()) {
    // Emptying the text is still one step that undo takes back.
    eraseRange({0, 0}, end, Action::ReplaceAll);
  } else {
    // The old text is erased and the new one inserted at {0, 0}, grouped so that undo takes both
    // back together.
    eraseRange({0, 0}, end, Action::Delete);
    if (doc_.insertOwned(Position{0, 0}, std::move(result), Action::ReplaceAll)) doc_.groupWithPrevious();
  }
  // The caret and the top line return to where they were, held inside the new text.
  s_.caret = store_.clip(caret);
  deselect();
  s_.firstVisibleLine = std::min(first, store_.lastLine());
  s_.paintMode = PaintMode::Everything;
  showCaretLine();
  refresh(true);
  return count;
}

}  // namespace vespra::editor
