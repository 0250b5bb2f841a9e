/*
 * Keeps the settings file as a list of lines and edits single lines, so text that is not touched
 * keeps its wording. load splits the file at each LF and drops a CR just before it. It takes the
 * line-break style from the first break and notes whether the file ends with a break; text rejoins
 * the lines with that break. find scans once for a section and key and gives back the places that
 * value, setValue and remove act on. save writes text through QSaveFile.
 */
#include "ini_file.h"

#include <QFile>
#include <QSaveFile>

#include <cctype>

namespace vespra::studio {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Casting to unsigned char keeps bytes above 127 from becoming negative values, which tolower
  // does not accept.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "[name]" gives name; any other line gives nothing.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Anything after the first ']' is ignored. "[ Find ]" gives "Find", "[]" gives an empty name,
  // and "[abc" gives nothing.
  return trim(line.substr(1, close - 1));
}

bool isComment(std::string_view line) {
  line = trim(line);
  return !line.empty() && line.front() == ';';
}

}  // namespace

IniFile IniFile::load(const std::string& path) {
  IniFile ini;
  ini.path_ = path;
  QFile file(QString::fromStdString(path));
  // A file that is missing or cannot be read gives no lines but keeps its path, so a later save
  // creates it.
  if (!file.open(QIODevice::ReadOnly)) return ini;
  const QByteArray bytes = file.readAll();
  const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (text.empty()) return ini;
  const size_t firstBreak = text.find('\n');
  // The style is judged from the first break alone. For "a\r\nb\n" it is CR LF, and text() will
  // end both lines with CR LF.
  if (firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') ini.eol_ = "\r\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ini.lines_.push_back(text.substr(start));
      // "a\nb" loads as two lines with no final break. "a\nb\n" gives the same two lines with
      // finalEol_ true, not a third empty line.
      ini.finalEol_ = false;
      break;
    }
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    ini.lines_.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return ini;
}

IniFile::Place IniFile::find(std::string_view section, std::string_view key) const {
  Place p;
  bool inside = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    if (const auto name = sectionName(line)) {
      // Only the first section with a matching name is searched; a later section with the same
      // name is never reached.
      if (inside) break;  // the section ended
      if (sameName(*name, section)) {
        inside = true;
        p.sectionLine = i;
        p.lastEntry = i;
      }
      continue;
    }
    if (!inside) continue;
    // Comments count as entries, so a new key goes after a section's last comment but before the
    // blank lines that come after it.
    if (!trim(line).empty()) p.lastEntry = i;
    if (isComment(line)) continue;
    const size_t eq = line.find('=');
    // Only the first matching key counts; later duplicates of it are left alone.
    if (eq != std::string_view::npos && p.keyLine == npos && sameName(trim(line.substr(0, eq)), key)) p.keyLine = i;
  }
  return p;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const Place p = find(section, key);
  if (p.keyLine == npos) return std::nullopt;
  const std::string_view line = lines_[p.keyLine];
  // The value starts after the first '=', so "a=b=c" gives "b=c".
  std::string_view v = trim(line.substr(line.find('=') + 1));
  // One pair of surrounding double quotes is taken off, as profile readers do.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
  // The whole old line is replaced with "key=value". For example, "FILE 1 = x" becomes "File 1=y",
  // with the key spelled as the caller passed it.
  std::string line(key);
  line += '=';
  line.append(value);
  const Place p = find(section, key);
  if (p.keyLine != npos) {
    lines_[p.keyLine] = std::move(line);
  } else if (p.sectionLine != npos) {
    // lastEntry is the section's header line when the section has no entries, so the key then goes
    // directly below the header.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(p.lastEntry + 1), std::move(line));
  } else {
    // A blank line is added to separate the new section, unless the file is empty or already ends
    // with a blank line.
    if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
    std::string header = "[";
    header.append(section);
    header += ']';
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    finalEol_ = true;
  }
}

void IniFile::remove(std::string_view section, std::string_view key) {
  const Place p = find(section, key);
  // A missing key changes nothing. Only the first matching line is removed.
  if (p.keyLine != npos) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(p.keyLine));
}

std::string IniFile::text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    // Each line gets a break except the last, which gets one only if the file ended with one.
    if (i + 1 < lines_.size() || finalEol_) out += eol_;
  }
  return out;
}

bool IniFile::save() const {
  QSaveFile file(QString::fromStdString(path_));
  // Unbuffered: a short write must be seen before the commit.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const std::string bytes = text();
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    // Cancelling leaves the old file untouched.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace vespra::studio
