// vsxdis: lists a .vsx executable as assembly that vsxasm turns back into the same file, or prints the
// contract between a compiler and this player (--builtins).
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/contract_dump.h"
#include "core/runtime.h"
#include "disassembler.h"

namespace {
int usage() {
  std::cerr << "usage: vsxdis FILE.vsx      list the executable as assembly\n"
               "       vsxdis --builtins    list the built-in classes and global functions\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return usage();
  const std::string a = argv[1];
  if (a == "-h" || a == "--help") return usage();
  if (a == "--builtins") {
    vespra::Runtime rt;
    vespra::dumpContract(rt, std::cout);
    return std::cout.flush() ? 0 : 1;
  }
  std::ifstream in(a, std::ios::binary);
  if (!in) {
    std::cerr << "vsxdis: cannot read " << a << "\n";
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string listing, error;
  if (!vespra::tools::disassemble(bytes, listing, error)) {
    std::cerr << "vsxdis: " << a << ": " << error << "\n";
    return 1;
  }
  std::cout << listing;
  return std::cout.flush() ? 0 : 1;
}
