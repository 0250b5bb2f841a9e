/*
 * Drives the object store through a fixture whose hooks log lines such as destructor, free, show
 * or stop, which take() collects. The last release of an object runs its destructor at once but
 * only queues the free, which destroyDeferred performs at the end of the frame. The tests check
 * that a handle reused after that free is never hit by a stale queue entry. Hooks for show, hide,
 * start and stop fire only on a real change and only for objects under a program, and releasing or
 * reparenting moves objects between run lists.
 */
#include "core/object_store.h"

#include "event_fixture.h"

using namespace vespra;
using namespace vespra::testing;

namespace {

class ObjectStoreTest : public EventFixture {};

TEST_F(ObjectStoreTest, CreationSetsTheInitialFields) {
  rt.setCurrentOwner(77);
  const ObjectHandle h = rt.objects->create(actor);
  ASSERT_NE(h, 0u);
  const ObjectRecord* r = rt.objects->find(h);
  EXPECT_EQ(r->cls, actor);
  EXPECT_NE(r->data, 0u);
  EXPECT_EQ(r->owner, 77u);
  EXPECT_EQ(r->flags, kFlagEnabled | kFlagDoubleClicks);
  // A new object holds no extra references, so a single release destroys it, as the later tests
  // rely on.
  EXPECT_EQ(r->references, 0);
  EXPECT_EQ(r->parent, 0u);
  EXPECT_EQ(r->entity.scaleX, 1.0f);
  EXPECT_EQ(r->entity.alpha, 1.0f);
  // Bad class ids, including 0 and a negative one, yield handle 0.
  for (ClassId bad : {0, -1, 100000}) EXPECT_EQ(rt.objects->create(bad), 0u) << bad;
}

TEST_F(ObjectStoreTest, TheLastReleaseRunsTheDestructorAndDefersTheFree) {
  const ObjectHandle h = make();
  rt.objects->addRef(h);
  // This release only undoes the addRef; the second one reaches zero and runs the destructor.
  rt.objects->release(h);
  EXPECT_TRUE(take().empty());
  rt.objects->release(h);
  EXPECT_EQ(take(), Lines{"destructor " + at(h)});
  EXPECT_TRUE(rt.objects->valid(h));  // alive until the end of the frame
  // The destructor step clears the enabled flag while the record stays valid.
  EXPECT_FALSE(rt.objects->hasFlag(h, kFlagEnabled));
  rt.objects->destroyDeferred();
  EXPECT_EQ(take(), Lines{"free " + at(h)});
  EXPECT_FALSE(rt.objects->valid(h));
  rt.objects->release(h);  // stale, and 0: nothing
  rt.objects->release(0);
  EXPECT_EQ(rt.objects->addRef(0), 0u);
  EXPECT_TRUE(take().empty());
}

TEST_F(ObjectStoreTest, ReleasingTwiceCannotDestroyTheObjectThatReusesTheHandle) {
  const ObjectHandle h = make();
  rt.objects->release(h);
  rt.objects->release(h);  // a script's stale second release within the frame
  // The stale release must not queue the handle a second time, or the later destroyDeferred would
  // free the object that reuses it.
  EXPECT_EQ(rt.objects->deferredCount(), 1u);
  rt.objects->destroyDeferred();
  const ObjectHandle reused = make();
  ASSERT_EQ(reused, h);
  rt.objects->destroyDeferred();
  EXPECT_TRUE(rt.objects->valid(reused));
}

TEST_F(ObjectStoreTest, ErrorsInDestructorAndFreeKeepTheObject) {
  const ObjectHandle h = make();
  journal.failing.insert(h);
  rt.objects->release(h);
  // A failing destructor raises kErrDenied and stops the release there: nothing is queued and the
  // flag stays set.
  EXPECT_EQ(rt.error.code, kErrDenied);
  EXPECT_EQ(rt.objects->deferredCount(), 0u);
  EXPECT_TRUE(rt.objects->hasFlag(h, kFlagEnabled));  // nothing after the destructor happened

  journal.failing.clear();
  rt.error.raise(kErrBadHandle, "earlier");  // an error pending from before survives a clean call
  rt.objects->release(h);
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  rt.error.clear();

  journal.failing.insert(h);
  // A failing free hook leaves the object valid and raises the same error.
  rt.objects->destroyDeferred();
  EXPECT_TRUE(rt.objects->valid(h));
  EXPECT_EQ(rt.error.code, kErrDenied);
}

TEST_F(ObjectStoreTest, ReleaseStopsAndHidesThroughTheHooksAndCancelsTimers) {
  const ObjectHandle program = makeProgram();
  const ObjectHandle h = make(program);
  rt.objects->show(h);
  rt.objects->start(h);
  delay(rt, 0, h, 50, "late", 500);
  const ObjectHandle other = make(program);
  journal.answer[other] = 1;
  delay(rt, 0, other, 51, "kept", 500);
  take();
  rt.objects->release(h);
  // The destructor runs before the stop and hide hooks, and the object leaves the update list.
  EXPECT_EQ(take(), (Lines{"destructor " + at(h), "stop " + at(h), "hide " + at(h)}));
  EXPECT_TRUE(rt.task.events.updateList->empty());
  advanceMs(600);
  runFrameServices(rt);  // the cancelled timer is removed before the due ones are walked
  runFrameServices(rt);
  // After both frames only h is freed and only the other object's timer fires.
  EXPECT_EQ(take(), (Lines{"free " + at(h), "behavior " + at(other) + " 51 kept"}));
}

TEST_F(ObjectStoreTest, ReleasingTheFocusObjectGivesFocusBackToTheProgram) {
  const ObjectHandle program = makeProgram();
  const ObjectHandle h = make(program);
  rt.focusObject = h;
  rt.objects->release(h);
  // Focus falls back to the object's program; releasing the program itself leaves no focus.
  EXPECT_EQ(rt.focusObject, program);
  rt.objects->release(program);
  EXPECT_EQ(rt.focusObject, 0u);
}

TEST_F(ObjectStoreTest, ReleasingTheProgramPostsTheQuitMessageAtTheEndOfTheFrame) {
  const ObjectHandle program = makeProgram();
  rt.objects->release(program);
  // The release alone does not post the quit; the frame services post it and set the stop flag.
  EXPECT_FALSE(rt.task.events.quitPosted);
  EXPECT_FALSE(rt.stopFlag);
  runFrameServices(rt);
  EXPECT_TRUE(rt.task.events.quitPosted);
  EXPECT_TRUE(rt.stopFlag);
  EXPECT_TRUE(rt.objects->valid(program));  // destroyed by the teardown, not the frame
}

TEST_F(ObjectStoreTest, AssignMovesAndAssignCountedAddsReferences) {
  const VmAddr var = rt.arena.allocate(4);
  const ObjectHandle a = make(), b = make();
  // assignCounted stores the handle and adds a reference to it.
  rt.objects->assignCounted(var, a);
  EXPECT_EQ(rt.objects->find(a)->references, 1);
  rt.objects->assignCounted(var, a);  // already held: nothing
  EXPECT_EQ(rt.objects->find(a)->references, 1);
  rt.objects->assign(var, b);  // releases a's extra reference; b's reference moves in
  EXPECT_EQ(rt.arena.loadU32(var), b);
  EXPECT_EQ(rt.objects->find(a)->references, 0);
  EXPECT_EQ(rt.objects->find(b)->references, 0);
  rt.objects->assign(var, 0);
  // b held no extra reference, so clearing the variable releases its last one and runs the
  // destructor.
  EXPECT_EQ(take(), Lines{"destructor " + at(b)});
}

TEST_F(ObjectStoreTest, MovingToAParentMovesBetweenRunLists) {
  const ObjectHandle program = makeProgram();
  const ObjectHandle p = make(program);
  const ObjectHandle h = make(program);
  rt.objects->start(h);
  rt.objects->show(h);
  take();
  rt.objects->moveToParent(h, p);
  // Reparenting hides and stops the object under the old parent, then shows and starts it under p,
  // which now lists it as running.
  EXPECT_EQ(take(), (Lines{"hide " + at(h), "stop " + at(h), "show " + at(h), "start " + at(h)}));
  EXPECT_TRUE(rt.task.events.updateList->empty());
  EXPECT_EQ(rt.objects->find(p)->entity.running().words(), std::vector<uint32_t>{h});

  rt.objects->setParent(p, h);  // a loop of parents: only stored
  EXPECT_TRUE(take().empty());
  // h counts as its own descendant. Climbing from h the parents run p, h, p and never reach
  // program.
  EXPECT_TRUE(rt.objects->isDescendant(h, h));
  EXPECT_TRUE(rt.objects->isDescendant(h, p));
  EXPECT_FALSE(rt.objects->isDescendant(h, program));  // the climb ends on the loop
}

TEST_F(ObjectStoreTest, FlagsCallHooksOnlyOnChangeAndOnlyWithAProgram) {
  const ObjectHandle loose = make();
  // An object without a program gets the flag but no hook call.
  rt.objects->show(loose);
  EXPECT_TRUE(rt.objects->hasFlag(loose, kFlagVisible));
  EXPECT_TRUE(take().empty());
  const ObjectHandle program = makeProgram();
  const ObjectHandle h = make(program);
  rt.objects->show(h);
  rt.objects->show(h);
  rt.objects->stop(h);
  rt.objects->disable(h);
  EXPECT_FALSE(rt.objects->hasFlag(h, kFlagEnabled));
  rt.objects->enable(h);
  // Only the first show of h logged a line: the repeat changes nothing, and the stop, disable and
  // enable here log nothing.
  EXPECT_EQ(take(), Lines{"show " + at(h)});
}

TEST_F(ObjectStoreTest, TagsAreMadeOnFirstUseAndFreedWithTheObject) {
  const ObjectHandle h = make();
  EXPECT_EQ(rt.objects->getTag(h), "");
  const uint32_t strings = rt.strings.liveCount();
  rt.objects->setTag(h, "hero");
  rt.objects->setTag(h, "villain");
  EXPECT_EQ(rt.objects->getTag(h), "villain");
  // The second setTag reuses the string the first one made.
  EXPECT_EQ(rt.strings.liveCount(), strings + 1);
  rt.objects->release(h);
  rt.objects->destroyDeferred();
  EXPECT_EQ(rt.strings.liveCount(), strings);
  EXPECT_EQ(rt.objects->getTag(h), "");
}

TEST_F(ObjectStoreTest, DestroyingAnOwnersObjectsRunsNoDestructors) {
  const ObjectHandle a = make(), b = make();
  rt.setCurrentOwner(a);
  const ObjectHandle owned1 = make(), owned2 = make();
  rt.objects->release(owned2);  // queued: must leave the queue when destroyed early
  take();
  // Owned objects, the queued one included, go without destructor or free lines; their owner and b
  // stay.
  rt.objects->destroyOwnedBy(a);
  EXPECT_FALSE(rt.objects->valid(owned1));
  EXPECT_FALSE(rt.objects->valid(owned2));
  EXPECT_TRUE(rt.objects->valid(a));
  EXPECT_TRUE(rt.objects->valid(b));
  EXPECT_TRUE(take().empty());
  // The queue's entry for owned2 must not reach whatever takes its handle next.
  const ObjectHandle reused = make();
  ASSERT_TRUE(reused == owned1 || reused == owned2);
  const ObjectHandle other = make();
  rt.objects->destroyDeferred();
  EXPECT_TRUE(rt.objects->valid(reused));
  EXPECT_TRUE(rt.objects->valid(other));
  rt.objects->destroyAll();
  EXPECT_EQ(rt.objects->liveCount(), 0u);
}

}  // namespace
