// The searching containers against Python dict and sorted-list models over long random operation
// sequences, with their structural invariants checked after every step; C-locale order of real words;
// the hash table's growth, probing and hostile keys; tree shapes and node handles.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "collections/searching_views.h"
#include "containers_fixture.h"
#include "python_model.h"

namespace vespra::test {
namespace {

// An ordered set with a cursor (the skip list's; the trees use a, f, r and n only):
//   a V add (0 or 110)   f V find (1 or 0; the cursor moves to V when found)   r V remove (0 or 109)
//   d delete at the cursor (0 or 101)   m / b next / previous   h / t before first / after last
//   p peek (the value, or x101 at either end)   n count
constexpr const char* kOrderedModel = R"(
import sys, bisect
items, cur, out = [], 'H', []
def at(v):
    i = bisect.bisect_left(items, v)
    return i, i < len(items) and items[i] == v
for line in sys.stdin:
    op, *a = line.split()
    a = [int(x) for x in a]
    if op == 'a':
        i, found = at(a[0])
        if found: out.append(110)
        else: items.insert(i, a[0]); out.append(0)
    elif op == 'f':
        i, found = at(a[0])
        if found: cur = a[0]
        out.append(int(found))
    elif op in 'rd':
        if op == 'd' and cur in ('H', 'E'): out.append(101); continue
        i, found = at(a[0] if op == 'r' else cur)
        if not found: out.append(109); continue
        items.pop(i); cur = items[i] if i < len(items) else 'E'; out.append(0)
    elif op == 'm':
        if cur == 'H': cur = items[0] if items else 'E'
        elif cur != 'E':
            i = bisect.bisect_right(items, cur); cur = items[i] if i < len(items) else 'E'
    elif op == 'b':
        if cur == 'E': cur = items[-1] if items else 'H'
        elif cur != 'H':
            i = bisect.bisect_left(items, cur); cur = items[i - 1] if i > 0 else 'H'
    elif op == 'h': cur = 'H'
    elif op == 't': cur = 'E'
    elif op == 'p': out.append(cur if cur not in ('H', 'E') else 'x101')
    elif op == 'n': out.append(len(items))
print(' '.join(map(str, out)))
)";

// A dict from string keys to ints: i K V insert (0 or 106), f K find (the value or 0), d K delete
// (0 or 105), n count.
constexpr const char* kDictModel = R"(
import sys
d, out = {}, []
for line in sys.stdin:
    op, *a = line.split()
    if op == 'i':
        if a[0] in d: out.append(106)
        else: d[a[0]] = int(a[1]); out.append(0)
    elif op == 'f': out.append(d.get(a[0], 0))
    elif op == 'd':
        if a[0] in d: del d[a[0]]; out.append(0)
        else: out.append(105)
    elif op == 'n': out.append(len(d))
print(' '.join(map(str, out)))
)";

// This is the number of random operations in each model run. Each operation is also written as a
// text line for the Python model.
constexpr int kSteps = 100000;

class SearchingTest : public ContainerFixture {
 protected:
  // The words of the system word list, or none.
  static std::vector<std::string> words() {
    std::vector<std::string> out;
    std::ifstream in("/usr/share/dict/words");
    // A missing word list leaves the stream failed, so the result is empty. Empty lines are
    // skipped.
    for (std::string w; std::getline(in, w);)
      if (!w.empty()) out.push_back(w);
    return out;
  }
  static std::vector<std::string> cSorted(const std::vector<std::string>& in) {
    std::vector<std::string> out;
    // The argument is not read: sort -u reads the word list itself. -u drops duplicate words,
    // which matches containers that refuse duplicates. LC_ALL=C makes the order plain byte order.
    if (FILE* p = popen("LC_ALL=C sort -u /usr/share/dict/words", "r")) {
      std::string line;
      for (int c; (c = fgetc(p)) != EOF;) {
        if (c != '\n') {
          line.push_back(static_cast<char>(c));
        } else if (!line.empty()) {
          // Empty lines are never added, just as words() skips them.
          out.push_back(line);
          line.clear();
        }
      }
      pclose(p);
    }
    (void)in;
    return out;
  }
  // Turns string handles into their texts through the runtime's string store.
  std::vector<std::string> textsOf(const std::vector<uint32_t>& handles) {
    std::vector<std::string> out;
    for (uint32_t h : handles) out.push_back(rt.strings.str(h));
    return out;
  }

