// Read-only views of the searching containers' inner structure, for the invariant checks of the tests
// (and anyone debugging them). None of them changes anything or runs element hooks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

namespace vespra {

struct Runtime;

// The smallest prime not below n for n up to 16,801,801 (4099 squared); 0 above that.
uint32_t nextPrime(uint32_t n);

// Buckets of a hash table (0 for anything else).
uint32_t hashTableBuckets(Runtime& rt, ObjectHandle table);

// The words of a skip list in level-0 order, and "" when every level is an ordered sub-list of the
// level below, the backward links mirror level 0, and the count and current level agree; otherwise
// what is wrong.
std::vector<uint32_t> skipListWords(Runtime& rt, ObjectHandle list);
std::string skipListProblem(Runtime& rt, ObjectHandle list);

// The words of a binary search tree (plain, splay or red-black) in order, its root's word, and ""
// when the links, the order and the count are sound and, for a red-black tree, no red node has a red
// child and every path has the same number of black nodes; otherwise what is wrong.
std::vector<uint32_t> searchTreeWords(Runtime& rt, ObjectHandle tree);
uint32_t searchTreeRoot(Runtime& rt, ObjectHandle tree);
std::string searchTreeProblem(Runtime& rt, ObjectHandle tree);

}  // namespace vespra
