/*
 * Each call first waits for the next event-loop turn, then records its name, and only afterwards
 * changes state. So a call failed by failNext appears in calls but leaves the recorded state
 * unchanged.
 */
#include "platform/window/simulated_window.h"

#include "runtime/next_turn.h"

namespace platform {

// The message is copied before the entry is erased, since erasing invalidates found. The failure
// is used up, so only one call of that name throws.
void SimulatedWindow::record(const char *call) {
  calls_.emplace_back(call);
  if (auto found = failures_.find(call); found != failures_.end()) {
    const std::string message = found->second;
    failures_.erase(found);
    throw std::runtime_error(message);
  }
}

QCoro::Task<> SimulatedWindow::initialize() {
  co_await runtime::nextTurn();
  record("initialize");
  co_return;
}

QCoro::Task<> SimulatedWindow::setFullyTransparent() {
  co_await runtime::nextTurn();
  record("setFullyTransparent");
  // The window becomes transparent only where the simulated desktop allows it.
  transparent_ = translucentDesktop_;
  co_return;
}

QCoro::Task<> SimulatedWindow::setFullSizeContentView() {
  co_await runtime::nextTurn();
  record("setFullSizeContentView");
  fullSizeContent_ = true;
  co_return;
}

QCoro::Task<> SimulatedWindow::hideTitle() {
  co_await runtime::nextTurn();
  record("hideTitle");
  titleHidden_ = true;
  co_return;
}

QCoro::Task<> SimulatedWindow::setLevel(WindowLevel level) {
  co_await runtime::nextTurn();
  record("setLevel");
  level_ = level;
  co_return;
}

QCoro::Task<QRect> SimulatedWindow::frame() {
  co_await runtime::nextTurn();
  record("frame");
  QRect current = frame_;
  co_return current;
}

QCoro::Task<> SimulatedWindow::setFrame(QRect frame) {
  co_await runtime::nextTurn();
  record("setFrame");
  frame_ = frame;
  co_return;
}

QCoro::Task<> SimulatedWindow::overrideAppearance(WindowAppearance appearance) {
  co_await runtime::nextTurn();
  record("overrideAppearance");
  appearance_ = appearance;
  co_return;
}

} // namespace platform
