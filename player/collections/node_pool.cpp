/*
 * Manages arena memory in fixed-size blocks for the linked containers. Each NodePool asks the
 * arena for whole chunks and lists their blocks on a native free list. It marks each block taken
 * or free in a flag vector laid out chunk after chunk, and finds a block's chunk through a map
 * keyed by chunk start. NodePools builds one pool per node shape, with one skip pool per level at
 * 16 + 4 * level bytes.
 */
#include "collections/node_pool.h"

#include <algorithm>

#include "core/arena.h"

namespace vespra {

NodePool::NodePool(Arena& arena, uint32_t blockSize) : arena_(arena) {
  // Sizes are clamped to 4 bytes up to 1 MiB, then rounded up to a multiple of 4, so 13 becomes
  // 16.
  blockSize = std::max<uint32_t>(4, std::min<uint32_t>(blockSize, 1u << 20));
  blockSize_ = (blockSize + 3) & ~3u;
  perChunk_ = (kChunkBytes - 4) / blockSize_;
  // A 12-byte block gives 4092 / 12 = 341 per chunk. A 3000-byte block gives 1, and 1 MiB gives 0,
  // raised to 1; a single-block chunk is sized to fit exactly.
  if (perChunk_ < 2) perChunk_ = 1;
  chunkBytes_ = perChunk_ == 1 ? blockSize_ + 4 : kChunkBytes;
}

NodePool::~NodePool() {
  for (VmAddr c : chunks_) arena_.free(c);
}

bool NodePool::carveChunk() {
  const VmAddr chunk = arena_.allocate(chunkBytes_);
  if (!chunk) return false;
  // The link word keeps the chunk chain visible in memory as the layout describes; the pool never
  // reads it back.
  arena_.storeU32(chunk, chunks_.empty() ? 0 : chunks_.back());
  chunkIndex_.emplace(chunk, static_cast<uint32_t>(chunks_.size()));
  chunks_.push_back(chunk);
  taken_.resize(taken_.size() + perChunk_, 0);
  // Pushed in reverse so that blocks are handed out in address order.
  for (uint32_t i = perChunk_; i-- > 0;) free_.push_back(chunk + 4 + i * blockSize_);
  return true;
}

int64_t NodePool::chunkOf(VmAddr block) const {
  // Steps back from the first chunk starting above the block, then rejects addresses in the link
  // word, past the last block or between block starts.
  auto it = chunkIndex_.upper_bound(block);
  if (it == chunkIndex_.begin()) return -1;
  --it;
  const VmAddr c = it->first;
  if (block < c + 4 || block >= c + 4 + perChunk_ * blockSize_ || (block - c - 4) % blockSize_ != 0)
    return -1;
  return it->second;
}

VmAddr NodePool::take() {
  if (free_.empty() && !carveChunk()) return 0;
  const VmAddr b = free_.back();
  free_.pop_back();
  const int64_t c = chunkOf(b);
  taken_[static_cast<size_t>(c) * perChunk_ + (b - chunks_[c] - 4) / blockSize_] = 1;
  ++inUse_;
  return b;
}

bool NodePool::owns(VmAddr block) const {
  const int64_t c = chunkOf(block);
  return c >= 0 && taken_[static_cast<size_t>(c) * perChunk_ + (block - chunks_[c] - 4) / blockSize_];
}

void NodePool::give(VmAddr block) {
  const int64_t c = chunkOf(block);
  if (c < 0) return;
  uint8_t& t = taken_[static_cast<size_t>(c) * perChunk_ + (block - chunks_[c] - 4) / blockSize_];
  if (!t) return;  // given twice: ignore
  t = 0;
  --inUse_;
  free_.push_back(block);
}

NodePools::NodePools(Arena& arena)
    : listNodes(arena, 12),
      singleLinkNodes(arena, 8),
      doubleLinkNodes(arena, 12),
      treeNodes(arena, 20),
      extendedQueueNodes(arena, 16) {
  for (int level = 0; level < kSkipLevels; ++level)
    skipNodes.push_back(std::make_unique<NodePool>(arena, 16 + 4 * level));
}

}  // namespace vespra
