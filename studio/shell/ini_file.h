// IniFile: the studio's settings file, read and written line by line so that
// everything we do not touch (other sections, comments, blank lines, the
// spelling of keys and values, backslashes) stays exactly as it was.
// Sections and keys match without regard to ASCII case, as profile files do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra::studio {

class IniFile {
 public:
  // A missing file reads as empty; it is created by the first save.
  static IniFile load(const std::string& path);

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Replaces the key's line in place, or adds the key at the end of its
  // section (the section is added at the end of the file when missing).
  void setValue(std::string_view section, std::string_view key, std::string_view value);
  void remove(std::string_view section, std::string_view key);

  // Writes the whole file through a temporary file renamed over the old one,
  // so that a failed write leaves the old settings whole.
  bool save() const;

  std::string text() const;
  const std::string& path() const { return path_; }

 private:
  struct Place {
    size_t sectionLine = npos;  // the "[section]" line
    size_t keyLine = npos;
    size_t lastEntry = npos;    // the last non-blank line of the section
  };
  static constexpr size_t npos = static_cast<size_t>(-1);
  Place find(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;
  std::string eol_ = "\n";
  bool finalEol_ = true;
};

}  // namespace vespra::studio
