/*
 * Escapes the five XML entities one character at a time, and unescapes them with five passes over
 * the whole text. The ampersand pass runs last, so an ampersand produced by the unescaping is
 * never read as the start of another entity.
 */
#include "io/xml_text.h"

namespace vespra::io {

namespace {

// Every occurrence of find replaced in one left-to-right pass.
std::string replaceAll(std::string_view text, std::string_view find, std::string_view by) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // The text before each match is appended, then the replacement. The search goes on after the
  // match, so with "aa" in "aaa" only one match is replaced.
  for (size_t at; (at = text.find(find, from)) != std::string_view::npos; from = at + find.size()) {
    out.append(text, from, at - from);
    out.append(by);
  }
  out.append(text, from);
  return out;
}

}  // namespace

std::string xmlClean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input character becomes at most one entity, so an ampersand inserted here is never
  // escaped a second time.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string xmlUnClean(std::string_view text) {
  // Text without an ampersand holds no entity, so it is returned as it is, without the five
  // passes.
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string s = replaceAll(text, "&apos;", "'");
  s = replaceAll(s, "&quot;", "\"");
  s = replaceAll(s, "&gt;", ">");
  s = replaceAll(s, "&lt;", "<");
  return replaceAll(s, "&amp;", "&");
}

}  // namespace vespra::io