  // The skip list over kSteps random operations, its levels checked after each, every answer
  // compared with the sorted-list model.
  void skipListAgainstModel(uint32_t seed) {
    std::mt19937 gen(seed);
    const ObjectHandle s = make("skiplist", kTypeInt);
    std::ostringstream ops, got;
    for (int step = 0; step < kSteps; ++step) {
      // r lies in 0..19: 7 of 20 steps add, 4 find, 4 remove, and 5 pick one of the seven cursor
      // operations.
      const uint32_t r = gen() % 20;
      // v lies in -100..299, only 400 values, so duplicate adds and missing removes happen often.
      const auto v = static_cast<int32_t>(gen() % 400) - 100;
      if (r < 7) {
        ops << "a " << v << '\n';
        on(s, ":add(class)", {v});
        // The raw error code is recorded, because the model writes the same codes as plain
        // numbers.
        got << rt.error.code << ' ';
      } else if (r < 11) {
        ops << "f " << v << '\n';
        got << on(s, "int:find(class)", {v}) << ' ';
      } else if (r < 15) {
        ops << "r " << v << '\n';
        on(s, ":remove(class)", {v});
        got << rt.error.code << ' ';
      } else {
        const char op = "dmbhtpn"[gen() % 7];
        ops << op << '\n';
        switch (op) {
          case 'd': on(s, ":delete()"); got << rt.error.code << ' '; break;
          // Cursor moves record no answer; their effect is checked by later p and d answers.
          case 'm': on(s, ":movenext()"); break;
          case 'b': on(s, ":moveprev()"); break;
          case 'h': on(s, ":movebeforefirst()"); break;
          case 't': on(s, ":moveafterlast()"); break;
          case 'n': got << on(s, "int:getcount()") << ' '; break;
          default: {
            const int32_t x = on(s, "class:peek()");
            // A peek at either end records its error code with an x prefix, the form the model
            // prints.
            if (rt.error.code) got << 'x' << rt.error.code << ' '; else got << x << ' ';
          }
        }
      }
      // The level structure is checked after every step, not only at the end.
      ASSERT_EQ(skipListProblem(rt, s), "") << "after step " << step;
    }
    std::string answers = got.str();
    // The trailing space becomes a newline, because the model joins its answers with spaces and
    // print ends the line.
    answers.back() = '\n';
    EXPECT_EQ(answers, runPython(kOrderedModel, ops.str()));
  }
};

TEST_F(SearchingTest, SkipListMatchesTheModelWithSoundLevels) { skipListAgainstModel(1); }

TEST_F(SearchingTest, SearchTreesMatchTheModelAndKeepTheirShape) {
  // The trees have no count method: the invariant check compares their count with their nodes.
  for (const char* cls : {"binarysearchtree", "splaytree", "redblacktree"}) {
    // Every tree class gets the same seed and so the identical operation sequence. Insert, find
    // and delete are written as the model's a, f and r.
    std::mt19937 gen(3);
    const ObjectHandle s = make(cls, kTypeInt);
    std::ostringstream ops, got;
    for (int step = 0; step < kSteps; ++step) {
      const uint32_t r = gen() % 3;
      const auto v = static_cast<int32_t>(gen() % 400) - 100;
      ops << "afr"[r] << ' ' << v << '\n';
      if (r == 0) {
        on(s, ":insert(class)", {v});
        got << rt.error.code << ' ';
      } else if (r == 1) {
        // The boolean find is printed as 1 or 0, matching the model's int(found).
        got << on(s, "boolean:find(class)", {v}) << ' ';
      } else {
        on(s, ":delete(class)", {v});
        got << rt.error.code << ' ';
      }
      ASSERT_EQ(searchTreeProblem(rt, s), "") << cls << " after step " << step;
      // The last two characters recorded are "1 " only when this find succeeded. The splay tree
      // must then have v at its root.
      if (std::string(cls) == "splaytree" && r == 1 && got.str().substr(got.str().size() - 2) == "1 ") {
        ASSERT_EQ(static_cast<int32_t>(searchTreeRoot(rt, s)), v) << "a found node is splayed to the root";
      }
    }
    std::string answers = got.str();
    answers.back() = '\n';
    EXPECT_EQ(answers, runPython(kOrderedModel, ops.str())) << cls;
  }
}

