/*
 * Tests how failed detached work is reported. fireAndForget passes each failure to the one
 * uncaught-error handler under the name it was given. unlessOwnerGone passes a failure to the
 * caller only while the owner lives. ScopedUncaughtErrorHandler nests and restores the previous
 * handler, and describeError turns an exception into text. postToLoop defers work and drops it if
 * the owner is gone.
 */
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QObject>
#include <QTimer>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace runtime;
using namespace std::chrono_literals;
using testing_support::drainEvents;

namespace {

struct RecordedError {
  std::string what;
  std::string message;
  // The defaulted equality lets EXPECT_EQ compare whole vectors of records.
  bool operator==(const RecordedError &) const = default;
};

// Throws only after a 1ms QTimer resumes it, so the failure comes from the event loop and not from
// inside the starting call.
QCoro::Task<> failAfterASuspension() {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(1ms);
  co_await timer;
  throw std::runtime_error("late failure");
}

// Throws before the first suspension, so the int result is never produced.
QCoro::Task<int> failAtOnce() {
  throw std::runtime_error("early failure");
  co_return 1;
}

QCoro::Task<> failWithoutSuspending() {
  throw std::runtime_error("immediate failure");
  co_return;
}

QCoro::Task<> succeed(bool &done) {
  done = true;
  co_return;
}

TEST(FireAndForgetTest, FailuresReachTheOneHandlerWithTheirName) {
  std::vector<RecordedError> errors;
  ScopedUncaughtErrorHandler handler([&](std::exception_ptr e, const std::string &what) {
    errors.push_back({what, describeError(e)});
  });
  bool done = false;
  fireAndForget(succeed(done), "a quiet task");
  fireAndForget(failAtOnce(), "the early task");
  fireAndForget(failAfterASuspension(), "the late task");
  // The quiet task reports nothing. The early failure is recorded before the late one, because the
  // late one must wait for its timer.
  ASSERT_TRUE(testing_support::waitUntil([&] { return errors.size() == 2; }));
  EXPECT_TRUE(done);
  const std::vector<RecordedError> expected = {{"the early task", "early failure"},
                                               {"the late task", "late failure"}};
  EXPECT_EQ(errors, expected);
}

// A failure is the caller's while the owner lives and nobody's once it is gone, whenever the task
// fails: at once or after a suspension.
TEST(UnlessOwnerGoneTest, PassesAFailureOnOnlyWhileTheOwnerLives) {
  const struct {
    const char *name;
    bool endOwnerFirst;
    bool lateFailure;
    bool expectThrow;
  } cases[] = {
      {"owner lives, late failure", false, true, true},
      {"owner lives, early failure", false, false, true},
      {"owner gone, late failure", true, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto owner = std::make_unique<Lifetime>();
    QCoro::Task<> guarded =
        unlessOwnerGone(*owner, c.lateFailure ? failAfterASuspension() : failWithoutSuspending());
    if (c.endOwnerFirst) {
      // The owner is destroyed before the task is run, so the late failure comes after the owner
      // is gone and is dropped.
      owner.reset();
    }
    bool threw = false;
    try {
      // runTask drives the guarded task; a failure that is passed on is caught below as
      // runtime_error.
      testing_support::runTask(std::move(guarded));
    } catch (const std::runtime_error &) {
      threw = true;
    }
    EXPECT_EQ(threw, c.expectThrow);
  }
}

TEST(UncaughtErrorHandlerTest, ScopedHandlerRestoresThePreviousOne) {
  std::vector<std::string> outer;
  std::vector<std::string> inner;
  ScopedUncaughtErrorHandler first(
      [&](std::exception_ptr, const std::string &w) { outer.push_back(w); });
  {
    ScopedUncaughtErrorHandler second(
        [&](std::exception_ptr, const std::string &w) { inner.push_back(w); });
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("x")), "inner");
  }
  reportUncaughtError(std::make_exception_ptr(std::runtime_error("y")), "outer");
  EXPECT_EQ(inner, std::vector<std::string>{"inner"});
  EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

TEST(UncaughtErrorHandlerTest, ThrowingHandlerDoesNotEscape) {
  ScopedUncaughtErrorHandler handler(
      [](std::exception_ptr, const std::string &) { throw std::logic_error("handler broke"); });
  // An exception thrown by the handler does not propagate out of reportUncaughtError.
  EXPECT_NO_THROW(reportUncaughtError(std::make_exception_ptr(std::runtime_error("x")), "work"));
}

TEST(UncaughtErrorHandlerTest, DescribesErrors) {
  EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("text"))), "text");
  // An exception that is not a std::exception becomes "unknown error", and a null pointer becomes
  // "no error".
  EXPECT_EQ(describeError(std::make_exception_ptr(42)), "unknown error");
  EXPECT_EQ(describeError(nullptr), "no error");
}

TEST(PostToLoopTest, RunsLaterUnlessTheOwnerIsGone) {
  std::vector<std::string> errors;
  ScopedUncaughtErrorHandler handler([&](std::exception_ptr e, const std::string &what) {
    errors.push_back(what + ": " + describeError(e));
  });
  std::vector<std::string> log;
  auto object = std::make_unique<QObject>();
  Lifetime lifetime;
  postToLoop(object.get(), [&] { log.push_back("object"); });
  postToLoop(lifetime, [&] { log.push_back("lifetime"); });
  postToLoop(
      lifetime, [] { throw std::runtime_error("posted failure"); }, "the posted work");
  // postToLoop never runs work at once; it waits for the event loop.
  EXPECT_TRUE(log.empty());
  // The QObject is destroyed before the loop runs, so its work is dropped. The Lifetime's work
  // runs, and the throwing work is reported under its given name.
  object.reset();
  drainEvents();
  EXPECT_EQ(log, std::vector<std::string>{"lifetime"});
  EXPECT_EQ(errors, std::vector<std::string>{"the posted work: posted failure"});
}

} // namespace
