// What the io tests share: a scratch directory of their own and running the real tools a user has
// (sqlite3, sox) on files in it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vespra::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vespra_io_XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Single-quotes a word for the shell (the scratch paths hold no quote, but be exact anyway).
inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command line and answers its standard output; status receives the exit status.
inline std::string runCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// Feeds sql to the sqlite3 tool on the database at path; answers what it printed.
inline std::string sqliteTool(const std::string& path, const std::string& sql, const ScratchDir& dir) {
  const std::string script = dir.file("script.sql");
  std::ofstream(script, std::ios::binary) << sql;
  int status = 0;
  std::string out = runCommand("sqlite3 -batch " + shellQuote(path) + " < " + shellQuote(script) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace vespra::test