TEST_F(SearchingTest, RealWordsComeOutInCLocaleOrder) {
  std::vector<std::string> list = words();
  ASSERT_GT(list.size(), 50000u) << "no word list (Debian wamerican)";
  const std::vector<std::string> expected = cSorted(list);
  // Shuffling makes the insertion order differ from the sorted order that the walk must produce.
  std::shuffle(list.begin(), list.end(), std::mt19937(9));
  const ObjectHandle skip = make("skiplist", kTypeString);
  const ObjectHandle tree = make("redblacktree", kTypeString);
  const ObjectHandle plain = make("binarysearchtree", kTypeString);
  for (const std::string& w : list) {
    // One string handle goes into all three containers and is freed right after, so the later
    // walks read only what the containers kept.
    const int32_t h = text(w);
    for (ObjectHandle c : {skip, tree, plain}) {
      on(c, c == skip ? ":add(class)" : ":insert(class)", {h});
      // The word list may repeat a word; the second insert may fail only as a duplicate.
      ASSERT_TRUE(rt.error.code == 0 || rt.error.code == kErrDuplicateItem);
    }
    rt.strings.free(static_cast<StringHandle>(h));
  }
  std::vector<std::string> walked;
  on(skip, ":movebeforefirst()");
  // Move before the first element, then step forward until after the last, collecting each peeked
  // word.
  for (on(skip, ":movenext()"); !on(skip, "boolean:isafterlast()"); on(skip, ":movenext()"))
    walked.push_back(takeText(on(skip, "class:peek()")));
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(textsOf(searchTreeWords(rt, tree)), expected);
  EXPECT_EQ(textsOf(searchTreeWords(rt, plain)), expected);
  EXPECT_EQ(searchTreeProblem(rt, tree), "");
  EXPECT_EQ(on(skip, "int:find(class)", {text("no such word")}), 0);
  // The cursor was after the last element when the walk ended, and the failed find must leave it
  // there.
  EXPECT_TRUE(on(skip, "boolean:isafterlast()")) << "a failed find leaves the cursor";
}

TEST_F(SearchingTest, SkipListCursorAndErrors) {
  const ObjectHandle s = make("skiplist", kTypeInt);
  EXPECT_TRUE(on(s, "boolean:isbeforefirst()"));
  on(s, "class:peek()");
  EXPECT_EQ(rt.error.code, kErrDenied);
  on(s, ":delete()");
  EXPECT_EQ(rt.error.code, kErrDenied);
  // The list now holds 10, 20, 30 and 40.
  for (int32_t v : {30, 10, 20, 40}) on(s, ":add(class)", {v});
  on(s, ":add(class)", {20});
  EXPECT_EQ(rt.error.code, kErrDuplicateItem);
  on(s, ":remove(class)", {25});
  EXPECT_EQ(rt.error.code, kErrItemNotFound);
  // A successful find moves the cursor to 20.
  EXPECT_EQ(on(s, "int:find(class)", {20}), 1);
  EXPECT_EQ(on(s, "class:peek()"), 20);
  on(s, ":add(class)", {25});
  EXPECT_EQ(on(s, "class:peek()"), 20) << "add leaves the cursor";
  // Deleting at the cursor removes 20 and moves the cursor to its successor, which is now 25.
  on(s, ":delete()");
  EXPECT_EQ(on(s, "class:peek()"), 25) << "the successor";
  // With 20 gone, the element before 25 is 10.
  on(s, ":moveprev()");
  EXPECT_EQ(on(s, "class:peek()"), 10);
  // Removing a value moves the cursor to the removed value's successor even when the cursor was
  // elsewhere. 40 was the last, so the cursor ends after the last.
  on(s, ":remove(class)", {40});
  EXPECT_TRUE(on(s, "boolean:isafterlast()"));
  on(s, ":movenext()");
  EXPECT_TRUE(on(s, "boolean:isafterlast()"));
  // 10, 25 and 30 remain.
  EXPECT_EQ(on(s, "int:getcount()"), 3);
  on(s, ":clear()");
  EXPECT_TRUE(on(s, "boolean:isempty()"));
  EXPECT_TRUE(on(s, "boolean:isbeforefirst()"));
  EXPECT_EQ(skipListProblem(rt, s), "");
}

