// A temporary directory tree per test, made current for the test's duration, and a %process object to
// call the file-system methods on.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/native_call_fixture.h"

namespace vespra::test {

class FileFixture : public NativeCallFixture {
 protected:
  FileFixture() {
    std::string name = (std::filesystem::temp_directory_path() / "vespra-io-XXXXXX").string();
    dir = mkdtemp(name.data()) ? name : std::string();
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    process = rt.objects->create(4);
  }
  ~FileFixture() override {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
    std::filesystem::remove_all(dir, ec);
  }

  static void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool present(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
  }
  // The names in a directory, sorted (to see that no scratch file was left behind).
  static std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Calls a %process method with string arguments; answers the string result (or "" when the method
  // returns none) and leaves the error code in rt.error.
  std::string text(std::string_view signature, std::initializer_list<std::string_view> args = {}) {
    const int32_t r = callWith(signature, args);
    return signature.starts_with("string:") ? takeText(r) : std::string();
  }
  int32_t callWith(std::string_view signature, std::initializer_list<std::string_view> args) {
    std::vector<int32_t> handles;
    for (std::string_view a : args) handles.push_back(NativeCallFixture::text(a));
    int32_t r = 0;
    switch (handles.size()) {
      case 0: r = call("%process", signature, process); break;
      case 1: r = call("%process", signature, process, {handles[0]}); break;
      default: r = call("%process", signature, process, {handles[0], handles[1]}); break;
    }
    const int32_t code = rt.error.code;
    for (int32_t h : handles) rt.strings.free(static_cast<StringHandle>(h));
    rt.error.code = code;
    return r;
  }
  int32_t code() const { return rt.error.code; }

  std::string dir;  // the test's directory, current during the test
  std::filesystem::path old;
  ObjectHandle process = 0;
};

// Runs body in a child process and answers its exit code (-1 when it did not exit normally): for
// tests that change what the process may do (user, file-size limit).
template <typename F>
int inChild(F body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vespra::test
