#pragma once

#include <memory>

namespace zorpa_utils {

// A switch that any number of holders can turn off at once: paused while at least one hold
// lives. Copies share one switch, so a caller may keep a copy after the owner of the original
// is gone (its holds then pause nothing anyone reads). Main thread only.
//
//   zorpa_utils::Pause::Hold hold = component.pause.hold(); // paused until `hold` goes
class Pause {
public:
  class Hold {
  public:
    Hold() = default;
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    Hold(Hold &&other) noexcept = default;
    Hold &operator=(Hold &&other) noexcept {
      if (this != &other) {
        release();
        count_ = std::move(other.count_);
      }
      return *this;
    }
    ~Hold() { release(); }

    // Ends the hold now; later calls do nothing.
    void release() {
      if (count_) {
        --*count_;
        count_.reset();
      }
    }

  private:
    friend class Pause;
    explicit Hold(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    std::shared_ptr<int> count_;
  };

  [[nodiscard]] Hold hold() const { return Hold(count_); }
  bool isPaused() const { return *count_ > 0; }

private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

} // namespace zorpa_utils