TEST_F(SearchingTest, HashTableMatchesTheDictModel) {
  std::mt19937 gen(21);
  const ObjectHandle t = make("hashtable", kTypeInt);
  std::ostringstream ops, got;
  for (int step = 0; step < kSteps; ++step) {
    const uint32_t r = gen() % 10;
    // Keys are drawn from k0..k2999, so inserts of keys already present and deletes of absent keys
    // both occur.
    const std::string k = "k" + std::to_string(gen() % 3000);
    const int32_t h = text(k);
    if (r < 5) {
      // Adding 1 keeps every stored value at 1 or above, so a find answer of 0 can only mean the
      // key is absent.
      const auto v = static_cast<int32_t>(gen() % 100000) + 1;
      ops << "i " << k << ' ' << v << '\n';
      on(t, ":insert(string,class)", {h, v});
      got << rt.error.code << ' ';
    } else if (r < 8) {
      ops << "f " << k << '\n';
      got << on(t, "class:find(string)", {h}) << ' ';
    } else if (r < 9) {
      ops << "d " << k << '\n';
      on(t, ":delete(string)", {h});
      got << rt.error.code << ' ';
    } else {
      ops << "n\n";
      got << on(t, "int:getcount()") << ' ';
    }
    // The key string is freed every step, so the final live count of 0 shows the table held no key
    // handles.
    rt.strings.free(static_cast<StringHandle>(h));
  }
  std::string answers = got.str();
  answers.back() = '\n';
  EXPECT_EQ(answers, runPython(kDictModel, ops.str()));
  EXPECT_EQ(rt.strings.liveCount(), 0u) << "the table keeps no string handles of its own";
}

// The table's own hash, to build keys that share a bucket.
uint32_t elfHash(const std::string& s) {
  // Each byte shifts four bits in. When the top nibble is set, it is folded down 24 bits and then
  // cleared.
  uint32_t h = 0;
  for (unsigned char c : s) {
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h ^= g;
  }
  return h;
}

