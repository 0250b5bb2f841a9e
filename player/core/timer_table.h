// The timers that deliver delayed and repeating messages.
//
// Records live in a slot table; the TimerList keeps their indices in due-time order (sorted
// insertion into a list core), so each frame looks only at the timers that are due plus one.
// Removal and re-arming are queued and carried out by the timer pass of the frame, never in the
// middle of a walk over the list.
#pragma once
#include <cstdint>
#include <deque>

#include "collections/list_core.h"
#include "core/slot_table.h"
#include "core/types.h"

namespace vespra {

struct TimerRecord {
  ObjectHandle message = 0;  // owned by the timer (one reference)
  uint32_t due = 0;          // millisecond clock
  uint32_t interval = 0;     // ms
  int32_t remaining = 0;     // deliveries left; 0 repeats without end
  bool removing = false;     // queued for removal: fires no more and is queued only once
};

// Due times are compared as a signed distance, so the order holds across the clock's wrap.
inline int32_t dueDistance(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

struct TimerTable {
  static constexpr uint32_t kStep = 256;
  static constexpr uint32_t kLimit = 65535;
  static constexpr uint32_t kMinInterval = 100;
  static constexpr uint32_t kMaxInterval = 86400000;

  TimerTable()
      : records(kStep, kLimit),
        list(ListHooks{nullptr, [this](uint32_t a, uint32_t b) {
                          const int32_t d = dueDistance(records[a].due, records[b].due);
                          return d < 0 ? -1 : (d > 0 ? 1 : 0);
                        }, nullptr}) {}
  TimerTable(const TimerTable&) = delete;
  TimerTable& operator=(const TimerTable&) = delete;

  SlotTable<TimerRecord> records;
  ListCore list;                   // the TimerList: indices in due-time order
  std::deque<uint32_t> removals;   // timers to remove
  std::deque<uint32_t> rearms;     // timers to re-arm

  uint32_t count() const { return records.liveCount(); }
};

}  // namespace vespra
