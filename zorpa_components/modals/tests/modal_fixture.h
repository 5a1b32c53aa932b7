#pragma once

#include "zorpa_modals/modal_route.h"

#include "zorpa_components/app.h"

#include "runtime/manual_clock.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>

namespace modal_test {

// The outcome of a task started now: whether it has completed, and with what.
template <typename T> class Pending {
public:
  explicit Pending(QCoro::Task<T> task) : state_(std::make_shared<State>()) {
    runner_.emplace(capture(std::move(task), state_));
  }
  bool done() const { return state_->done; }
  // The value (rethrows the task's exception). Only after done().
  const T &value() const {
    if (state_->error) {
      std::rethrow_exception(state_->error);
    }
    return *state_->value;
  }

private:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
  };
  static QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<State> state) {
    try {
      state->value.emplace(co_await std::move(task));
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
  }
  std::shared_ptr<State> state_;
  std::optional<QCoro::Task<>> runner_;
};

// A shown kit root with a page to open modals from, and a manual clock for every animation.
class ModalFixture : public ::testing::Test {
public:
  void makeApp(QSize size = QSize(450, 600),
               zorpa_components::Brightness brightness = zorpa_components::Brightness::light,
               const char *language = "de") {
    app_ = std::make_unique<zorpa_components::App>(
        QString(), brightness,
        [] {
          auto *page = new QWidget;
          page->setObjectName("homePage");
          new QVBoxLayout(page);
          return page;
        },
        zorpa_components::KitLocale::parse(language));
    app_->resize(size);
    app_->show();
    app_->activateWindow();
    QApplication::setActiveWindow(app_.get());
    testing_support::drainEvents();
  }

  QWidget *page() const { return app_->navigator()->currentPage(); }

  void resizeWindow(QSize size) {
    app_->resize(size);
    testing_support::drainEvents();
  }

  // The open widget named `name` below the root (closed ones are skipped).
  template <typename W = QWidget> W *find(const QString &name) const {
    for (W *widget : app_->findChildren<W *>(name)) {
      if (widget->isVisible()) {
        return widget;
      }
    }
    return nullptr;
  }
  template <typename W> W *findRoute() const {
    for (W *route : app_->findChildren<W *>()) {
      if (route->isVisible() && !route->isClosing()) {
        return route;
      }
    }
    return nullptr;
  }

  static void click(QWidget *widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    testing_support::drainEvents();
  }
  // A press, a move by `delta` with the button held, and a release.
  static void drag(QWidget *widget, QPoint from, QPoint delta) {
    const QPoint to = from + delta;
    // Screen positions are taken before anything moves, as a real pointer's would be.
    const QPoint globalFrom = widget->mapToGlobal(from);
    const QPoint globalTo = globalFrom + delta;
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, globalTo, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, globalTo, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
    testing_support::drainEvents();
  }
  // Clicks the barrier of the topmost modal, away from its content.
  void clickBarrier() {
    auto *barrier = find("overlayBarrier");
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
    testing_support::drainEvents();
  }
  void advance(int ms) {
    clock_->advance(std::chrono::milliseconds(ms));
    testing_support::drainEvents();
  }
  // Lets a modal finish opening.
  void settle() { advance(400); }

  void TearDown() override {
    app_.reset();
    testing_support::drainEvents();
  }

  runtime::ScopedManualClock clock_;
  std::unique_ptr<zorpa_components::App> app_;
};

} // namespace modal_test
