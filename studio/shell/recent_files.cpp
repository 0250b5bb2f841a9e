/*
 * Keeps the recent-files list only in the settings file. Each call loads the file afresh, so
 * nothing is cached and changes written by other code to the same file are seen on the next read.
 * push reads, reorders and writes back the keys "File 1" to "File 8" in one pass.
 */
#include "recent_files.h"

#include <QDir>
#include <QFileInfo>

#include "ini_file.h"

namespace vespra::studio {
namespace {
constexpr const char* kSection = "Recent files";
std::string keyOf(int n) { return "File " + std::to_string(n); }

QString normalised(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // An existing file gets its canonical path, with links resolved. A missing one gets its absolute
  // path with "." and ".." removed.
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
}  // namespace

// Plain string equality is tried first and skips the file lookups.
bool samePath(const QString& a, const QString& b) { return a == b || normalised(a) == normalised(b); }

QStringList RecentFiles::entries() const {
  const IniFile ini = IniFile::load(iniPath_.toStdString());
  QStringList list;
  for (int n = 1; n <= kMax; ++n) {
    const auto v = ini.value(kSection, keyOf(n));
    // Empty and missing keys are skipped, so "File 1" and "File 3" without "File 2" give a list of
    // two.
    if (v && !v->empty()) list << QString::fromStdString(*v);
  }
  return list;
}

QStringList RecentFiles::push(const QString& path) {
  IniFile ini = IniFile::load(iniPath_.toStdString());
  QStringList list;
  for (int n = 1; n <= kMax; ++n) {
    const auto v = ini.value(kSection, keyOf(n));
    if (v && !v->empty()) list << QString::fromStdString(*v);
  }
  for (qsizetype i = list.size() - 1; i >= 0; --i)
    if (samePath(list[i], path)) list.removeAt(i);
  list.prepend(path);
  while (list.size() > kMax) list.removeLast();
  for (int n = 1; n <= kMax; ++n) {
    if (n <= list.size()) ini.setValue(kSection, keyOf(n), list[n - 1].toStdString());
    else ini.remove(kSection, keyOf(n));
  }
  // After a failed save the list is read back from disk, as the header promises.
  if (!ini.save()) return entries();
  return list;
}

}  // namespace vespra::studio
