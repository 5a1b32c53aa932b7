// Sequencing of core builds: only the newest build is delivered, superseded ones are dropped.
#include "cores/latest_build.h"

#include "engine/async.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using testing_support::drainEvents;

struct FakeCore {
  int number = 0;
};

// Builds that finish when the test says so, each with the ticket it was given.
class GatedBuilds {
public:
  // The returned build records that it began and the ticket it was given, then waits on its gate,
  // so the test decides when and how it ends.
  LatestBuild<FakeCore>::Build build(int number) {
    return [this, number](BuildTicket ticket) -> QCoro::Task<std::shared_ptr<FakeCore>> {
      begun.push_back(number);
      tickets[number] = ticket;
      // operator[] creates the gate if it is absent; this copy shares its result with the map's
      // entry.
      engine::OneShotResult<std::shared_ptr<FakeCore>> gate = gates[number];
      auto core = co_await gate.wait();
      co_return core;
    };
  }
  // Finishes build `number` with a new core and returns a weak reference to it.
  std::weak_ptr<FakeCore> finish(int number) {
    auto core = std::make_shared<FakeCore>(FakeCore{number});
    gates[number].complete(core);
    gates.erase(number); // the gate holds a copy of its value
    return core;
  }
  // Unlike finish, the gate is left in the map.
  void fail(int number, const std::string &message) {
    gates[number].fail(std::make_exception_ptr(std::runtime_error(message)));
  }

  std::vector<int> begun;
  std::map<int, BuildTicket> tickets;
  std::map<int, engine::OneShotResult<std::shared_ptr<FakeCore>>> gates;
};

class LatestBuildTest : public ::testing::Test {
protected:
  GatedBuilds builds;
  std::vector<int> ready;
  std::vector<std::string> failed;
  // onReady keeps only the number, so a delivered core is freed once the callback returns;
  // onFailed stores the exception's message.
  std::unique_ptr<LatestBuild<FakeCore>> latest = std::make_unique<LatestBuild<FakeCore>>(
      [this](std::shared_ptr<FakeCore> core) { ready.push_back(core->number); },
      [this](std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception &e) {
          failed.push_back(e.what());
        }
      });
};

TEST_F(LatestBuildTest, DeliversTheNewestBuildAndDropsTheOneItSuperseded) {
  latest->start(builds.build(1));
  drainEvents();
  latest->start(builds.build(2));
  drainEvents();
  ASSERT_EQ(builds.begun, (std::vector<int>{1, 2}));
  // Starting build 2 takes currency away from build 1's ticket.
  EXPECT_FALSE(builds.tickets[1].isCurrent());
  EXPECT_THROW(builds.tickets[1].throwIfSuperseded(), CoreBuildSuperseded);
  EXPECT_TRUE(builds.tickets[2].isCurrent());

  // The older build finishing later is never shown, whichever order they end in.
  const auto second = builds.finish(2);
  drainEvents();
  const auto first = builds.finish(1);
  drainEvents();
  // Build 1 finished after build 2 yet was never delivered.
  EXPECT_EQ(ready, (std::vector<int>{2}));
  EXPECT_TRUE(first.expired()) << "the superseded core is dropped";
  EXPECT_TRUE(second.expired()) << "the delivered core belongs to whoever onReady gave it to";
  EXPECT_FALSE(latest->isBuilding());
}

TEST_F(LatestBuildTest, AnOlderBuildFinishingFirstIsNotShownEither) {
  latest->start(builds.build(1));
  drainEvents();
  latest->start(builds.build(2));
  drainEvents();
  builds.finish(1);
  drainEvents();
  EXPECT_TRUE(ready.empty());
  EXPECT_TRUE(latest->isBuilding());
  builds.finish(2);
  drainEvents();
  EXPECT_EQ(ready, (std::vector<int>{2}));
}

// Two starts with no drain in between: start only schedules, so build 1 is superseded before it
// ever runs.
TEST_F(LatestBuildTest, ABuildSupersededBeforeItsTurnNeverBegins) {
  latest->start(builds.build(1));
  latest->start(builds.build(2));
  EXPECT_TRUE(builds.begun.empty()) << "no build runs inside start";
  drainEvents();
  EXPECT_EQ(builds.begun, (std::vector<int>{2}));
}

TEST_F(LatestBuildTest, CancelDropsTheRunningBuild) {
  latest->start(builds.build(1));
  drainEvents();
  latest->cancel();
  EXPECT_FALSE(latest->isBuilding());
  EXPECT_FALSE(builds.tickets[1].isCurrent());
  const auto core = builds.finish(1);
  drainEvents();
  EXPECT_TRUE(ready.empty());
  EXPECT_TRUE(core.expired());
}

TEST_F(LatestBuildTest, NothingIsDeliveredOnceTheOwnerIsGone) {
  latest->start(builds.build(1));
  drainEvents();
  const BuildTicket ticket = builds.tickets[1];
  // Destroying the owner makes every outstanding ticket stale.
  latest.reset();
  EXPECT_FALSE(ticket.isCurrent());
  const auto core = builds.finish(1);
  drainEvents();
  EXPECT_TRUE(ready.empty());
  EXPECT_TRUE(core.expired());
}

TEST_F(LatestBuildTest, FailuresOfTheNewestBuildAreReportedAndThoseOfSupersededOnesDropped) {
  latest->start(builds.build(1));
  drainEvents();
  latest->start(builds.build(2));
  drainEvents();
  builds.fail(1, "old build failed");
  drainEvents();
  EXPECT_TRUE(failed.empty());
  builds.fail(2, "newest build failed");
  drainEvents();
  EXPECT_EQ(failed, (std::vector<std::string>{"newest build failed"}));
  EXPECT_TRUE(ready.empty());
  EXPECT_FALSE(latest->isBuilding());
}

TEST_F(LatestBuildTest, AnOwnerMayDropItselfWhileItTakesTheResult) {
  // The callback destroys the very LatestBuild that is invoking it; the test passes only if
  // nothing in it is used after that.
  latest = std::make_unique<LatestBuild<FakeCore>>([this](std::shared_ptr<FakeCore> core) {
    ready.push_back(core->number);
    latest.reset();
  });
  latest->start(builds.build(1));
  drainEvents();
  builds.finish(1);
  drainEvents();
  EXPECT_EQ(ready, (std::vector<int>{1}));
  EXPECT_EQ(latest, nullptr);
}

TEST(BuildTicketTest, AnUnsequencedTicketIsAlwaysCurrent) {
  // A default-constructed ticket is tied to no counter, so no newer build can supersede it.
  const BuildTicket ticket;
  EXPECT_TRUE(ticket.isCurrent());
  EXPECT_NO_THROW(ticket.throwIfSuperseded());
}

} // namespace
} // namespace lorvo_app
