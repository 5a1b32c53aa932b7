/*
 * Tests Lifetime and LifetimeRef. end runs the attached callbacks, and a later LifetimeRef sees a
 * fresh round. A ref watches a Lifetime or a QObject and returns a detach function. Child
 * lifetimes end with their parent or on their own.
 */
#include "runtime/lifetime.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace runtime;

namespace {

// Callbacks run in attach order, a before b. Calling end a second time runs nothing again.
TEST(LifetimeTest, EndRunsEachCallbackOnceAndDetachedOnesNever) {
  std::vector<std::string> log;
  Lifetime lifetime;
  lifetime.attach([&] { log.push_back("a"); });
  const auto id = lifetime.attach([&] { log.push_back("detached"); });
  lifetime.attach([&] { log.push_back("b"); });
  lifetime.detach(id);
  lifetime.end();
  lifetime.end();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST(LifetimeTest, ReferencesSeeTheEndAndAFreshRoundAfterwards) {
  Lifetime lifetime;
  LifetimeRef before(lifetime);
  EXPECT_TRUE(before.alive());
  lifetime.end();
  EXPECT_FALSE(before.alive());
  // Ending does not leave the Lifetime dead for good: a ref taken afterwards belongs to a new
  // round and is alive.
  LifetimeRef after(lifetime);
  EXPECT_TRUE(after.alive());
}

TEST(LifetimeRefTest, WatchesAQObjectAndCanDetach) {
  int ended = 0;
  int detachedEnded = 0;
  auto object = std::make_unique<QObject>();
  LifetimeRef ref(object.get());
  ref.watch([&] { ++ended; });
  // watch returns a function that removes that one callback; the other callback still runs when
  // the object is destroyed.
  auto detach = ref.watch([&] { ++detachedEnded; });
  detach();
  EXPECT_TRUE(ref.alive());
  object.reset();
  EXPECT_FALSE(ref.alive());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(detachedEnded, 0);
  detach(); // harmless after the end
}

// A watch added after the owner is gone is never called. A ref to a null QObject starts out not
// alive.
TEST(LifetimeRefTest, WatchingAGoneOwnerNeverCalls) {
  int calls = 0;
  auto lifetime = std::make_unique<Lifetime>();
  LifetimeRef ref(*lifetime);
  lifetime.reset();
  auto detach = ref.watch([&] { ++calls; });
  detach();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(LifetimeRef(static_cast<const QObject *>(nullptr)).alive());
}

TEST(LifetimeTest, ChildEndsWithParentAndMayEndAlone) {
  std::vector<std::string> log;
  auto parent = std::make_unique<Lifetime>();
  // makeChild returns a reference to a child kept by the parent. Ending one child leaves its
  // sibling running until the parent is destroyed.
  Lifetime &first = parent->makeChild();
  Lifetime &second = parent->makeChild();
  first.attach([&] { log.push_back("first"); });
  second.attach([&] { log.push_back("second"); });
  first.end();
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  parent.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

} // namespace
