/*
 * Maps Windows-style script paths onto the one-entry drive table. Backslashes become slashes, and
 * a leading drive letter is replaced by its root or turned into a relative path.
 */
#include "platform/paths.h"

#include <algorithm>

namespace vespra::platform {
namespace {

struct Drive {
  char letter;
  std::string_view root;
};

constexpr Drive kDrives[] = {{'C', "/"}};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string_view driveRoot(char letter) {
  for (const Drive& d : kDrives)
    if (d.letter == upper(letter)) return d.root;
  return {};
}

std::string driveLetters() {
  std::string letters;
  for (const Drive& d : kDrives) letters += d.letter;
  std::sort(letters.begin(), letters.end());
  return letters;
}

std::string nativePath(std::string_view scriptPath) {
  if (scriptPath.find('\0') != std::string_view::npos) return {};
  std::string path(scriptPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Paths without a letter-and-colon prefix pass through with only the slashes changed, so "a\b"
  // gives "a/b".
  if (path.size() < 2 || path[1] != ':' || !isLetter(path[0])) return path;

  const std::string_view root = driveRoot(path[0]);
  if (root.empty()) return {};
  std::string rest = path.substr(2);
  // "C:name" and "C:" are relative to the drive's current directory: C: holds the current directory.
  if (rest.empty()) return ".";
  // "C:data\x" gives "data/x", relative to the current directory.
  if (rest.front() != '/') return rest;
  std::string out(root);
  // "C:\games\a.vsx" gives root "/" without its slash plus "/games/a.vsx", so no slash is doubled.
  if (out.back() == '/') out.pop_back();
  return out + rest;
}

}  // namespace vespra::platform
