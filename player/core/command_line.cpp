/*
 * Builds one command string from the process arguments and reads it back. parseCommandLine drops
 * an optional case-insensitive /debug prefix, then splits off a quoted or blank-ended path from
 * the argument text. locateExecutable splits a path into its directory and file name.
 */
#include "core/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vespra {
namespace {

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trimLeadingSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace

std::string commandText(std::span<const char* const> args) {
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i] ? args[i] : "";
    if (i) text += ' ';
    // An empty first argument becomes "", which parseCommandLine reads back as an empty path
    // rather than taking the next word as the path.
    if (a.empty() || a.find_first_of(" \t") != std::string_view::npos) {
      text += '"';
      text += a;
      text += '"';
    } else {
      text += a;
    }
  }
  return text;
}

CommandLine parseCommandLine(std::string_view text) {
  CommandLine c;
  text = trimSpaces(text);
  if (text.size() >= 6) {
    std::string head(text.substr(0, 6));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // For example, "/DEBUG  app.exe -f" sets debug and leaves "app.exe -f" to be split.
    if (head == "/debug") {
      c.debug = true;
      text = trimLeadingSpaces(text.substr(6));
    }
  }
  if (!text.empty() && text.front() == '"') {
    const size_t close = text.find('"', 1);
    if (close == std::string_view::npos) {
      c.path = std::string(text.substr(1));  // no closing quote: the rest is the path
    } else {
      c.path = std::string(text.substr(1, close - 1));
      c.arguments = std::string(trimLeadingSpaces(text.substr(close + 1)));
    }
  } else {
    // Unquoted, the path ends at the first blank. When there is no blank, substr with npos takes
    // the whole text and arguments stay empty.
    const size_t space = text.find(' ');
    c.path = std::string(text.substr(0, space));
    if (space != std::string_view::npos) c.arguments = std::string(trimLeadingSpaces(text.substr(space + 1)));
  }
  return c;
}

ExecutableLocation locateExecutable(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  ExecutableLocation loc;
  const size_t slash = p.find_last_of('/');
  if (slash != std::string::npos) {
    // The slash is kept in the directory, so "C:\a\b.exe" gives directory "C:/a/" and fileName
    // "b.exe".
    loc.directory = p.substr(0, slash + 1);
    loc.fileName = p.substr(slash + 1);
    return loc;
  }
  std::error_code ec;
  // The error_code overload makes a failed check count as "not a directory" instead of throwing.
  if (std::filesystem::is_directory(p, ec)) loc.directory = p;
  loc.fileName = p;
  return loc;
}

}  // namespace vespra
