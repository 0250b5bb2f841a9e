// The shared sort: real words against `LC_ALL=C sort`, bounded scans under inconsistent orders, and
// the binding table of every container class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "collections/sort.h"
#include "containers_fixture.h"

namespace vespra::test {
namespace {

// Words of a real text on this system, in their order of appearance (duplicates kept).
std::vector<std::string> realWords() {
  for (const char* path : {"/usr/share/dict/words", "/usr/share/common-licenses/GPL-3",
                           "/usr/share/common-licenses/GPL-2", "/usr/share/common-licenses/Apache-2.0"}) {
    std::ifstream in(path);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() > 1000) return words;
  }
  return {};
}

// The same words through the system's sort in the C locale.
std::vector<std::string> systemSorted(const std::vector<std::string>& words) {
  char name[] = "/tmp/vespra-words-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  {
    std::ofstream out(name);
    for (const std::string& w : words) out << w << '\n';
  }
  std::vector<std::string> sorted;
  if (FILE* p = popen((std::string("LC_ALL=C sort ") + name).c_str(), "r")) {
    std::string line;
    for (int c; (c = fgetc(p)) != EOF;) {
      if (c == '\n') {
        sorted.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    pclose(p);
  }
  close(fd);
  std::remove(name);
  return sorted;
}

class SortTest : public ContainerFixture {};

TEST_F(SortTest, RealWordsSortAsTheSystemSortsThemInTheCLocale) {
  const std::vector<std::string> words = realWords();
  ASSERT_GT(words.size(), 1000u) << "no word list or license text on this system";
  const std::vector<std::string> expected = systemSorted(words);
  ASSERT_EQ(expected.size(), words.size());

  const ObjectHandle v = make("vector", kTypeString);
  const ObjectHandle a = make("array", kTypeString);
  on(a, ":dim(int)", {static_cast<int32_t>(words.size()) - 1});
  for (size_t i = 0; i < words.size(); ++i) {
    const int32_t w = text(words[i]);
    on(v, "int:add(class)", {w});
    on(a, ":insert(int,class)", {static_cast<int32_t>(i), w});
    rt.strings.free(static_cast<StringHandle>(w));
  }
  on(v, ":sort()");
  EXPECT_EQ(texts(v), expected);
  on(a, ":sort(int,int)", {0, static_cast<int32_t>(words.size()) - 1});
  EXPECT_EQ(texts(a), expected);
  // Sorted now: find takes the binary search and still finds every word.
  for (size_t i = 0; i < words.size(); i += 97) {
    const int32_t w = text(words[i]);
    const int32_t at = on(v, "int:find(class)", {w});
    ASSERT_GE(at, 0);
    EXPECT_EQ(expected[at], words[i]);
  }
}

TEST(SortWords, OrdersEverySizeAroundTheSmallRangeLimit) {
  std::mt19937 gen(7);
  for (int n : {0, 1, 2, 3, 15, 16, 17, 18, 33, 100, 1000, 5000}) {
    for (int spread : {3, 1 << 30}) {  // many duplicates, and hardly any
      std::vector<uint32_t> a(n);
      for (uint32_t& w : a) w = gen() % spread;
      std::vector<uint32_t> expected = a;
      std::sort(expected.begin(), expected.end());
      sortWords(a.data(), 0, n - 1, [](uint32_t x, uint32_t y) { return x < y ? -1 : (x > y ? 1 : 0); });
      EXPECT_EQ(a, expected) << n;
    }
  }
}

// A script's compare method may answer anything. The scans stay within lo..hi and the result is a
// permutation of the range; the words outside it are never touched.
TEST(SortWords, InconsistentOrdersStayInsideTheRange) {
  std::mt19937 gen(11);
  const std::vector<std::function<int(uint32_t, uint32_t)>> orders = {
      [](uint32_t, uint32_t) { return -1; },
      [](uint32_t, uint32_t) { return 1; },
      [&gen](uint32_t, uint32_t) { return static_cast<int>(gen() % 3) - 1; },
      [](uint32_t x, uint32_t y) { return x == y ? 1 : -1; },
  };
  constexpr uint32_t kGuard = 0xDEADBEEF;
  for (const auto& order : orders) {
    for (int n : {17, 18, 40, 257, 2000}) {
      std::vector<uint32_t> buffer(n + 64, kGuard);
      for (int i = 0; i < n; ++i) buffer[32 + i] = static_cast<uint32_t>(i);
      bool sawGuard = false;
      sortWords(buffer.data(), 32, 32 + n - 1, [&](uint32_t x, uint32_t y) {
        sawGuard |= x == kGuard || y == kGuard;
        return order(x, y);
      });
      EXPECT_FALSE(sawGuard) << "compared a word outside the range, n = " << n;
      EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 32, [](uint32_t w) { return w == kGuard; }));
      EXPECT_TRUE(std::all_of(buffer.end() - 32, buffer.end(), [](uint32_t w) { return w == kGuard; }));
      std::vector<uint32_t> inside(buffer.begin() + 32, buffer.end() - 32);
      std::sort(inside.begin(), inside.end());
      for (int i = 0; i < n; ++i) ASSERT_EQ(inside[i], static_cast<uint32_t>(i)) << "not a permutation";
    }
  }
}

TEST(ShuffleWords, SwapsWithTheDrawnPosition) {
  std::vector<uint32_t> a = {0, 1, 2, 3, 4};
  std::vector<int32_t> asked;
  // Always draw 0: each k swaps with the range's first element.
  shuffleWords(a.data(), 1, 4, [&](int32_t n) { asked.push_back(n); return 0; });
  EXPECT_EQ(asked, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(a, (std::vector<uint32_t>{0, 2, 3, 4, 1}));
}

// Every own method of the container classes is bound, and the indexable ones have their accessors.
TEST_F(SortTest, EveryContainerMethodIsBuilt) {
  const uint32_t unbuilt = NativeRoutineTable::instance().indexOf(unbuiltRoutine);
  for (const char* name : {"array", "vector", "stack", "queue", "deque", "list", "singlelinklist",
                           "doublelinklist"}) {
    const ClassRecord* c = rt.classes->get(rt.classes->findByName(name));
    ASSERT_NE(c, nullptr) << name;
    for (size_t i = 4; i < c->methods.size(); ++i)
      EXPECT_NE(c->methods[i].handler, unbuilt) << name << " " << c->methodNames[i];
    const bool indexable = std::string(name) != "stack" && std::string(name) != "queue" &&
                           std::string(name) != "deque";
    EXPECT_EQ(c->accessor != nullptr, indexable) << name;
    EXPECT_EQ(c->enumStep != nullptr, indexable) << name;
  }
}

}  // namespace
}  // namespace vespra::test
