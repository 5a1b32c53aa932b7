#include "platform/window/simulated_window.h"

namespace platform {

void SimulatedWindow::record(const char *call) {
  calls_.emplace_back(call);
  if (auto found = failures_.find(call); found != failures_.end()) {
    const std::string message = found->second;
    failures_.erase(found);
    throw std::runtime_error(message);
  }
}

QCoro::Task<> SimulatedWindow::initialize() {
  record("initialize");
  co_return;
}

QCoro::Task<> SimulatedWindow::setFullyTransparent() {
  record("setFullyTransparent");
  transparent_ = translucentDesktop_;
  co_return;
}

QCoro::Task<> SimulatedWindow::setFullSizeContentView() {
  record("setFullSizeContentView");
  fullSizeContent_ = true;
  co_return;
}

QCoro::Task<> SimulatedWindow::hideTitle() {
  record("hideTitle");
  titleHidden_ = true;
  co_return;
}

QCoro::Task<> SimulatedWindow::setLevel(WindowLevel level) {
  record("setLevel");
  level_ = level;
  co_return;
}

QCoro::Task<QRect> SimulatedWindow::frame() {
  record("frame");
  QRect current = frame_;
  co_return current;
}

QCoro::Task<> SimulatedWindow::setFrame(QRect frame) {
  record("setFrame");
  frame_ = frame;
  co_return;
}

QCoro::Task<> SimulatedWindow::overrideAppearance(WindowAppearance appearance) {
  record("overrideAppearance");
  appearance_ = appearance;
  co_return;
}

} // namespace platform
