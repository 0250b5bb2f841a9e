/*
 * Turns the editor state and stored text into a PaintPlan. planPaint builds a Planner and calls
 * run, which first decides how much of the picture to redraw. It then appends ops in drawing
 * order: the background fill, the gutter, each row's number, text and bookmark, then selection
 * inverts and grid lines. Text ops keep their bytes back to back in plan.bytes and refer to them
 * by offset and length. describePlan prints a plan one op per line, so tests can compare plans as
 * strings.
 */
#include "paint_plan.h"

#include <algorithm>
#include <cstdio>

#include "text_case.h"

namespace vespra::editor {

namespace {

// Lives for one planPaint call. The referenced objects must outlive it, and ops go into plan in
// the order a host is to draw them.
struct Planner {
  const EditorState& s;
  const TextStore& store;
  const PaintContext& ctx;
  PaintPlan& plan;
  // runs and cells are cleared or reassigned at the start of each row, so nothing carries over
  // from one line to the next.
  std::vector<ColourRun> runs{};
  std::string cells{};  // the line as drawn

  int32_t cw() const { return s.charWidth; }
  int32_t lh() const { return s.lineHeight; }
  int32_t originX() const { return s.textOriginX; }

  // Empty or negative rectangles add no op, so callers may pass widths worked out from margins
  // without checking them.
  void fill(PaintRect r, Colour c, FillPattern pattern = FillPattern::Solid, Colour back = 0) {
    if (r.width <= 0 || r.height <= 0) return;
    plan.ops.push_back({.kind = PaintOpKind::Fill, .pattern = pattern, .rect = r, .colour = c, .back = back});
  }
  void line(PaintRect r, Colour c) { plan.ops.push_back({.kind = PaintOpKind::Line, .rect = r, .colour = c}); }
  void text(int32_t x, int32_t y, std::string_view bytes, Colour c, bool opaque, Colour back, FontStyle font) {
    if (bytes.empty()) return;
    PaintOp op{.kind = PaintOpKind::Text, .font = font, .opaque = opaque, .rect = {}, .colour = c, .back = back};
    // The rect covers one cell per byte, e.g. 5 bytes at charWidth 8 give a width of 40.
    op.rect = {x, y, static_cast<int32_t>(bytes.size()) * cw(), lh()};
    // The op keeps only an offset, so it stays valid when plan.bytes grows; PaintPlan::text reads
    // the bytes back.
    op.textOffset = static_cast<uint32_t>(plan.bytes.size());
    op.textLength = static_cast<uint32_t>(bytes.size());
    plan.bytes.append(bytes);
    plan.ops.push_back(op);
  }

  // Columns whose cells reach into the client area.
  int32_t firstColumnShown() const { return originX() >= 0 ? 0 : -originX() / cw(); }
  // Rounds up, so a partly visible last column counts: width 100, originX 40 and charWidth 8 give
  // (100 - 40 + 7) / 8 = 8, so columns 0 to 7 are shown, the last starting at x 96.
  int32_t endColumnShown() const { return std::max(0, (ctx.width - originX() + cw() - 1) / cw()); }

  // Draws only within the given band, so a one-row repaint redraws just that row's piece of
  // gutter: the coloured margin, then a patterned strip with a black line on its left and a
  // scroll-bar-coloured line on its right.
  void gutter(const PaintRect& band) {
    const int32_t x = originX();
    fill({x - s.leftMargin, band.y, s.leftMargin - 13, band.height}, kGutterColour);
    fill({x - 11, band.y, 9, band.height}, ctx.scrollBarColour, FillPattern::GutterStrip, ctx.highlightColour);
    line({x - 12, band.y, 0, band.height}, kBlack);
    line({x - 2, band.y, 0, band.height}, ctx.scrollBarColour);
  }

