// Turns assembly programs into fuzzer seeds: byte 1 (an unpacked image follows), then the image.
//   make_seeds OUTDIR program.vsa...
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"

// Assembles each program named after OUTDIR into an unpacked image and writes it to OUTDIR as the
// base name plus ".seed" (so "tests/loop.vsa" gives "loop.vsa.seed", and a name without '/' is
// kept whole), led by the byte 1. The first program that fails to assemble ends the run with 1,
// leaving earlier seeds written; otherwise the count made is printed.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_seeds OUTDIR program.vsa...\n";
    return 2;
  }
  int made = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> image;
    std::string error;
    if (!vespra::tools::assembleImage(text.str(), image, error)) {
      std::cerr << argv[i] << ": " << error << "\n";
      return 1;
    }
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::ofstream out(std::string(argv[1]) + "/" + name + ".seed", std::ios::binary);
    out.put(1);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ++made;
  }
  std::cout << made << " seeds\n";
  return 0;
}
