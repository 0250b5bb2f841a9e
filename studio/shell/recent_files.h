// The recent-files list: up to eight paths, most recent first, kept in the
// settings file under [Recent files] as "File 1" to "File 8".
#pragma once

#include <QString>
#include <QStringList>

namespace vespra::studio {

// Whether two paths name the same file. Linux file names are case-sensitive,
// so "A.vss" and "a.vss" are two files; links and "." or ".." parts are
// resolved when the file exists.
bool samePath(const QString& a, const QString& b);

class RecentFiles {
 public:
  static constexpr int kMax = 8;
  explicit RecentFiles(QString iniPath) : iniPath_(std::move(iniPath)) {}

  QStringList entries() const;
  // Moves path to the top (adding it when new) and writes the list back;
  // answers the new list. A settings file that cannot be written leaves the
  // list as it was on disk.
  QStringList push(const QString& path);

 private:
  QString iniPath_;
};

}  // namespace vespra::studio
