/*
 * Tests the contract of DataSubject: add() changes value() at once but hands the value to
 * listeners later, so each test publishes, then calls drainEvents() before it checks what the
 * handlers received. listen() starts a listener with the current value, while listenChanges()
 * gives only values added after it. A subscription stops delivering when its Lifetime ends, when
 * its QObject owner is destroyed, when the handler cancels it or when the subject itself is
 * destroyed. close() freezes the value and refuses new listeners but still delivers what was
 * already queued, and exceptions thrown by handlers go to the scoped uncaught-error handler.
 */
#include "zorpa_utils/data_subject.h"
#include "runtime/manual_clock.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing_support::drainEvents;
using zorpa_utils::DataSubject;
using runtime::Lifetime;
using runtime::Subscription;

namespace {

TEST(DataSubjectTest, ValueIsCurrentRightAfterAddBeforeAnyDelivery) {
  DataSubject<int> subject(1);
  runtime::Lifetime lifetime;
  std::vector<int> received;
  // listen() queues the current value 1 here, so the later add(2) does not replace it; this
  // listener gets 1 and then 2.
  subject.listen(lifetime, [&](const int &v) { received.push_back(v); });
  subject.add(2);
  EXPECT_EQ(subject.value(), 2);
  EXPECT_TRUE(received.empty()) << "delivery must wait for the event loop";
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST(DataSubjectTest, LateListenerGetsOnlyTheLatestValueThenLaterOnes) {
  DataSubject<std::string> subject("seed");
  subject.add("a");
  subject.add("b");
  subject.add("c");
  runtime::Lifetime lifetime;
  std::vector<std::string> received;
  // The adds of a, b and c happened before this listener existed, so it gets only the snapshot c,
  // not a replay of the history.
  subject.listen(lifetime, [&](const std::string &v) { received.push_back(v); });
  drainEvents();
  EXPECT_EQ(received, (std::vector<std::string>{"c"}));
  subject.add("d");
  drainEvents();
  EXPECT_EQ(received, (std::vector<std::string>{"c", "d"}));
}

TEST(DataSubjectTest, ListenChangesSkipsTheCurrentValue) {
  DataSubject<int> subject(5);
  runtime::Lifetime lifetime;
  std::vector<int> received;
  subject.listenChanges(lifetime, [&](const int &v) { received.push_back(v); });
  drainEvents();
  EXPECT_TRUE(received.empty());
  subject.add(6);
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{6}));
}

TEST(DataSubjectTest, EqualValuesAreDeliveredEachTime) {
  DataSubject<int> subject(0);
  runtime::Lifetime lifetime;
  std::vector<int> received;
  subject.listenChanges(lifetime, [&](const int &v) { received.push_back(v); });
  subject.add(7);
  // No deduplication: two adds of the same value 7 give two deliveries.
  subject.add(7);
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{7, 7}));
}

// A listener that publishes in turn: its value reaches everyone after the values that were
// already waiting, and every listener sees the same order, each value once.
TEST(DataSubjectTest, DeliveryOrderEqualsPublicationOrderWhenListenersPublish) {
  DataSubject<int> subject(0);
  runtime::Lifetime lifetime;
  std::vector<std::string> log;
  subject.listenChanges(lifetime, [&](const int &v) {
    log.push_back("first:" + std::to_string(v));
    if (v == 1) {
      // Adding from inside a handler queues 10 behind the 2 that is already waiting, so the second
      // listener still sees 1 before the first listener sees 2, and 10 comes last for both.
      subject.add(10);
    }
  });
  subject.listenChanges(lifetime,
                        [&](const int &v) { log.push_back("second:" + std::to_string(v)); });
  subject.add(1);
  subject.add(2);
  drainEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:1", "first:2", "second:2", "first:10",
                                           "second:10"}));
  // value() is 10 from the moment add(10) runs inside the first handler, before its delivery.
  EXPECT_EQ(subject.value(), 10);
}

TEST(DataSubjectTest, OrderHoldsAcrossSubjects) {
  DataSubject<int> a(0);
  DataSubject<int> b(0);
  runtime::Lifetime lifetime;
  std::vector<std::string> log;
  a.listenChanges(lifetime, [&](const int &v) { log.push_back("a" + std::to_string(v)); });
  b.listenChanges(lifetime, [&](const int &v) { log.push_back("b" + std::to_string(v)); });
  a.add(1);
  b.add(1);
  a.add(2);
  drainEvents();
  // Delivery follows the overall order of the add() calls across subjects (a1, b1, a2) rather than
  // being grouped by subject.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2"}));
}

TEST(DataSubjectTest, HandlerThatCancelsItselfGetsNothingMore) {
  DataSubject<int> subject(0);
  runtime::Lifetime lifetime;
  std::vector<int> received;
  runtime::Subscription subscription;
  // The handler reads the subscription by reference, and the assignment finishes before
  // drainEvents() runs any handler, so cancel() acts on the live subscription.
  subscription = subject.listenChanges(lifetime, [&](const int &v) {
    received.push_back(v);
    subscription.cancel();
  });
  subject.add(1);
  subject.add(2); // already queued when the handler cancels
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1}));
  EXPECT_FALSE(subscription.isActive());
  // A listener count of zero shows that cancelling removes the listener, not just mutes it.
  EXPECT_EQ(subject.listenerCount(), 0u);
}