  void row(int32_t r) {
    const int32_t lineIndex = s.firstVisibleLine + r;
    if (lineIndex > store.lastLine()) return;
    const int32_t y = r * lh();

    char number[24];
    // Line numbers are 1-based and right-aligned in six characters, drawn without a background
    // over the gutter fill.
    const int n = std::snprintf(number, sizeof number, "%6d", lineIndex + 1);
    text(originX() - s.leftMargin + 4, y, std::string_view(number, static_cast<size_t>(n)), kBlack, false, 0,
         FontStyle::Normal);

    const std::string_view stored = store.bytes(store.lineStart(lineIndex), store.lineEnd(lineIndex));
    cells.assign(stored);
    if (s.showWhitespace) {
      // The replacement is byte for byte, so columns in cells match the stored line; the pilcrow
      // adds one cell after the last column.
      std::replace(cells.begin(), cells.end(), ' ', kMiddleDot);
      cells.push_back(kPilcrow);
    }
    runs.clear();
    // Scanning the stored bytes gives run columns that are valid for cells too, and the appended
    // pilcrow lies past every run.
    if (s.colouring) scanLine(stored, s.colourMode, runs);

    const int32_t from = firstColumnShown(), to = std::min<int32_t>(endColumnShown(), static_cast<int32_t>(cells.size()));
    int32_t column = 0;
    // Draws [start, end) clipped to [from, to). A null run means plain text in textColour, and
    // each stretch becomes its own opaque text op with its own colour and font.
    const auto segment = [&](int32_t start, int32_t end, const ColourRun* run) {
      const int32_t a = std::max(start, from), b = std::min(end, to);
      if (a >= b) return;
      Colour colour = s.textColour;
      FontStyle font = FontStyle::Normal;
      std::string_view bytes = std::string_view(cells).substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
      std::string shown;
      if (run != nullptr) {
        font = run->font;
        colour = run->role == TextRole::Keyword ? s.keywordColour
                 : run->role == TextRole::Comment ? s.commentColour
                                                  : s.stringColour;
        // keywordCase 0 leaves the keyword as typed. Otherwise it is upper-cased first, then 2
        // capitalises it and 3 lowers it.
        if (run->keywordCase && s.keywordCase != 0) {
          // The stored text keeps its case; only the drawn keyword differs.
          shown.assign(cells, static_cast<size_t>(run->column), static_cast<size_t>(run->length));
          toUpper(shown);
          if (s.keywordCase == 2) capitalise(shown);
          if (s.keywordCase == 3) toLower(shown);
          // Clips the recased copy by the offset into the run: a run at column 4 of length 3 with
          // from 5 gives a = 5, b = 7 and shown.substr(1, 2).
          bytes = std::string_view(shown).substr(static_cast<size_t>(a - run->column), static_cast<size_t>(b - a));
        }
      }
      text(originX() + a * cw(), y, bytes, colour, true, s.textBackgroundColour, font);
    };
    // Runs are in order and do not overlap, so alternating gap and run segments covers the line
    // once. The final segment draws whatever follows the last run, including the pilcrow.
    for (const ColourRun& run : runs) {
      segment(column, run.column, nullptr);
      segment(run.column, run.column + run.length, &run);
      column = run.column + run.length;
    }
    segment(column, static_cast<int32_t>(cells.size()), nullptr);

    if (store.hasBookmark(lineIndex))
      plan.ops.push_back({.kind = PaintOpKind::Bookmark,
                          .rect = {originX() - 10, y + 2, 6, lh() - 4},
                          .colour = s.bookmarkColour,
                          .back = kBookmarkOutline});
  }

  void invert(int32_t lineIndex, int32_t fromColumn, int32_t toColumn) {
    const int32_t r = lineIndex - s.firstVisibleLine;
    fromColumn = std::max(fromColumn, firstColumnShown());
    toColumn = std::min(toColumn, endColumnShown());
    if (r < 0 || r >= s.visibleLines || toColumn <= fromColumn) return;
    plan.ops.push_back({.kind = PaintOpKind::Invert,
                        .rect = {originX() + fromColumn * cw(), r * lh(), (toColumn - fromColumn) * cw(), lh()}});
  }

  void selection() {
    // Both ends are clipped into the text and ordered by offset, so a selection made backwards
    // inverts the same cells.
    Position top = store.clip(s.selStart), bottom = store.clip(s.selEnd);
    if (store.offsetOf(bottom) < store.offsetOf(top)) std::swap(top, bottom);
    if (top.line == bottom.line) {
      invert(top.line, top.column, bottom.column);
      return;
    }
    // The line break of every line but the last shows as one more cell.
    const int32_t from = std::max(top.line, s.firstVisibleLine);
    const int32_t to = std::min(bottom.line, s.firstVisibleLine + s.visibleLines - 1);
    for (int32_t l = from; l <= to; ++l) {
      const int32_t start = l == top.line ? top.column : 0;
      // Ending at lineLength + 1 inverts the cell just past the text, which stands for the line
      // break.
      const int32_t end = l == bottom.line ? bottom.column : store.lineLength(l) + 1;
      invert(l, start, end);
    }
  }

