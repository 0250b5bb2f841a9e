/*
 * Splits script paths by scanning back for the last ':', '\' or '/', and asks the platform layer
 * only when text alone cannot decide: whether a path without separators is a directory, and
 * whether a path or pattern exists. Wildcard names are checked by listing the parent directory and
 * testing each entry through matchesPattern and the iterative glob in matchFrom.
 */
#include "io/path_text.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace vespra::io {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t lastSeparator(std::string_view p) {
  for (size_t i = p.size(); i-- > 0;)
    if (isPathSeparator(p[i])) return i;
  return std::string_view::npos;
}

bool matchFrom(std::string_view pattern, std::string_view name) {
  // Iterative glob with one back-track point: linear in practice, never exponential.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Leftover pattern passes only if it was all stars, which the loop above skipped, so 'a*'
  // matches 'a'.
  return p == pattern.size();
}

}  // namespace

bool isPathSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

std::string pathPart(std::string_view p) {
  const size_t s = lastSeparator(p);
  if (s != std::string_view::npos) return std::string(p.substr(0, s + 1));
  return !p.empty() && isDirectory(p) ? std::string(p) : std::string();
}

std::string namePart(std::string_view p) {
  const size_t s = lastSeparator(p);
  if (s != std::string_view::npos) return std::string(p.substr(s + 1));
  return !p.empty() && isDirectory(p) ? std::string() : std::string(p);
}

std::string joinPath(std::string_view pathPart, std::string_view name) {
  std::string out(pathPart);
  // Adds '\' only when the path part does not already end in a separator, so 'C:' with 'x' gives
  // 'C:x' and 'dir' with 'x' gives 'dir\x'; an empty path part leaves the name alone.
  if (!out.empty() && !isPathSeparator(out.back())) out += '\\';
  out += name;
  return out;
}

std::string fileExtension(std::string_view p) {
  const size_t dot = p.rfind('.');
  std::string ext(dot == std::string_view::npos ? p : p.substr(dot + 1));
  for (char& c : ext) c = lower(c);
  return ext;
}

std::string stripFileExtension(std::string_view p) {
  const size_t dot = p.rfind('.');
  return std::string(dot == std::string_view::npos ? p : p.substr(0, dot));
}

bool hasWildcards(std::string_view p) { return p.find_first_of("*?") != std::string_view::npos; }

bool matchesPattern(std::string_view pattern, std::string_view name) {
  // Handled before the glob, which would demand a dot in the name.
  if (pattern == "*.*") return true;
  if (!hasWildcards(pattern)) return pattern == name;  // a plain name is the OS's to compare
  return matchFrom(pattern, name);
}

bool pathExists(std::string_view p) {
  if (p.empty()) return false;
  const std::string native = platform::nativePath(p);
  if (native.empty()) return false;
  const size_t slash = native.rfind('/');
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (!hasWildcards(name)) return platform::fileStatus(native).exists;
  // The parent for listing is '.' when the native path has no slash, and '/' when its only slash
  // is the leading one.
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  std::vector<platform::DirectoryEntry> entries;
  platform::listDirectory(dir, &entries);
  for (const platform::DirectoryEntry& e : entries)
    if (matchesPattern(name, e.name)) return true;
  return false;
}

bool isDirectory(std::string_view p) {
  return !p.empty() && platform::fileStatus(platform::nativePath(p)).directory;
}

}  // namespace vespra::io
