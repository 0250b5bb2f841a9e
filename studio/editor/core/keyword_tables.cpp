/*
 * Builds case-folded keyword tables and answers membership tests against them. Each word passes
 * through toUpper, is sorted by byte value and is appended to one block_ string, with starts_
 * holding each word's offset. first_ and last_ keep, for each class of first character, the index
 * range of that class's words. A lookup folds its query the same way and compares it only against
 * that range. The three tables are function-local statics, built once on first use.
 */
#include "keyword_tables.h"

#include <algorithm>

#include "text_case.h"

namespace vespra::editor {

KeywordTable::KeywordTable(std::initializer_list<std::string_view> words) {
  // Words are folded before sorting, so the order is the byte order of the stored uppercase forms.
  std::vector<std::string> sorted;
  for (auto w : words) {
    std::string upper(w);
    toUpper(upper);
    sorted.push_back(std::move(upper));
  }
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return std::string_view(a) < std::string_view(b);  // by byte value
  });
  // Every class starts empty as 0..-1, which makes the lookup loop run zero times.
  for (int c = 0; c < kClasses; ++c) {
    first_[c] = 0;
    last_[c] = -1;
  }
  for (size_t i = 0; i < sorted.size(); ++i) {
    // starts_ gains one offset per word plus a final one after the loop. Word i therefore lies
    // between starts_[i] and starts_[i+1].
    starts_.push_back(static_cast<uint32_t>(block_.size()));
    block_ += sorted[i];
    const int c = classOf(static_cast<unsigned char>(sorted[i][0]));
    // A word whose first character falls outside the classes is still stored in block_, but no
    // lookup can reach it.
    if (c >= kClasses) continue;
    // The range spans from the first to the last sorted word of the class. A word of another class
    // inside it only costs one comparison, because a match must equal the whole word.
    if (last_[c] < 0) first_[c] = static_cast<int32_t>(i);
    last_[c] = static_cast<int32_t>(i);
  }
  starts_.push_back(static_cast<uint32_t>(block_.size()));
}

// Expects a word that is already folded, since it is compared byte for byte against folded
// entries. An empty word, or a first character outside the classes, is rejected before any scan.
bool KeywordTable::containsUpper(std::string_view w) const {
  if (w.empty()) return false;
  const int c = classOf(static_cast<unsigned char>(w[0]));
  if (c >= kClasses) return false;
  for (int32_t i = first_[c]; i <= last_[c]; ++i)
    if (word(static_cast<size_t>(i)) == w) return true;
  return false;
}

// Folds a copy of the word with the same toUpper the tables used, then scans the range.
bool KeywordTable::contains(std::string_view w) const {
  std::string upper(w);
  toUpper(upper);
  return containsUpper(upper);
}