  void run() {
    plan.clear();
    plan.width = ctx.width;
    plan.height = ctx.height;
    plan.charWidth = cw();
    plan.lineHeight = lh();
    const bool selected = store.offsetOf(s.selStart) != store.offsetOf(s.selEnd);
    // A changed horizontal scroll, any selection or a missing back buffer forces a full repaint.
    // Otherwise only the band is drawn afresh and the rest of the old picture is kept.
    PaintMode mode = s.hScroll != ctx.lastPaintedHScroll ? PaintMode::Everything : s.paintMode;
    if (selected || !ctx.haveBackBuffer) mode = PaintMode::Everything;

    int32_t rowFrom = 0, rowTo = 0;
    if (mode == PaintMode::CaretLine) {
      rowFrom = rowTo = s.caret.line - s.firstVisibleLine;
      if (rowFrom < 0 || rowFrom >= s.visibleLines) mode = PaintMode::Everything;
    } else if (mode == PaintMode::ViewUpOneLine || mode == PaintMode::ViewDownOneLine) {
      // Moving the old picture is right only when the view moved by exactly
      // that one line since it was painted.
      const int32_t moved = s.firstVisibleLine - s.previousFirstLine;
      if (mode == PaintMode::ViewUpOneLine && moved == 1) {
        // The view moved down the text by one line, so the old picture shifts up one row and only
        // the new bottom row is drawn. The next branch is the mirror case.
        plan.scrollBy = -lh();
        rowFrom = rowTo = s.visibleLines - 1;
      } else if (mode == PaintMode::ViewDownOneLine && moved == -1) {
        plan.scrollBy = lh();
        rowFrom = rowTo = 0;
      } else {
        mode = PaintMode::Everything;
      }
    }
    if (mode == PaintMode::Everything) {
      plan.newBackBuffer = true;
      plan.scrollBy = 0;
      rowFrom = 0;
      // Rows end at the last line or the bottom of the view, whichever comes first, and never
      // below 0: 3 lines from firstVisibleLine 0 give rows 0 to 2.
      rowTo = std::max(0, std::min(store.lastLine() - s.firstVisibleLine, s.visibleLines - 1));
      plan.band = {0, 0, ctx.width, ctx.height};
    } else {
      plan.band = {0, rowFrom * lh(), ctx.width, lh()};
    }

    // Inverts come after the text so that they flip the drawn glyphs.
    fill(plan.band, s.backgroundColour);
    gutter(plan.band);
    for (int32_t r = rowFrom; r <= rowTo; ++r) row(r);
    if (selected) selection();
    if (s.grid)
      for (int32_t i = 1; i <= s.visibleLines; ++i) line({0, i * lh(), ctx.width, 0}, s.gridColour);
  }
};

const char* kindName(PaintOpKind k) {
  switch (k) {
    case PaintOpKind::Fill: return "fill";
    case PaintOpKind::Text: return "text";
    case PaintOpKind::Line: return "line";
    case PaintOpKind::Bookmark: return "bookmark";
    case PaintOpKind::Invert: return "invert";
  }
  return "?";
}

// Prints the low 24 bits as six lower-case hex digits, e.g. kGutterColour gives ffa0ff.
std::string hex(Colour c) {
  char b[8];
  std::snprintf(b, sizeof b, "%06x", c & 0xFFFFFF);
  return b;
}

}  // namespace

// Leaves the sizes untouched; run writes them again for each plan.
void PaintPlan::clear() {
  newBackBuffer = false;
  scrollBy = 0;
  band = {};
  ops.clear();
  bytes.clear();
}

void planPaint(const EditorState& s, const TextStore& store, const PaintContext& context, PaintPlan& plan) {
  Planner{s, store, context, plan}.run();
}

// The header reads like new 640x480 band 0+480, with scroll -16 inserted when the picture moves.
std::string describePlan(const PaintPlan& plan) {
  std::string out = (plan.newBackBuffer ? "new " : "keep ") + std::to_string(plan.width) + "x" +
                    std::to_string(plan.height);
  if (plan.scrollBy != 0) out += " scroll " + std::to_string(plan.scrollBy);
  out += " band " + std::to_string(plan.band.y) + "+" + std::to_string(plan.band.height) + "\n";
  for (const PaintOp& op : plan.ops) {
    const auto& r = op.rect;
    out += kindName(op.kind);
    out += " " + std::to_string(r.x) + "," + std::to_string(r.y);
    switch (op.kind) {
      case PaintOpKind::Text:
        out += std::string(op.font == FontStyle::Bold ? " bold" : op.font == FontStyle::Italic ? " italic" : "") +
               " " + hex(op.colour) + (op.opaque ? "/" + hex(op.back) : "") + " \"" + std::string(plan.text(op)) + "\"";
        break;
      case PaintOpKind::Fill:
        out += " " + std::to_string(r.width) + "x" + std::to_string(r.height) + " " + hex(op.colour);
        if (op.pattern == FillPattern::GutterStrip) out += "/" + hex(op.back) + " strip";
        break;
      case PaintOpKind::Line:
        // Positive width means a horizontal line and anything else a vertical one, matching how
        // line() encodes direction.
        out += r.width > 0 ? " across " + std::to_string(r.width) : " down " + std::to_string(r.height);
        out += " " + hex(op.colour);
        break;
      case PaintOpKind::Bookmark:
      case PaintOpKind::Invert: out += " " + std::to_string(r.width) + "x" + std::to_string(r.height); break;
    }
    out += "\n";
  }
  return out;
}

}  // namespace vespra::editor
