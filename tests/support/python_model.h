// Runs a model written in Python 3 at test time: the program reads the input text on its standard
// input and prints its answers. Models are the independent reference the containers are checked
// against (Python's ints, lists, dicts, numpy).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace vespra::test {

inline std::string tempFileWith(std::string_view content, const char* suffix) {
  std::string name = std::string("/tmp/vespra_model_XXXXXX") + suffix;
  const int fd = mkstemps(name.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
  if (fd < 0) return {};
  close(fd);
  std::ofstream(name, std::ios::binary) << content;
  return name;
}

// The model's standard output; a test failure (and "") when python3 or the model fails. The system's
// own interpreter runs it, the one Debian's python3-numpy belongs to.
inline std::string runPython(std::string_view program, std::string_view input) {
  const std::string script = tempFileWith(program, ".py");
  const std::string data = tempFileWith(input, ".txt");
  std::string out;
  int status = -1;
  if (!script.empty() && !data.empty()) {
    if (FILE* p = popen(("/usr/bin/python3 " + script + " < " + data).c_str(), "r")) {
      char buf[65536];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      status = pclose(p);
    }
  }
  std::remove(script.c_str());
  std::remove(data.c_str());
  EXPECT_EQ(status, 0) << "the Python model failed";
  return status == 0 ? out : std::string();
}

}  // namespace vespra::test
