// libFuzzer target: any bytes go to the loader as a .vsx file, and whatever loads runs its main code
// under a bounded instruction budget. The property: no input crashes, hangs, or touches memory outside
// the arena (ASan and UBSan watch).
//
// The first byte picks the form of the rest: bit 0 clear, a packed file as it lies on disk; set, an
// unpacked image that is packed here first, so that mutations reach the records and the code past the
// checksum. Bit 1 set runs the code with the plain loop only, so that both loops are fuzzed.
//
// With VESPRA_FUZZ_COMPARE=1 every input runs with both loops instead (the clock stopped, the time of
// day fixed, random numbers seeded alike) and any difference in what the program leaves behind
// aborts: the decoded fast loop must behave exactly like the plain one. CI runs this mode for part of
// its fuzzing time. In this mode bit 2 of the first byte has the fast loop build the register form of
// every straight stretch it can, not only where that is cheaper.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/console_sound.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/random.h"
#include "core/runtime.h"
#include "core/vsx_format.h"
#include "platform/clock.h"
#include "platform/local_time.h"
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

// What a run leaves behind that a script or a user could see.
struct Outcome {
  std::vector<uint8_t> globals;
  uint32_t ip = 0;
  int32_t sp = 0, fp = 0, ia = 0, ib = 0;
  uint32_t ar = 0;
  uint32_t fa = 0, fb = 0;  // the bits of the singles, so that a NaN equals itself
  bool stopped = false;
  std::vector<std::string> boxes;
  bool operator==(const Outcome&) const = default;
};

std::vector<std::string>* gBoxes = nullptr;

// Loads the file and runs its main code under the budget; false when it does not load.
bool loadAndRun(const std::string& path, bool fast, Outcome* outcome) {
  vespra::Runtime rt;
  rt.playerDirectory = "/tmp/";
  const int32_t program = vespra::loadProgram(rt, path, "one \"two three\"");
  if (program <= 0) return false;
  rt.program = static_cast<vespra::ObjectHandle>(program);
  vespra::setFastLoop(fast);
  vespra::setInstructionBudget(20000);
  vespra::run(rt, rt.program, 0, 0, 0);
  vespra::setInstructionBudget(UINT64_MAX);
  vespra::setFastLoop(true);
  if (outcome) {
    const vespra::TaskState& t = rt.task;
    outcome->globals.resize(std::min<uint32_t>(t.globalsSize, 1u << 20));
    rt.arena.read(t.globals, outcome->globals.data(), static_cast<uint32_t>(outcome->globals.size()));
    outcome->ip = t.ip ? t.ip - t.codeBase : 0;
    outcome->sp = t.sp;
    outcome->fp = t.fp;
    outcome->ia = t.ia;
    outcome->ib = t.ib;
    outcome->ar = t.ar;
    outcome->fa = std::bit_cast<uint32_t>(static_cast<float>(t.fa));
    outcome->fb = std::bit_cast<uint32_t>(static_cast<float>(t.fb));
    outcome->stopped = rt.stopFlag;
  }
  return true;
}

bool compareLoops() {
  static const bool on = [] {
    const char* v = std::getenv("VESPRA_FUZZ_COMPARE");
    return v && *v == '1';
  }();
  return on;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VESPRA_HEADLESS", "1", 1);
  vespra::setConsoleSoundPaced(false);  // tunes and tones would take real time
  vespra::platform::setMessageBoxSink([](std::string_view caption, std::string_view text, int) {
    if (gBoxes) gBoxes->push_back(std::string(caption) + ": " + std::string(text));
  });
  if (compareLoops()) {
    static vespra::platform::ManualCounter stopped;
    vespra::platform::setCounter(&stopped);
    static const vespra::platform::LocalTime noon{2024, 6, 1, 6, 12, 0, 0, 0};
    vespra::platform::fixLocalTime(&noon);
  }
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

  if (!compareLoops()) {
    loadAndRun(scratchPath(), !(data[0] & 2), nullptr);
  } else {
    Outcome plain, fast;
    // Every other input runs its straight stretches in the register form wherever it can be built,
    // so that random code meets that form much more often than the choice by cost would let it.
    vespra::FastCode::setRegisterForm((data[0] & 4) ? vespra::RegisterForm::kAlways
                                                    : vespra::RegisterForm::kWhereCheaper);
    for (auto [run, isFast] : {std::pair{&plain, false}, std::pair{&fast, true}}) {
      vespra::sharedRandom().reseed(1);
      gBoxes = &run->boxes;
      loadAndRun(scratchPath(), isFast, run);
      gBoxes = nullptr;
    }
    vespra::FastCode::setRegisterForm(vespra::RegisterForm::kWhereCheaper);
    if (!(plain == fast)) {
      std::fprintf(stderr, "the fast loop and the plain loop disagree:\n");
      const auto show = [](const char* what, bool same, long f, long p) {
        if (!same) std::fprintf(stderr, "  %s: fast %ld, plain %ld\n", what, f, p);
      };
      show("ip", fast.ip == plain.ip, fast.ip, plain.ip);
      show("sp", fast.sp == plain.sp, fast.sp, plain.sp);
      show("fp", fast.fp == plain.fp, fast.fp, plain.fp);
      show("ia", fast.ia == plain.ia, fast.ia, plain.ia);
      show("ib", fast.ib == plain.ib, fast.ib, plain.ib);
      show("ar", fast.ar == plain.ar, fast.ar, plain.ar);
      show("fa bits", fast.fa == plain.fa, fast.fa, plain.fa);
      show("fb bits", fast.fb == plain.fb, fast.fb, plain.fb);
      show("stopped", fast.stopped == plain.stopped, fast.stopped, plain.stopped);
      show("globals", fast.globals == plain.globals, static_cast<long>(fast.globals.size()),
           static_cast<long>(plain.globals.size()));
      for (const auto* r : {&fast, &plain})
        for (const std::string& b : r->boxes)
          std::fprintf(stderr, "  %s box: %s\n", r == &fast ? "fast" : "plain", b.c_str());
      std::abort();
    }
  }
  std::remove(scratchPath().c_str());
  return 0;
}