TEST_F(SearchingTest, HashTableGrowthProbesAndHostileKeys) {
  const ObjectHandle t = make("hashtable", kTypeInt);
  EXPECT_EQ(hashTableBuckets(rt, t), 17u);
  for (int32_t k = 0; k < 12; ++k) {
    // The bucket count is checked before each insert, so it must stay 17 through the first 11
    // inserts.
    EXPECT_EQ(hashTableBuckets(rt, t), 17u);
    on(t, ":insert(string,class)", {text("key" + std::to_string(k)), k});
  }
  // At 12 entries, 12 x 3 = 36 exceeds 34 = 2 x 17.
  EXPECT_EQ(hashTableBuckets(rt, t), 37u) << "the 12th insertion: 12 x 3 > 34";
  for (int32_t k = 12; k < 25; ++k) on(t, ":insert(string,class)", {text("key" + std::to_string(k)), k});
  // Likewise, at 25 entries, 25 x 3 = 75 exceeds 74 = 2 x 37.
  EXPECT_EQ(hashTableBuckets(rt, t), 79u);
  on(t, ":insert(string,class)", {text("Key0"), 100});
  EXPECT_EQ(on(t, "class:find(string)", {text("Key0")}), 100);
  EXPECT_EQ(on(t, "class:find(string)", {text("key0")}), 0) << "keys are case-sensitive";
  on(t, ":insert(string,class)", {text("key3"), 1});
  EXPECT_EQ(rt.error.code, kErrDuplicateKey);
  on(t, ":delete(string)", {text("nope")});
  EXPECT_EQ(rt.error.code, kErrKeyNotFound);
  // Finding an absent key answers 0 and sets no error, unlike delete.
  EXPECT_EQ(on(t, "class:find(string)", {text("nope")}), 0);
  EXPECT_EQ(rt.error.code, 0);
  // A subscript on an absent key yields address 0 and sets kErrBadSubscript.
  EXPECT_EQ(slot(t, text("nope")), 0u);
  EXPECT_EQ(rt.error.code, kErrBadSubscript);
  // The subscript returns the arena address of the stored value, so a store there changes what
  // find returns.
  rt.arena.storeI32(slot(t, text("key7")), 777);
  EXPECT_EQ(on(t, "class:find(string)", {text("key7")}), 777) << "a write through the subscript";

  // Hostile keys: two-letter blocks a, b with 16a + b = 1080 all hash alike, and so does any string
  // of such blocks short enough never to fold the top bits, so 6^3 six-letter keys share one home
  // bucket. The table stays right and grows by its count alone.
  std::vector<std::string> blocks;
  // A two-letter block hashes to 16a + b = 1080. Printable b = 1080 - 16a needs a in 60..65, which
  // gives six blocks.
  for (int a = '!'; a <= '~'; ++a)
    if (const int b = 1080 - 16 * a; b >= '!' && b <= '~')
      blocks.push_back({static_cast<char>(a), static_cast<char>(b)});
  // The list starts from the empty string, and each of three rounds appends one block to every
  // key, giving 6^3 six-letter keys. Each block shifts h by 8 bits and adds 1080, so h stays below
  // 2^27 and is never folded.
  std::vector<std::string> hostileKeys{""};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> longer;
    for (const std::string& k : hostileKeys)
      for (const std::string& b2 : blocks) longer.push_back(k + b2);
    hostileKeys.swap(longer);
  }
  const std::vector<std::string>* worst = &hostileKeys;
  ASSERT_EQ(worst->size(), 216u);
  // Every key must hash to the same value as the first.
  for (const std::string& k : *worst) ASSERT_EQ(elfHash(k), elfHash(worst->front()));
  const ObjectHandle hostile = make("hashtable", kTypeInt);
  const ObjectHandle fair = make("hashtable", kTypeInt);
  for (size_t k = 0; k < worst->size(); ++k) {
    on(hostile, ":insert(string,class)", {text((*worst)[k]), static_cast<int32_t>(k)});
    on(fair, ":insert(string,class)", {text("w" + std::to_string(k)), static_cast<int32_t>(k)});
  }
  // Equal entry counts must give equal bucket counts, showing that collisions alone do not trigger
  // growth.
  EXPECT_EQ(hashTableBuckets(rt, hostile), hashTableBuckets(rt, fair));
  // Even-indexed keys are deleted from within the single probe cluster.
  for (size_t k = 0; k < worst->size(); k += 2) on(hostile, ":delete(string)", {text((*worst)[k])});
  for (size_t k = 0; k < worst->size(); ++k)
    EXPECT_EQ(on(hostile, "class:find(string)", {text((*worst)[k])}), k % 2 ? static_cast<int32_t>(k) : 0)
        << "deleting inside the cluster left every other key findable";
  // 216 / 2 = 108 keys remain.
  EXPECT_EQ(on(hostile, "int:getcount()"), static_cast<int32_t>(worst->size() / 2));
}