TEST(DataSubjectTest, OwnerDyingBeforeDeliveryGetsNothing) {
  DataSubject<int> subject(0);
  int calls = 0;
  auto owner = std::make_unique<QObject>();
  auto subscription = subject.listen(owner.get(), [&](const int &) { ++calls; });
  subject.add(1);
  // Destroying the owner drops both queued deliveries (the starting 0 and the 1), and the
  // subscription reports inactive.
  owner.reset(); // the current value and 1 are still queued
  drainEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(subscription.isActive());
  EXPECT_EQ(subject.listenerCount(), 0u);
}

TEST(DataSubjectTest, ListenerDeletingItsOwnerStopsAtOnce) {
  DataSubject<int> subject(0);
  auto *owner = new QObject;
  std::vector<int> received;
  subject.listenChanges(owner, [&, owner](const int &v) {
    received.push_back(v);
    // Deleting the owner inside the first delivery must stop the queued 2 in the same drain; the
    // expected {1} checks this.
    delete owner;
  });
  subject.add(1);
  subject.add(2);
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1}));
}

TEST(DataSubjectTest, NestedLifetimeEndsWithItsParentOrOnItsOwn) {
  DataSubject<int> subject(0);
  std::vector<std::string> log;
  auto parent = std::make_unique<runtime::Lifetime>();
  runtime::Lifetime &child = parent->makeChild();
  runtime::Lifetime &grandchild = child.makeChild();
  subject.listenChanges(*parent,
                        [&](const int &v) { log.push_back("parent" + std::to_string(v)); });
  subject.listenChanges(child, [&](const int &v) { log.push_back("child" + std::to_string(v)); });
  subject.listenChanges(grandchild,
                        [&](const int &v) { log.push_back("grandchild" + std::to_string(v)); });
  subject.add(1);
  // Ending the grandchild before the drain drops its queued 1 while the parent and child still get
  // theirs.
  grandchild.end();
  drainEvents();
  subject.add(2);
  // Resetting the parent ends the child with it, so 2 reaches no one and no listener is left
  // registered.
  parent.reset();
  drainEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"parent1", "child1"}));
  EXPECT_EQ(subject.listenerCount(), 0u);
}

TEST(DataSubjectTest, SubjectDestroyedWithQueuedValuesDeliversNothing) {
  runtime::Lifetime lifetime;
  int calls = 0;
  runtime::Subscription subscription;
  {
    DataSubject<int> subject(0);
    subscription = subject.listen(lifetime, [&](const int &) { ++calls; });
    subject.add(1);
  }
  drainEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(subscription.isActive());
}

TEST(DataSubjectTest, CloseStopsPublishingButDeliversWhatWasPublished) {
  DataSubject<int> subject(0);
  runtime::Lifetime lifetime;
  std::vector<int> received;
  subject.listenChanges(lifetime, [&](const int &v) { received.push_back(v); });
  subject.add(1);
  subject.close();
  // After close(), add(2) is ignored: value() stays 1 and only the 1 published before the close is
  // delivered.
  subject.add(2);
  EXPECT_TRUE(subject.isClosed());
  EXPECT_EQ(subject.value(), 1);
  auto late = subject.listen(lifetime, [&](const int &v) { received.push_back(100 + v); });
  // listen() on a closed subject returns an inactive subscription, so its handler never sees the
  // queued 1.
  EXPECT_FALSE(late.isActive());
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1}));
}

TEST(DataSubjectTest, ThrowingListenerGoesToTheHandlerAndStaysSubscribed) {
  std::vector<std::string> errors;
  runtime::ScopedUncaughtErrorHandler handler([&](std::exception_ptr e, const std::string &) {
    errors.push_back(runtime::describeError(e));
  });
  DataSubject<int> subject(0);
  runtime::Lifetime lifetime;
  std::vector<int> received;
  subject.listenChanges(lifetime, [&](const int &v) {
    received.push_back(v);
    throw std::runtime_error("boom " + std::to_string(v));
  });
  subject.add(1);
  subject.add(2);
  drainEvents();
  EXPECT_EQ(received, (std::vector<int>{1, 2}));
  // Each throw is reported with its own message and the listener stays subscribed, so the second
  // value still arrives.
  EXPECT_EQ(errors, (std::vector<std::string>{"boom 1", "boom 2"}));
}

TEST(DataSubjectTest, ListeningWithADeadOwnerIsInactive) {
  DataSubject<int> subject(0);
  runtime::Lifetime lifetime;
  lifetime.end();
  // end() starts a fresh round: a listen afterwards is live again.
  auto live = subject.listen(lifetime, [](const int &) {});
  EXPECT_TRUE(live.isActive());
  QPointer<QObject> gone;
  {
    QObject temporary;
    gone = &temporary;
  }
  // QPointer turns null when the temporary is destroyed, so this listen gets a null owner and
  // returns an inactive subscription.
  auto dead = subject.listen(gone.data(), [](const int &) {});
  EXPECT_FALSE(dead.isActive());
}

TEST(DataSubjectTest, ValuesPublishedByATimerAreDeliveredBeforeTheNextTimer) {
  runtime::ManualClock clock;
  Lifetime lifetime;
  DataSubject<int> subject(0);
  std::vector<std::string> log;
  subject.listenChanges(lifetime,
                        [&](const int &v) { log.push_back("value" + std::to_string(v)); });
  clock.singleShot(10ms, lifetime, [&] { subject.add(1); });
  clock.singleShot(20ms, lifetime, [&] { log.push_back("timer20"); });
  // Advancing to 30ms fires the 10ms timer, whose add(1) is delivered before the 20ms timer runs,
  // as the log order value1 then timer20 shows.
  clock.advance(30ms);
  EXPECT_EQ(log, (std::vector<std::string>{"value1", "timer20"}));
}

} // namespace
