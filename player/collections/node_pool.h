// Node pools: fixed-size blocks for linked containers, carved from 4 KiB arena chunks.
//
// A chunk is a 4-byte link word followed by 4092 / size blocks (one block of size + 4 bytes when
// fewer than two fit). Nodes live in the arena because scripts reach element slots by address; the
// pool's own bookkeeping (chunk list, free list) is native, so a script scribbling over a node can
// never redirect the pool.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/types.h"

namespace vespra {

class Arena;

class NodePool {
 public:
  static constexpr uint32_t kChunkBytes = 4096;

  NodePool(Arena& arena, uint32_t blockSize);
  ~NodePool();  // gives every chunk back to the arena
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // A block of blockSize() bytes; not cleared (a fresh chunk is zero). 0 when the arena is full.
  VmAddr take();
  // Returns a block taken from this pool; anything else is ignored.
  void give(VmAddr block);

  uint32_t blockSize() const { return blockSize_; }
  uint32_t blocksPerChunk() const { return perChunk_; }
  uint32_t chunkCount() const { return static_cast<uint32_t>(chunks_.size()); }
  uint32_t blocksInUse() const { return inUse_; }
  // True for a block of this pool that is currently taken.
  bool owns(VmAddr block) const;

 private:
  bool carveChunk();
  // Chunk index holding a block, or -1.
  int64_t chunkOf(VmAddr block) const;

  Arena& arena_;
  uint32_t blockSize_;
  uint32_t perChunk_;
  uint32_t chunkBytes_;
  std::vector<VmAddr> chunks_;   // in creation order
  std::map<VmAddr, uint32_t> chunkIndex_;  // chunk start -> index in chunks_
  std::vector<VmAddr> free_;     // top = next block handed out
  std::vector<uint8_t> taken_;   // per block of every chunk, in chunk order
  uint32_t inUse_ = 0;
};

// The pools the player keeps for its linked containers, one per node shape.
struct NodePools {
  static constexpr int kSkipLevels = 12;
  explicit NodePools(Arena& arena);

  NodePool listNodes;        // list: next, previous, value
  NodePool singleLinkNodes;  // singlelinklist: next, value
  NodePool doubleLinkNodes;  // doublelinklist: next, previous, value
  std::vector<std::unique_ptr<NodePool>> skipNodes;  // level l: 16 + 4 * l bytes
  NodePool treeNodes;
  NodePool extendedQueueNodes;
};

}  // namespace vespra
