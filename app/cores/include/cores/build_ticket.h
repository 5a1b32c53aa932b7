#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace lorvo_app {

// Thrown by a core build that noticed it was superseded: a newer build has started, or its owner
// is gone. Nobody shows its result, so it stops before it changes anything more.
class CoreBuildSuperseded : public std::runtime_error {
public:
  CoreBuildSuperseded() : std::runtime_error("The core build was superseded") {}
};

// Tells a running core build whether its result will still be shown. A default ticket is
// always current (a build that nobody sequences). Cheap to copy; keeps nothing alive.
class BuildTicket {
public:
  BuildTicket() = default;
  BuildTicket(std::weak_ptr<const std::uint64_t> latestGeneration, std::uint64_t generation)
      : latest_(std::move(latestGeneration)), generation_(generation), sequenced_(true) {}

  bool isCurrent() const {
    if (!sequenced_)
      return true;
    const auto latest = latest_.lock();
    return latest && *latest == generation_;
  }
  // Throws CoreBuildSuperseded unless current. Builds call it after each wait.
  void throwIfSuperseded() const {
    if (!isCurrent())
      throw CoreBuildSuperseded();
  }

private:
  std::weak_ptr<const std::uint64_t> latest_;
  std::uint64_t generation_ = 0;
  bool sequenced_ = false;
};

} // namespace lorvo_app
