// Class hashtable: string keys to element words, open addressing with linear probing. The slot
// records (key, value, used flag; 12 bytes) live in the arena, where the subscript accessor hands
// scripts the address of a value. The keys and used flags that the table itself goes by are kept
// natively as well, so a script writing over a record can change a value but never the table's
// structure or which strings it frees.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "collections/container_support.h"
#include "collections/searching_views.h"

namespace vespra {

namespace {

// The first 565 primes, 2 .. 4099, made once.
const std::vector<uint32_t>& smallPrimes() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<uint32_t> p;
    for (uint32_t n = 2; n <= 4099; ++n) {
      bool prime = true;
      for (uint32_t d : p) {
        if (d * d > n) break;
        if (n % d == 0) {
          prime = false;
          break;
        }
      }
      if (prime) p.push_back(n);
    }
    return p;
  }();
  return primes;
}

}  // namespace

uint32_t nextPrime(uint32_t n) {
  const std::vector<uint32_t>& primes = smallPrimes();
  if (n <= 2) return 2;
  if (n <= 4099) return *std::lower_bound(primes.begin(), primes.end(), n);
  if (n > 16801801) return 0;
  for (uint32_t c = n | 1;; c += 2) {
    bool prime = true;
    for (uint32_t d : primes) {
      if (d * d > c) break;
      if (c % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return c;
  }
}

namespace {

constexpr uint32_t kInitialBuckets = 17;      // the next prime not below 16
constexpr uint32_t kMaxSlots = 0x0AAAAAAA;
constexpr uint32_t kRecordBytes = 12;         // key, value, used flag

uint32_t hashOf(std::string_view key) {
  uint32_t h = 0;
  for (unsigned char c : key) {
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h ^= g;
  }
  return h;
}

struct Key {
  std::string text;
  uint32_t hash = 0;
  bool used = false;
};

struct TableState : ContainerState {
  TableState(Runtime& r, int32_t typeCode) : ContainerState(r, typeCode) {}
  ~TableState() override { rt.arena.free(records); }

  std::vector<Key> keys;  // one per bucket
  VmAddr records = 0;     // keys.size() records of 12 bytes
  uint32_t count = 0;

  uint32_t buckets() const { return static_cast<uint32_t>(keys.size()); }
  VmAddr valueSlot(uint32_t i) const { return records + kRecordBytes * i + 4; }
  uint32_t value(uint32_t i) const { return rt.arena.loadU32(valueSlot(i)); }

  // Probes for key: true with *at on its bucket; false with *at on the free bucket a new entry would
  // take, or *at = buckets() when every bucket is in use.
  bool probe(std::string_view key, uint32_t hash, uint32_t* at) const {
    const uint32_t n = buckets(), home = hash % n;
    uint32_t i = home;
    do {
      const Key& k = keys[i];
      if (!k.used) {
        *at = i;
        return false;
      }
      if (k.hash == hash && k.text == key) {
        *at = i;
        return true;
      }
      i = i + 1 == n ? 0 : i + 1;
    } while (i != home);
    *at = n;
    return false;
  }

  // Fills bucket i (free) with the key and value, the arena record mirroring it.
  void place(uint32_t i, Key&& k, uint32_t v) {
    keys[i] = std::move(k);
    keys[i].used = true;
    rt.arena.storeU32(records + kRecordBytes * i, 0);
    rt.arena.storeU32(valueSlot(i), v);
    rt.arena.storeU32(records + kRecordBytes * i + 8, 1);
  }
  void vacate(uint32_t i) {
    keys[i] = Key{};
    rt.arena.storeU32(valueSlot(i), 0);
    rt.arena.storeU32(records + kRecordBytes * i + 8, 0);
  }

  // Rebuilds with n buckets, inserting the entries again in old bucket order. False (nothing changed)
  // when the memory cannot be had.
  bool rebuild(uint32_t n) {
    std::vector<Key> fresh;
    try {
      fresh.resize(n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const VmAddr block = rt.arena.allocate(kRecordBytes * n);  // zeroed
    if (!block) return false;
    std::vector<Key> old = std::move(keys);
    const VmAddr oldRecords = records;
    keys = std::move(fresh);
    records = block;
    for (uint32_t i = 0; i < old.size(); ++i) {
      if (!old[i].used) continue;
      uint32_t at = 0;
      probe(old[i].text, old[i].hash, &at);
      place(at, std::move(old[i]), rt.arena.loadU32(oldRecords + kRecordBytes * i + 4));
    }
    rt.arena.free(oldRecords);
    return true;
  }
};

std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<TableState&>(base);
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < s.buckets(); ++i)
    if (s.keys[i].used) {
      out.push_back(s.value(i));
      s.vacate(i);
    }
  s.count = 0;
  return out;
}

int32_t construct(NativeCall& call) {
  std::unique_ptr<TableState> s;
  try {
    s = std::make_unique<TableState>(call.rt, call.intArg(1));
    s->keys.resize(kInitialBuckets);
    s->records = call.rt.arena.allocate(kRecordBytes * kInitialBuckets);
    if (!s->records) s.reset();
  } catch (const std::bad_alloc&) {
    s.reset();
  }
  attachContainer(call, std::move(s));
  return 0;
}

int32_t freeTable(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t insert(NativeCall& call) {
  TableState* s = idleContainerOf<TableState>(call);
  if (!s) return 0;
  const std::string_view text = call.textArg(1);
  const uint32_t hash = hashOf(text);
  uint32_t at = 0;
  if (s->probe(text, hash, &at)) {
    call.raise(kErrDuplicateKey);
    return 0;
  }
  if (at == s->buckets()) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  Key k;
  try {
    k.text.assign(text);
  } catch (const std::bad_alloc&) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  k.hash = hash;
  HookScope scope(*s, call.self);
  uint32_t copy = 0;
  if (!s->model.copy(call.rt, elementArg(call, 2), &copy)) return 0;
  s->place(at, std::move(k), copy);
  ++s->count;
  // Above two thirds full the table doubles (to the next prime). Past the largest size the prime
  // function serves, or the slot maximum, it stops growing and fills up instead, so no key set can
  // make it grow without bound; a full table refuses inserts with 100.
  if (uint64_t{s->count} * 3 > uint64_t{s->buckets()} * 2) {
    const uint32_t n = nextPrime(s->buckets() * 2 + 1);
    if (n && n <= kMaxSlots) s->rebuild(n);
  }
  return 0;
}

int32_t find(NativeCall& call) {
  TableState* s = idleContainerOf<TableState>(call);
  if (!s) return 0;
  const std::string_view text = call.textArg(1);
  uint32_t at = 0;
  if (s->probe(text, hashOf(text), &at))
    returnCopy(call, *s, s->value(at));
  else
    returnElement(call, s->model, 0);
  return 0;
}

int32_t deleteKey(NativeCall& call) {
  TableState* s = idleContainerOf<TableState>(call);
  if (!s) return 0;
  const std::string_view text = call.textArg(1);
  uint32_t at = 0;
  if (!s->probe(text, hashOf(text), &at)) {
    call.raise(kErrKeyNotFound);
    return 0;
  }
  HookScope scope(*s, call.self);
  const uint32_t gone = s->value(at);
  s->vacate(at);
  --s->count;
  // Every entry of the cluster after the hole is inserted again, so each stays reachable from its home.
  const uint32_t n = s->buckets();
  for (uint32_t i = at + 1 == n ? 0 : at + 1; s->keys[i].used; i = i + 1 == n ? 0 : i + 1) {
    Key k = std::move(s->keys[i]);
    const uint32_t v = s->value(i);
    s->vacate(i);
    uint32_t to = 0;
    s->probe(k.text, k.hash, &to);
    s->place(to, std::move(k), v);
  }
  releaseDetached(*s, &gone, 1);
  return 0;
}

int32_t getCount(NativeCall& call) {
  if (TableState* s = containerOf<TableState>(call)) call.returnInt(static_cast<int32_t>(s->count));
  return 0;
}

VmAddr subscript(Runtime& rt, ObjectHandle object, VmAddr stack, int32_t sp) {
  TableState* s = idleContainerOf<TableState>(rt, object);
  if (!s) return 0;
  const std::string_view text = rt.strings.get(rt.arena.loadU32(stack + 4u * static_cast<uint32_t>(sp)));
  uint32_t at = 0;
  if (!s->probe(text, hashOf(text), &at)) {
    rt.error.raise(kErrBadSubscript);
    return 0;
  }
  return s->valueSlot(at);
}

const NativeBindings kBindings{
    {"hashtable", ":clear()", clearMethod<TableState, detachAll>},
    {"hashtable", ":delete(string)", deleteKey},
    {"hashtable", "class:find(string)", find},
    {"hashtable", "int:getcount()", getCount},
    {"hashtable", ":insert(string,class)", insert},
    {"hashtable", ":constructor()", construct},
    {"hashtable", ":free()", freeTable},
};

const AccessorBindings kAccessors{{"hashtable", subscript, nullptr, nullptr}};

}  // namespace

uint32_t hashTableBuckets(Runtime& rt, ObjectHandle table) {
  const TableState* s = rt.objects->nativeAs<TableState>(table);
  return s ? s->buckets() : 0;
}

}  // namespace vespra
