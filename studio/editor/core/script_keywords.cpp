/*
 * Holds the script keywords as one sorted array of upper-case words. It answers case-blind
 * membership by upper-casing a copy of the query and binary-searching that array.
 */
#include "script_keywords.h"

#include <algorithm>
#include <array>
#include <string>

namespace vespra::editor {

namespace {
// Upper case, sorted by byte value for binary search.
constexpr std::array<std::string_view, 147> kWords = {
    "ABSTRACT", "AND", "APP", "ARRAY", "AS", "AUDIO", "BEHAVIOR", "BINARYSEARCHTREE", "BINARYTREE",
    "BITARRAY", "BITMAPLAYER", "BOOLEAN", "BYREF", "BYTE", "CASE", "CAST", "CATCH", "CHAR", "CHARSET",
    "CLASS", "CLONE", "COLLECTION", "COMPARE", "CONSOLE", "CONST", "CONSTRUCTOR", "DATABANK", "DATABASE",
    "DECLARE", "DECR", "DEFAULT", "DEQUE", "DESTRUCTOR", "DO", "DOUBLE", "DOUBLELINKLIST", "DOWNTO", "DRIVE",
    "EACH", "ELSE", "ELSEIF", "END", "ENTITY", "ENTITY3D", "ENUM", "EXCEPTION", "EXIT", "EXTENDS", "FALSE",
    "FILE", "FINAL", "FINALLY", "FLOAT", "FOG", "FONT", "FONT3D", "FOR", "FTP", "FUNCTION", "GET", "GOTO",
    "HASHTABLE", "IF", "IMPLEMENT", "IN", "INCLUDE", "INCR", "INHERITED", "INSTINCT", "INT", "INTERFACE",
    "ITERATE", "LAYER", "LIGHT", "LIST", "LONG", "LOOP", "MAP", "MATRIX", "MESSAGE", "METHOD", "MOD",
    "NAMESPACE", "NEW", "NEXT", "NOT", "NULL", "OBJECT", "OPERATOR", "OR", "OVERRIDE", "PARSER", "PREPARE",
    "PRINTER", "PRIORITYQUEUE", "PRIORITYQUEUEEX", "PRIVATE", "PROPERTY", "PROTECTED", "QUEUE", "RECORDSET",
    "REDBLACKTREE", "RENDER", "RETURN", "RNG", "SCOPE", "SELECT", "SET", "SHAPE", "SHORT", "SINGLELINKLIST",
    "SKIPLIST", "SPLAYTREE", "SPRITE", "STACK", "STATIC", "STEP", "STREAM", "STRING", "SWAP", "TASK", "TCP",
    "TEXT", "TEXT3D", "TEXTLAYER", "TEXTMAP", "TEXTURE", "THEN", "THIS", "THROW", "TIMES", "TO", "TREE",
    "TRUE", "TRY", "TYPE", "UDP", "UNTIL", "UPDATE", "VECTOR", "VIRTUAL", "VISIT", "WEND", "WHILE", "WITH",
    "XML", "XOR",
};
}  // namespace

// Works on a copy, so the caller's word is unchanged; "While" becomes WHILE and is found.
bool isScriptKeyword(std::string_view word) {
  std::string upper(word);
  // Keywords are ASCII, so ASCII upper-casing decides membership exactly.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // binary_search is correct only while kWords stays sorted by byte value; a word added out of
  // order may then be missed without any error.
  return std::binary_search(kWords.begin(), kWords.end(), std::string_view(upper));
}

}  // namespace vespra::editor
