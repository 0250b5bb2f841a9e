// Runs one assembly program's main code and prints the processor seconds it took (loading not
// counted; processor time, as Lua's os.clock, so that a busy machine does not skew the ratio).
//   vsa_bench program.vsa
// The program's first global word goes to standard error, so a run that went wrong shows.
#include <unistd.h>

#include <ctime>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/runtime.h"

static double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s program.vsa\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!in || !vespra::tools::assemble(text.str(), bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string path = "/tmp/vsa_bench_" + std::to_string(::getpid()) + ".vsx";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  vespra::Runtime rt;
  const int32_t program = vespra::loadProgram(rt, path, "");
  std::remove(path.c_str());
  if (program <= 0) {
    std::fprintf(stderr, "%s: the loader answered %d\n", argv[1], program);
    return 1;
  }
  rt.program = static_cast<vespra::ObjectHandle>(program);
  const double t0 = cpuSeconds();
  vespra::run(rt, rt.program, 0, 0, 0);
  const double t1 = cpuSeconds();
  const int32_t word = rt.arena.loadI32(rt.task.globals);
  float asFloat;
  std::memcpy(&asFloat, &word, 4);
  std::fprintf(stderr, "global 0: %d (as float %g, as text \"%.40s\")%s\n", word, asFloat,
               rt.strings.str(static_cast<vespra::StringHandle>(word)).c_str(),
               rt.task.ip == 0 ? "" : " -- the program did not end");
  std::printf("%.6f\n", t1 - t0);
  return rt.task.ip == 0 ? 0 : 1;
}
