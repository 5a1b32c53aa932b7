#pragma once

#include "cores/build_ticket.h"

#include "runtime/next_turn.h"
#include "runtime/tasks.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace lorvo_app {

// Runs core builds of which only the newest counts. Each `start` supersedes the build before
// it: a superseded build's core is dropped when it finishes (no callback sees it), and its
// ticket tells it to stop early. `cancel` supersedes the running build without starting
// another; destroying the LatestBuild does the same, so no callback reaches an owner that is
// gone. Use: the owner of the shown core keeps one LatestBuild per kind of core and hands
// `onReady` the code that replaces the shown core.
//
//   LatestBuild<ServerCore> builds{[this](auto core) { show(std::move(core)); },
//                                  [this](auto error) { showNoCore(); }};
//   builds.start([settings](BuildTicket) { return buildServerCore(settings); });
//
// A build begins on a later turn of the event loop, never inside `start`; `onReady` and
// `onFailed` run on the main thread when the newest build ends; a failure of a superseded build is
// dropped. What they throw goes to the uncaught-error handler. Main thread only; not copyable.
template <typename Core> class LatestBuild {
public:
  using Build = std::function<QCoro::Task<std::shared_ptr<Core>>(BuildTicket)>;
  using OnReady = std::function<void(std::shared_ptr<Core>)>;
  using OnFailed = std::function<void(std::exception_ptr)>;

  explicit LatestBuild(OnReady onReady, OnFailed onFailed = {})
      : state_(std::make_shared<State>(State{std::move(onReady), std::move(onFailed)})) {}
  ~LatestBuild() { cancel(); }
  LatestBuild(const LatestBuild &) = delete;
  LatestBuild &operator=(const LatestBuild &) = delete;

  // Supersedes the running build, if any, and starts `build` with a ticket of its own.
  void start(Build build) {
    const std::uint64_t generation = ++*state_->generation;
    state_->building = true;
    runtime::fireAndForget(run(state_, generation, std::move(build)), "a core build");
  }

  // Supersedes the running build, if any; its result will not be delivered.
  void cancel() {
    ++*state_->generation;
    state_->building = false;
  }

  // True from `start` until the newest build has delivered its result or been cancelled.
  bool isBuilding() const { return state_->building; }

private:
  struct State {
    OnReady onReady;
    OnFailed onFailed;
    std::shared_ptr<std::uint64_t> generation = std::make_shared<std::uint64_t>(0);
    bool building = false;
  };

  static QCoro::Task<> run(std::weak_ptr<State> weakState, std::uint64_t generation, Build build) {
    // The build begins on a later turn, so a build superseded at once never begins.
    co_await runtime::nextTurn();
    std::weak_ptr<const std::uint64_t> latest;
    if (const auto state = weakState.lock(); state && *state->generation == generation)
      latest = state->generation;
    else
      co_return;

    std::shared_ptr<Core> core;
    std::exception_ptr failure;
    try {
      auto task = build(BuildTicket(latest, generation));
      core = co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    const auto state = weakState.lock();
    if (!state || *state->generation != generation)
      co_return; // superseded: `core` is dropped here, unseen
    state->building = false;
    if (failure) {
      if (state->onFailed)
        state->onFailed(failure);
      co_return;
    }
    state->onReady(std::move(core));
  }

  std::shared_ptr<State> state_;
};

} // namespace lorvo_app
