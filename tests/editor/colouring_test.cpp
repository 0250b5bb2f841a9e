// The line scanner and the keyword tables: tables of lines with the colour
// runs they must give. A run is written role, column, "+", length and the
// font: K keyword, C comment, S string; b bold, i italic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyword_tables.h"
#include "line_scanner.h"
#include "text_case.h"

namespace vespra::editor {
namespace {

std::string runsOf(std::string_view line, ColourMode mode) {
  std::vector<ColourRun> runs;
  scanLine(line, mode, runs);
  std::string out;
  for (const auto& r : runs) {
    if (!out.empty()) out += ' ';
    out += r.role == TextRole::Keyword ? 'K' : r.role == TextRole::Comment ? 'C' : 'S';
    out += std::to_string(r.column) + "+" + std::to_string(r.length);
    if (r.font == FontStyle::Bold) out += 'b';
    if (r.font == FontStyle::Italic) out += 'i';
  }
  return out;
}

struct Case {
  const char* line;
  const char* runs;
};

void check(ColourMode mode, std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(runsOf(c.line, mode), c.runs) << "line: " << c.line;
}

TEST(LineScanner, Script) {
  check(ColourMode::Script, {
      {"function foo(a as int)", "K0+8b K15+2b K18+3b"},
      {"  If x Then ; the rest", "K2+2b K7+4b C12+10i"},
      {"print \"a;b\" ; c", "S6+5 C12+3i"},          // no comment inside a string
      {"s = \"open ; to the end", "S4+18"},           // an unclosed string colours the rest
      {"end;", "C3+1i"},                                // a word touching the comment mark
      {"if\"x\" then", "S2+3 K6+4b"},                   // or a quote is not looked up
      {"entity3d ENTITY3D Entity3d", "K0+8b K9+8b K18+8b"},
      {"_if if_ #include $if", ""},                     // word characters glue to the word
      {"\xE9if if\xC9 caf\xE9", "K1+2b K4+2b"},         // accented letters end words
      {"\xFFwhile", "K1+5b"},
      {"wend", "K0+4b"},
      {"", ""},
      {";", "C0+1i"},
      {"\"\"", "S0+2"},
  });
}

TEST(LineScanner, Html) {
  check(ColourMode::Html, {
      {"<a href=\"x.htm\">text and table</a>", "K1+1b K3+4b S8+7 K32+1b"},
      {"<meta http-equiv=\"refresh\">", "K1+4b K6+10b S17+9"},
      {"table tr td", ""},                              // outside tags nothing is coloured
      {"body <b", "K6+1b"},                             // a tag left open at the line end
      {"<p class=\"open", "K1+1b K3+5b S9+5"},
      {"&lt; <td>&amp;</td>", "K6+2b K16+2b"},           // entities are text
      {"\"a\" <TABLE BORDER=1>", "K5+5b K11+6b"},        // a quote outside a tag is text
      {"<h1><hx>", "K1+2b"},
  });
}

TEST(LineScanner, ResourceScript) {
  check(ColourMode::ResourceScript, {
      {"#include \"res.h\"", "K0+8 S9+7"},              // not bold, shown as typed
      {"// a comment", "C0+12"},
      {"BEGIN // x", "K0+5 C6+4"},
      {"dialogex DIALOG a/b", "K0+8 K9+6"},
      {"END/", ""},                                     // a single slash does not end a word
      {"#pragma once \"x", "K0+7 S13+2"},
  });
}

TEST(LineScanner, PlainModeColoursNothing) { EXPECT_EQ(runsOf("function \"x\" ; y", ColourMode::Plain), ""); }

TEST(KeywordTables, SizesAndMembership) {
  EXPECT_EQ(scriptKeywords().size(), 147u);
  EXPECT_EQ(htmlWords().size(), 232u);
  EXPECT_EQ(resourceScriptWords().size(), 108u);
  struct Word { const KeywordTable& table; const char* word; bool in; };
  const Word words[] = {
      {scriptKeywords(), "priorityqueueex", true}, {scriptKeywords(), "PRIORITYQUEU", false},
      {scriptKeywords(), "AUDIO", true},           {scriptKeywords(), "", false},
      {htmlWords(), "Http-Equiv", true},           {htmlWords(), "H7", false},
      {resourceScriptWords(), "vs_version_info", true}, {resourceScriptWords(), "#include", true},
      {resourceScriptWords(), "VXD", true},        {resourceScriptWords(), "_VXD", false},
  };
  for (const auto& w : words) EXPECT_EQ(w.table.contains(w.word), w.in) << w.word;
}

TEST(TextCase, ConversionsFollowTheLatin1Rules) {
  struct Case { const char* in; const char* upper; const char* lower; const char* toggled; const char* capitalised; };
  const Case cases[] = {
      {"abc XYZ", "ABC XYZ", "abc xyz", "ABC xyz", "Abc Xyz"},
      {"\xE0\xF7\xFF\xC0\xD7", "\xC0\xF7\xFF\xC0\xD7", "\xE0\xF7\xFF\xE0\xD7", "\xC0\xF7\xFF\xE0\xD7",
       "\xC0\xF7\xFF\xE0\xD7"},
      {"o'neil-SMITH a1b", "O'NEIL-SMITH A1B", "o'neil-smith a1b", "O'NEIL-smith A1B", "O'neil-smith A1B"},
      {"\xFFword", "\xFFWORD", "\xFFword", "\xFFWORD", "\xFFword"},
  };
  for (const auto& c : cases) {
    std::string u = c.in, l = c.in, t = c.in, k = c.in;
    toUpper(u);
    toLower(l);
    toggleCase(t);
    capitalise(k);
    EXPECT_EQ(u, c.upper) << c.in;
    EXPECT_EQ(l, c.lower) << c.in;
    EXPECT_EQ(t, c.toggled) << c.in;
    EXPECT_EQ(k, c.capitalised) << c.in;
  }
}

}  // namespace
}  // namespace vespra::editor