const KeywordTable& scriptKeywords() {
  // Built on the first call and then kept. C++ initialises a function-local static once, even when
  // first calls run concurrently.
  static const KeywordTable table{
    "CONSOLE", "APP", "INCLUDE", "TRUE", "FALSE", "CONST", "STATIC", "BOOLEAN", "BYTE", "SHORT", "INT", "LONG",
    "FLOAT", "DOUBLE", "CHAR", "STRING", "ENUM", "MOD", "NOT", "AND", "OR", "XOR", "DECLARE", "FUNCTION",
    "BYREF", "AS", "TYPE", "ABSTRACT", "FINAL", "CLASS", "EXTENDS", "PRIVATE", "PROTECTED", "INTERFACE",
    "OVERRIDE", "VIRTUAL", "METHOD", "CONSTRUCTOR", "CAST", "CLONE", "COMPARE", "OPERATOR", "RENDER", "UPDATE",
    "INSTINCT", "BEHAVIOR", "DESTRUCTOR", "PROPERTY", "GET", "SET", "DEFAULT", "IMPLEMENT", "NULL", "THIS",
    "TASK", "NEW", "INHERITED", "DECR", "INCR", "SWAP", "GOTO", "NAMESPACE", "SCOPE", "WITH", "IF", "THEN",
    "ELSEIF", "ELSE", "WEND", "SELECT", "CASE", "DO", "LOOP", "TIMES", "WHILE", "UNTIL", "FOR", "TO", "DOWNTO",
    "STEP", "NEXT", "EACH", "IN", "VISIT", "THROW", "TRY", "CATCH", "FINALLY", "PREPARE", "RETURN", "ITERATE",
    "EXIT", "END", "OBJECT", "EXCEPTION", "ENTITY", "ENTITY3D", "MESSAGE", "RNG", "DATABANK", "COLLECTION",
    "BITARRAY", "ARRAY", "MATRIX", "VECTOR", "HASHTABLE", "LIST", "MAP", "TREE", "STACK", "QUEUE", "DEQUE",
    "SINGLELINKLIST", "DOUBLELINKLIST", "SKIPLIST", "BINARYTREE", "BINARYSEARCHTREE", "SPLAYTREE",
    "REDBLACKTREE", "PRIORITYQUEUE", "PRIORITYQUEUEEX", "STREAM", "PARSER", "DRIVE", "FILE", "PRINTER", "TCP",
    "UDP", "FTP", "DATABASE", "RECORDSET", "XML", "SHAPE", "TEXTURE", "SPRITE", "FONT", "CHARSET", "TEXT",
    "TEXTMAP", "LAYER", "TEXTLAYER", "BITMAPLAYER", "LIGHT", "FOG", "FONT3D", "TEXT3D", "AUDIO",
  };
  return table;
}

const KeywordTable& htmlWords() {
  // The constructor sorts the list, so new entries may go anywhere in it.
  static const KeywordTable table{
    "A", "ABBR", "ACCESSKEY", "ACRONYM", "ACTION", "ADDRESS", "ALIGN", "ALINK", "ALT", "APPLET", "ARCHIVE",
    "AREA", "AU", "AXIS", "B", "BACKGROUND", "BANNER", "BASE", "BASEFONT", "BGCOLOR", "BGSOUND", "BIG", "BLINK",
    "BLOCKQUOTE", "BODY", "BORDER", "BORDERCOLORLIGHT", "BOTTOM", "BQ", "BR", "BUTTON", "CAPTION", "CDATA",
    "CELLPADDING", "CELLSPACING", "CENTER", "CHAR", "CHAROFF", "CHARSET", "CHECKED", "CITE", "CLASS", "CLASSID",
    "CLEAR", "CODE", "CODEBASE", "CODETYPE", "COL", "COLGROUP", "COLOR", "COLS", "COLSPAN", "COMMENT",
    "CONTENT", "COORDS", "DAT", "DATA", "DATETIME", "DECLARE", "DD", "DEFER", "DFN", "DEL", "DIR", "DISABLED",
    "DISABLES", "DIV", "DL", "DOCTYPE", "DT", "EM", "EMBED", "FACE", "FIG", "FIELDSET", "FN", "FONT", "FORM",
    "FRAME", "FRAMEBORDER", "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD", "HEADERS", "HEIGHT", "HIGH",
    "HR", "HREF", "HREFLANG", "HSPACE", "HTML", "HTTP-EQUIV", "I", "ID", "IFRAME", "IMG", "INPUT", "INS",
    "ISMAP", "JUSTIFY", "KBD", "LABEL", "LANG", "LANGUAGE", "LEGEND", "LEFT", "LEFTMARGIN", "LI", "LINK",
    "LISTING", "LONGDESC", "LOOP", "LOW", "MAP", "MARGINHEIGHT", "MARGINLEFT", "MARGINRIGHT", "MARGINWIDTH",
    "MARQUEE", "MAXLENGTH", "MEDIA", "MENU", "META", "METHOD", "MIDDLE", "MULTICOL", "NAME", "NEXTID", "NOBR",
    "NOFRAMES", "NORESIZE", "NOSAVE", "NOSCRIPT", "NOSHADE", "NOTE", "NOWRAP", "OBJECT", "OL", "ONBLUR",
    "ONCHANGE", "ONFOCUS", "ONLOAD", "ONMOUSEOUT", "ONMOUSEOVER", "ONMOUSEUP", "ONSELECT", "ONUNLOAD",
    "OPTGROUP", "OPTION", "OVERLAY", "P", "PARAM", "PERSON", "PLAINTEXT", "PLUGINSPAGE", "PRE", "PROFILE",
    "PUBLIC", "Q", "QUALITY", "RANGE", "READONLY", "RECT", "REF", "REL", "RESET", "REV", "RIGHT", "RIGHTMARGIN",
    "ROW", "ROWS", "ROWSPAN", "S", "SAMP", "SCHEME", "SCOPE", "SCRIPT", "SCRIPTA", "SCROLLING", "SELECT",
    "SELECTED", "SHAPE", "SIZE", "SMALL", "SOUND", "SPACER", "SPAN", "SRC", "STANDBY", "STRIKE", "STRONG",
    "STYLE", "SUB", "SUBMIT", "SUMMARY", "SUP", "TAB", "TABINDEX", "TABLE", "TARGET", "TBODY", "TD", "TEXT",
    "TEXTAREA", "TFOOT", "TH", "THEAD", "TITLE", "TOP", "TOPMARGIN", "TR", "TT", "TYPE", "U", "UL", "URL",
    "USEMAP", "VALIGN", "VALUE", "VALUETYPE", "VAR", "VLINK", "VSPACE", "WBR", "WIDTH", "WRAP", "XMP",
  };
  return table;
}

