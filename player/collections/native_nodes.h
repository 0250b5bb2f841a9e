// Fixed-size native nodes for the linked structures that scripts never reach by address (skip lists,
// trees). Nodes are carved from chunks that double up to 4,096 nodes, so a node never moves while it
// is in use and taking one touches the heap only when a chunk runs out; freed nodes are reused first.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace vespra {

template <typename Node>
class NativeNodes {
 public:
  // A node reset to Node{}; throws std::bad_alloc when memory runs out.
  Node* take() {
    if (!free_.empty()) {
      Node* n = free_.back();
      free_.pop_back();
      *n = Node{};
      return n;
    }
    if (used_ == size_) carve();
    return &chunks_.back()[used_++];
  }
  void give(Node* n) { free_.push_back(n); }
  // Makes sure the next take() cannot fail (so a change can be made all or nothing).
  void reserveOne() {
    if (free_.empty() && used_ == size_) carve();
    if (free_.capacity() == free_.size()) free_.reserve(free_.size() * 2 + 16);
  }

 private:
  void carve() {
    const size_t n = std::min<size_t>(size_ ? size_ * 2 : 16, 4096);
    chunks_.push_back(std::make_unique<Node[]>(n));
    size_ = n;
    used_ = 0;
  }

  std::vector<std::unique_ptr<Node[]>> chunks_;
  size_t size_ = 0;  // nodes in the last chunk
  size_t used_ = 0;  // of them handed out
  std::vector<Node*> free_;
};

}  // namespace vespra
