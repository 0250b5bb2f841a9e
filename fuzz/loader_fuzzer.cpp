// libFuzzer target: any bytes go to the loader as a .vsx file, and whatever loads runs its main code
// under a bounded instruction budget. The property: no input crashes, hangs, or touches memory outside
// the arena (ASan and UBSan watch).
//
// The first byte picks the form of the rest: bit 0 clear, a packed file as it lies on disk; set, an
// unpacked image that is packed here first, so that mutations reach the records and the code past the
// checksum. Bit 1 set runs the code with the plain loop only, so that both loops are fuzzed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/interpreter.h"
#include "core/loader.h"
#include "core/runtime.h"
#include "core/vsx_format.h"
#include "platform/message_box.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = "/tmp/vespra-fuzz-" + std::to_string(::getpid()) + ".vsx";
  return path;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VESPRA_HEADLESS", "1", 1);
  vespra::platform::setMessageBoxSink([](std::string_view, std::string_view, int) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> file;
  if (data[0] & 1) {
    file = vespra::vsx::pack(std::span<const uint8_t>(data + 1, size - 1));
    if (file.empty()) return 0;
  } else {
    file.assign(data + 1, data + size);
  }
  if (!writeFile(scratchPath(), file.data(), file.size())) return 0;

  vespra::Runtime rt;
  rt.playerDirectory = "/tmp/";
  const int32_t program = vespra::loadProgram(rt, scratchPath(), "one \"two three\"");
  std::remove(scratchPath().c_str());
  if (program <= 0) return 0;
  rt.program = static_cast<vespra::ObjectHandle>(program);
  vespra::setFastLoop(!(data[0] & 2));
  vespra::setInstructionBudget(20000);
  vespra::run(rt, rt.program, 0, 0, 0);
  vespra::setInstructionBudget(UINT64_MAX);
  vespra::setFastLoop(true);
  return 0;
}