TEST_F(SearchingTest, HashTableValuesAreOwnedCopies) {
  const ObjectHandle f = make("hashtable", kTypeFloat);
  on(f, ":insert(string,class)", {text("pi"), floatSlot(3.25f)});
  // fa is zeroed first, so the check after find cannot pass on a leftover 3.25.
  fa = 0;
  on(f, "class:find(string)", {text("pi")});
  EXPECT_EQ(fa, 3.25);
  const ObjectHandle s = make("hashtable", kTypeString);
  const uint32_t before = rt.strings.liveCount();
  on(s, ":insert(string,class)", {text("a"), text("apple")});
  EXPECT_EQ(takeText(on(s, "class:find(string)", {text("a")})), "apple");
  EXPECT_EQ(on(s, "class:find(string)", {text("b")}), 0) << "an absent key: the empty string";
  const uint32_t holding = rt.strings.liveCount();
  on(s, ":clear()");
  // Exactly one string goes: the stored copy of "apple".
  EXPECT_EQ(rt.strings.liveCount(), holding - 1) << "clear released the stored copy";
  EXPECT_EQ(on(s, "int:getcount()"), 0);
  (void)before;
}

TEST_F(SearchingTest, TreeShapes) {
  const ObjectHandle b = make("binarysearchtree", kTypeInt);
  on(b, ":insert(class)", {5});
  on(b, ":insert(class)", {8});
  on(b, ":delete(class)", {5});
  // 5 had only its right child 8, so 8 becomes the root.
  EXPECT_EQ(searchTreeRoot(rt, b), 8u) << "deleting the root of two nodes";
  // The tree is now 8 at the root, 3 with 1 on the left, and 12 with 10 and 14 on the right.
  for (int32_t v : {3, 12, 10, 14, 1}) on(b, ":insert(class)", {v});
  on(b, ":delete(class)", {12});  // two children: its predecessor 10 takes its place
  EXPECT_EQ(searchTreeWords(rt, b), (std::vector<uint32_t>{1, 3, 8, 10, 14}));
  on(b, ":delete(class)", {12});
  EXPECT_EQ(rt.error.code, kErrItemNotFound);
  on(b, ":insert(class)", {3});
  EXPECT_EQ(rt.error.code, kErrDuplicateItem);

  const ObjectHandle s = make("splaytree", kTypeInt);
  for (int32_t v : {50, 30, 70, 20, 40}) on(s, ":insert(class)", {v});  // the last insert splays 40 up
  // This find splays 50 to the root.
  on(s, "boolean:find(class)", {50});
  on(s, ":insert(class)", {10});
  on(s, "boolean:find(class)", {50});  // 10 was splayed to the root: 50 is two levels down
  EXPECT_EQ(searchTreeRoot(rt, s), 50u);
  EXPECT_EQ(searchTreeWords(rt, s), (std::vector<uint32_t>{10, 20, 30, 40, 50, 70}));
  EXPECT_EQ(searchTreeProblem(rt, s), "");

  const ObjectHandle r = make("redblacktree", kTypeInt);
  // Ascending inserts would make an unbalanced tree a chain; here the red-black invariants must
  // hold after all 1000.
  for (int32_t v = 1; v <= 1000; ++v) on(r, ":insert(class)", {v});
  EXPECT_EQ(searchTreeProblem(rt, r), "");
  std::vector<int32_t> order(1000);
  for (int32_t v = 0; v < 1000; ++v) order[v] = v + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(4));
  // The values are deleted in shuffled order, with the invariants checked after each delete. Each
  // deleted value must then be absent and the next value still present.
  for (size_t k = 0; k < order.size(); ++k) {
    on(r, ":delete(class)", {order[k]});
    ASSERT_EQ(rt.error.code, 0);
    ASSERT_EQ(searchTreeProblem(rt, r), "") << k;
    ASSERT_FALSE(on(r, "boolean:find(class)", {order[k]}));
    if (k + 1 < order.size()) {
      ASSERT_TRUE(on(r, "boolean:find(class)", {order[k + 1]}));
    }
  }
  EXPECT_TRUE(searchTreeWords(rt, r).empty());
}