// "#INCLUDE" appears twice in the list the control has always used; a
// duplicate changes nothing in a membership test.
const KeywordTable& resourceScriptWords() {
  // The leading '#' stays part of each word, so a lookup must include it to match.
  static const KeywordTable table{
    "#INCLUDE", "#DEFINE", "#ELIF", "#ELSE", "#ENDIF", "#IF", "#IFDEF", "#IFNDEF", "#INCLUDE", "#PRAGMA",
    "#UNDEF", "ACCELERATOR", "ACCELERATORS", "ALT", "ANICURSOR", "ANIICON", "ASCII", "AUTO3STATE",
    "AUTOCHECKBOX", "AUTORADIOBUTTON", "AVI", "BEDIT", "BEGIN", "BITMAP", "BLOCK", "BUTTON", "CAPTION",
    "CHARACTERISTICS", "CHECKBOX", "CHECKED", "CLASS", "COMBOBOX", "CONTROL", "CTEXT", "CURSOR",
    "DEFPUSHBUTTON", "DIALOG", "DIALOGEX", "DISCARDABLE", "DLGINCLUDE", "DLGINIT", "EDIT", "EDITTEXT", "END",
    "EXSTYLE", "FILEFLAGS", "FILEFLAGSMASK", "FILEOS", "FILESUBTYPE", "FILETYPE", "FILEVERSION", "FIXED",
    "FONT", "FONTDIR", "GRAYED", "GROUP_CURSOR", "GROUP_ICON", "GROUPBOX", "HELP", "ICON", "IEDIT", "IMPURE",
    "INACTIVE", "LANGUAGE", "LISTBOX", "LOADONCALL", "LTEXT", "MAINMENU", "MENU", "MENUBARBREAK", "MENUBREAK",
    "MENUEX", "MENUITEM", "MESSAGETABLE", "MOVEABLE", "NOINVERT", "NONSHARED", "NOT", "OBJECTS", "OWNERDRAW",
    "PLUGPLAY", "POPUP", "PRELOAD", "PRODUCTVERSION", "PURE", "PUSHBOX", "PUSHBUTTON", "RADIOBUTTON", "RCDATA",
    "RTEXT", "SCROLLBAR", "SEPARATOR", "SHARED", "SHIFT", "STATE3", "STATIC", "STRING", "STRINGTABLE", "STYLE",
    "SOUND", "USERBUTTON", "VALUE", "VERSION", "VERSIONINFO", "VIRTKEY", "VS_VERSION_INFO", "WAVE", "VXD",
  };
  return table;
}

}  // namespace vespra::editor
