// The runtime is one per process: a module loaded at run time (as the application library beside
// the host) sees the clock, the uncaught-error handler and the delivery queue of the program
// that loaded it, not copies of its own.
#include "runtime/delivery_queue.h"
#include "runtime/manual_clock.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace runtime {
namespace {

using namespace std::chrono_literals;

// Loads the module named by LORVO_RUNTIME_TEST_MODULE before each test. The ASSERT in SetUp stops
// the test if loading fails.
class OneRuntimePerProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(module_.load()) << module_.errorString().toStdString();
  }

  // If a symbol is missing, this records a non-fatal failure and returns nullptr, so each caller
  // asserts before calling.
  template <typename Fn> Fn resolve(const char *name) {
    auto fn = reinterpret_cast<Fn>(module_.resolve(name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  QLibrary module_{qEnvironmentVariable("LORVO_RUNTIME_TEST_MODULE")};
};

// Globals are used because the module only accepts plain function pointers, which cannot capture.
std::vector<std::string> recordedByModule;
std::vector<std::string> delivered;

TEST_F(OneRuntimePerProcessTest, TheModuleReadsTheClockInstalledHere) {
  auto read = resolve<long long (*)()>("lorvo_runtime_module_steady_ms");
  ASSERT_NE(read, nullptr);
  {
    // The module reads this clock: 1234ms, then 1234 + 66 = 1300.
    ScopedManualClock clock;
    clock->advance(1234ms);
    EXPECT_EQ(read(), 1234);
    clock->advance(66ms);
    EXPECT_EQ(read(), 1300);
  }
  // Back on the system clock on both sides.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // After the scoped clock is gone, the module reads the real steady clock, so its value must lie
  // between the two readings taken here.
  const long long seen = read();
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, after);
}

TEST_F(OneRuntimePerProcessTest, FailuresHereReachTheHandlerTheModuleInstalled) {
  auto install = resolve<void (*)(void (*)(const char *, const char *))>(
      "lorvo_runtime_module_install_handler");
  auto restore = resolve<void (*)()>("lorvo_runtime_module_restore_default_handler");
  ASSERT_NE(install, nullptr);
  ASSERT_NE(restore, nullptr);
  recordedByModule.clear();
  // The module's install replaces this process's handler, which shows the handler is shared.
  install([](const char *what, const char *message) {
    recordedByModule.push_back(std::string(what) + ": " + message);
  });

  fireAndForget(
      []() -> QCoro::Task<> {
        throw std::runtime_error("no answer");
        co_return;
      }(),
      "a task of the loading program");
  const bool reached = testing_support::waitUntil([] { return !recordedByModule.empty(); });
  // The default is restored before the ASSERT, because a failed ASSERT returns and would otherwise
  // leave the module's handler in place for later tests.
  restore();
  ASSERT_TRUE(reached);
  EXPECT_EQ(recordedByModule, std::vector<std::string>{"a task of the loading program: no answer"});
}

TEST_F(OneRuntimePerProcessTest, FailuresInTheModuleReachTheHandlerInstalledHere) {
  auto fail = resolve<void (*)(const char *)>("lorvo_runtime_module_fail_detached");
  ASSERT_NE(fail, nullptr);
  std::vector<std::string> recorded;
  ScopedUncaughtErrorHandler handler([&](std::exception_ptr error, const std::string &what) {
    recorded.push_back(what + ": " + describeError(error));
  });

  // The task is started inside the module, and its failure reaches the handler scoped here, under
  // the name the module gave.
  fail("refused");
  ASSERT_TRUE(testing_support::waitUntil([&] { return !recorded.empty(); }));
  EXPECT_EQ(recorded, std::vector<std::string>{"the module's task: refused"});
}

TEST_F(OneRuntimePerProcessTest, DeliveriesOfBothSidesShareOneQueueInOrder) {
  auto queue = resolve<void (*)(void (*)())>("lorvo_runtime_module_queue_delivery");
  ASSERT_NE(queue, nullptr);
  delivered.clear();

  detail::enqueueDelivery([] { delivered.push_back("here 1"); });
  queue([] { delivered.push_back("module"); });
  detail::enqueueDelivery([] { delivered.push_back("here 2"); });
  // All three entries wait in one queue before the event loop runs any of them, and they run in
  // the order they were enqueued.
  EXPECT_EQ(detail::pendingDeliveries(), 3u);

  ASSERT_TRUE(testing_support::waitUntil([] { return delivered.size() == 3; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"here 1", "module", "here 2"}));
}

} // namespace
} // namespace runtime