TEST_F(SearchingTest, TreesReleaseTheirElements) {
  for (const char* cls : {"binarysearchtree", "splaytree", "redblacktree"}) {
    // make is given sharedKeyClass here, so the elements are key objects tracked by refs rather
    // than plain ints.
    const ObjectHandle t = make(cls, sharedKeyClass);
    std::vector<ObjectHandle> keys;
    for (int32_t k : {5, 2, 8, 1}) {
      keys.push_back(key(k, 0, true));
      on(t, ":insert(class)", {static_cast<int32_t>(keys.back())});
    }
    const ObjectHandle probe = key(8, 0, true);
    on(t, ":delete(class)", {static_cast<int32_t>(probe)});  // equal by compare, not the same object
    // keys[2] is the key inserted with 8. Deleting the equal probe must drop the tree's reference
    // to it.
    EXPECT_EQ(refs(keys[2]), 0) << cls;
    on(t, ":clear()");
    for (ObjectHandle k : keys) EXPECT_EQ(refs(k), 0) << cls;
    EXPECT_TRUE(searchTreeWords(rt, t).empty());
  }
}

TEST_F(SearchingTest, BinaryTreeNodeHandles) {
  const ObjectHandle t = make("binarytree", kTypeInt);
  const ObjectHandle other = make("binarytree", kTypeInt);
  const uint32_t before = rt.resources.liveCount();
  EXPECT_EQ(on(t, "int:root()"), 0);
  // Parent 0 places the root. With a node handle, the second argument picks the child place: 0
  // gave the node named left and 1 the node named right.
  const int32_t root = on(t, "int:insertat(int,int,class)", {0, 0, 1});
  ASSERT_NE(root, 0);
  on(t, "int:insertat(int,int,class)", {0, 1, 2});
  EXPECT_EQ(rt.error.code, kErrDenied) << "the root is taken";
  const int32_t left = on(t, "int:insertat(int,int,class)", {root, 0, 2});
  const int32_t right = on(t, "int:insertat(int,int,class)", {root, 1, 3});
  on(t, "int:insertat(int,int,class)", {root, 1, 4});
  EXPECT_EQ(rt.error.code, kErrDenied) << "that child place is taken";
  const int32_t leaf = on(t, "int:insertat(int,int,class)", {left, 1, 5});
  // root() hands out a fresh handle to the same node, and that handle is as usable as the first.
  const int32_t again = on(t, "int:root()");
  EXPECT_NE(again, root) << "a new handle each time";
  on(t, ":delete(class)", {again});
  EXPECT_EQ(rt.error.code, kErrDenied) << "two children";
  on(other, ":delete(class)", {left});
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "a node of another tree";
  on(t, "int:insertat(int,int,class)", {999999, 0, 1});
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  on(t, ":delete(class)", {left});  // one child: 5 moves up under the root
  EXPECT_EQ(rt.error.code, 0);
  on(t, "int:insertat(int,int,class)", {left, 0, 6});
  EXPECT_EQ(rt.error.code, kErrBadHandle) << "the deleted node's handle is dead";
  on(t, "int:insertat(int,int,class)", {leaf, 0, 7});
  EXPECT_EQ(rt.error.code, 0) << "the moved node keeps its handle";
  on(t, ":clear()");
  // The count returns to its value from before any insert, so the nodes' handles, and the extra
  // one from root(), are all gone.
  EXPECT_EQ(rt.resources.liveCount(), before) << "clear freed every node's handles";
  on(t, ":delete(class)", {right});
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  EXPECT_EQ(on(t, "int:root()"), 0);
  // A new root is made just before free, so free must also drop live handles.
  on(t, "int:insertat(int,int,class)", {0, 0, 1});
  call("binarytree", ":free()", t);
  EXPECT_EQ(rt.resources.liveCount(), before) << "free dropped the handles";
}

}  // namespace
}  // namespace vespra::test
