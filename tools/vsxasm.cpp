// vsxasm: assembles a program written in Vespra assembly into a .vsx executable.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"

namespace {
// Usage errors exit with 2; read, assemble and write failures exit with 1.
int usage() {
  std::cerr << "usage: vsxasm SOURCE [-o OUTPUT.vsx]\n"
               "Assembles SOURCE (see docs/assembly.md). Without -o the output is SOURCE with the\n"
               "extension .vsx.\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  // Only one input is taken; a second operand, an unknown option or a trailing -o without a value
  // shows usage.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "-h" || a == "--help") return usage();
    else if (input.empty() && (a.empty() || a[0] != '-')) input = a;
    else return usage();
  }
  if (input.empty()) return usage();
  if (output.empty()) {
    // The extension is replaced only when the last dot comes after the last slash: "src/a.asm"
    // gives "src/a.vsx", and "dir.v/prog" gives "dir.v/prog.vsx".
    const size_t dot = input.find_last_of('.');
    const size_t slash = input.find_last_of('/');
    output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? input.substr(0, dot) : input) + ".vsx";
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << "vsxasm: cannot read " << input << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!vespra::tools::assemble(text.str(), bytes, error)) {
    std::cerr << input << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Write failures are detected by the flush, so the stream state is checked there.
  if (!out.flush()) {
    std::cerr << "vsxasm: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
