/*
 * Loads a source file whole into a string and picks a colour mode from its name. Before reading,
 * it drops one trailing separator from the name and checks that what remains is a regular file no
 * larger than the given limit. The colour mode depends only on the name's last four characters,
 * compared without regard to case.
 */
#include "file_reader.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vespra::editor {

ReadResult readWholeFile(std::string_view path, uint64_t maxBytes, std::string& out) {
  std::string name(path);
  if (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) return ReadResult::CannotOpen;

  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!f) return ReadResult::CannotOpen;
  // The size is taken from the open file, not looked up by name again.
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return ReadResult::CannotOpen;
  const long size = std::ftell(f.get());
  if (size < 0) return ReadResult::CannotOpen;
  if (static_cast<uint64_t>(size) > maxBytes) return ReadResult::TooLarge;
  std::rewind(f.get());

  // After a short read, out keeps its new size, so its text is usable only on Ok. TooLarge and the
  // earlier failures leave out untouched.
  out.resize(static_cast<size_t>(size));
  const size_t got = std::fread(out.data(), 1, out.size(), f.get());
  if (got != out.size() || std::ferror(f.get())) return ReadResult::CannotOpen;
  return ReadResult::Ok;
}

ColourMode colourModeForPath(std::string_view path) {
  // Names shorter than four characters are compared whole. For example, "page.html" gives the tail
  // "HTML" and so Html, while "a.vs" gives "A.VS" and so Plain.
  std::string tail(path.substr(path.size() < 4 ? 0 : path.size() - 4));
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (tail == ".VSS" || tail == ".VSC") return ColourMode::Script;
  if (tail == ".HTM" || tail == "HTML") return ColourMode::Html;
  return ColourMode::Plain;
}

}  // namespace vespra::editor
