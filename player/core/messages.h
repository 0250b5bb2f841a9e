// Messages, the program's message queue, timers and the frame services built on them.
//
// A message is an object of class `message` whose 20-byte instance holds its timestamp, sender,
// receiver, EventId and body. Messages go to the program's MessageQueue (or, with no program, straight
// to dispatch) and are dispatched to `behavior` methods up the receiver's parent chain. Timers post
// a message when due, once, a number of times, or until cancelled.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace vespra {

struct Runtime;

constexpr ClassId kMessageClass = 9;
constexpr uint32_t kMessageSize = 20;

// Offsets in a message's instance data.
enum MessageField : uint32_t {
  kMessageTimestamp = 0,
  kMessageSender = 4,
  kMessageReceiver = 8,
  kMessageEventId = 12,
  kMessageBody = 16,  // a StringHandle owned by the message (its free method gives it up)
};

// The EventIds the player itself sends (sender 0).
enum EventId : int32_t {
  kEventClose = 1,
  kEventKeyDown = 2,
  kEventKeyUp = 3,
  kEventKeyTyped = 4,
  kEventMouseMove = 5,
  kEventMouseOver = 6,
  kEventButtonDown = 7,
  kEventButtonUp = 8,
  kEventClick = 9,
  kEventDoubleClick = 10,
  kEventWheel = 11,
  kEventConsoleTimer = 12,
};

struct MessageFields {
  uint32_t timestamp = 0;
  ObjectHandle sender = 0;
  ObjectHandle receiver = 0;
  int32_t id = 0;
  StringHandle body = 0;
};

// The fields of a message object; false (and zeros) when h is not a live message.
bool readMessage(const Runtime& rt, ObjectHandle h, MessageFields* out);

// A new message (one reference, to the caller) with the millisecond timestamp; its parent is the
// receiver. 0 when no object can be made.
ObjectHandle newMessage(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body);

// Receiver 0: nothing, 0. With a program the message joins the queue (which holds its reference) and
// its handle is answered; without one it is dispatched and released at once and 0 is answered.
ObjectHandle send(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body);
// Queues a message the caller keeps (adds a reference); nothing when its receiver is 0.
void post(Runtime& rt, ObjectHandle message);
// Make a message and schedule it once / count times (0: without end). The timer holds the message;
// the handle is answered for cancel(). 0 when nothing was scheduled.
ObjectHandle delay(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body,
                   int64_t ms);
ObjectHandle pulse(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body,
                   int64_t ms, int32_t count);
// Hands one reference of the message to a new timer due in ms (clamped to 100..86,400,000), repeating
// every ms. count < 0, or no timer record left: nothing, and false (the reference stays with the caller).
bool schedule(Runtime& rt, ObjectHandle message, int64_t ms, int32_t count);
// Queue for removal the first timer carrying the message / every timer whose message goes to object.
void cancel(Runtime& rt, ObjectHandle message);
void cancelFor(Runtime& rt, ObjectHandle object);
// Offers the message to the `behavior` of the receiver and then each parent (disabled objects and
// objects without behavior pass it on) until one answers non-zero or raises an error.
void dispatch(Runtime& rt, ObjectHandle message);
// Takes queued messages addressed to a handle that is being freed out of the queue.
void dropQueuedMessagesTo(Runtime& rt, ObjectHandle receiver);

// Frame services, in the order a frame runs them.
void runUpdateList(Runtime& rt);         // 1. the updates of the program's running children
void dispatchMessageQueue(Runtime& rt);  // 2. every queued message, oldest first, also those posted meanwhile
void processTimers(Runtime& rt);         // 3. removals, due timers, re-arming
void runFrameServices(Runtime& rt);      // 1 to 3, then 4. destroy deferred objects
// Runs obj's update and then, when it raised nothing, its running children's, depth first.
void runUpdate(Runtime& rt, ObjectHandle obj);
// Pending removals first, then every timer (releasing their messages): the end of a program.
void freeAllTimers(Runtime& rt);

// The start and stop hooks every program class installs: a running object joins the program's
// updateList when its parent is the program, else its parent's runningChildren.
void startHookRunLists(Runtime& rt, ObjectHandle program, ObjectHandle object);
void stopHookRunLists(Runtime& rt, ObjectHandle program, ObjectHandle object);

}  // namespace vespra
