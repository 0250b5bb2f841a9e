// Allocate/free mixes of small blocks: the arena allocator against glibc malloc.
// Run: build/bin/native_bench --benchmark_filter=Mix
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/arena.h"

namespace {

// The same pseudo-random sequence of sizes and free decisions for both allocators.
struct Plan {
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> victims;
  Plan() {
    std::mt19937 rng(42);
    for (int i = 0; i < 4096; ++i) {
      sizes.push_back(8 + rng() % 248);
      victims.push_back(rng());
    }
  }
};
const Plan plan;

void MixArena(benchmark::State& state) {
  vespra::Arena arena;
  std::vector<vespra::VmAddr> live;
  live.reserve(1024);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 4095;
    if (live.size() >= 512) {
      const size_t v = plan.victims[k] % live.size();
      arena.free(live[v]);
      live[v] = live.back();
      live.pop_back();
    }
    live.push_back(arena.allocate(plan.sizes[k]));
  }
  for (auto a : live) arena.free(a);
}

void MixMalloc(benchmark::State& state) {
  std::vector<void*> live;
  live.reserve(1024);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 4095;
    if (live.size() >= 512) {
      const size_t v = plan.victims[k] % live.size();
      std::free(live[v]);
      live[v] = live.back();
      live.pop_back();
    }
    // The arena zero-fills every block, so compare against the zero-filling allocation.
    live.push_back(std::calloc(1, plan.sizes[k]));
    benchmark::DoNotOptimize(live.back());
  }
  for (auto p : live) std::free(p);
}

}  // namespace

BENCHMARK(MixArena);
BENCHMARK(MixMalloc);
