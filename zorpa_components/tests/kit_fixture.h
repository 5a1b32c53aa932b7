#pragma once

#include "zorpa_components/app.h"

#include "runtime/manual_clock.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace kit_test {

// A shown kit root of a given brightness and locale with a page to put views on, and a manual
// clock for every timer and animation of the kit.
class KitFixture : public ::testing::Test {
protected:
  void makeApp(zorpa_components::Brightness brightness = zorpa_components::Brightness::light,
               std::optional<zorpa_components::KitLocale> locale =
                   zorpa_components::KitLocale::parse("de")) {
    app_ = std::make_unique<zorpa_components::App>(
        QString(), brightness,
        [] {
          auto *page = new QWidget;
          page->setObjectName("homePage");
          new QVBoxLayout(page);
          return page;
        },
        locale);
    app_->resize(450, 600);
    app_->show();
    app_->activateWindow();
    QApplication::setActiveWindow(app_.get());
    testing_support::drainEvents();
  }

  QWidget *page() const { return app_->navigator()->currentPage(); }

  // Puts `view` on the page and lets it lay out.
  template <typename W> W *place(W *view) {
    page()->layout()->addWidget(view);
    view->show();
    testing_support::drainEvents();
    return view;
  }

  static void hover(QWidget *widget) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &enter);
  }
  static void unhover(QWidget *widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
  static void pressKey(QWidget *widget, Qt::Key key) {
    QTest::keyClick(widget, key);
    testing_support::drainEvents();
  }
  void advance(int ms) { clock_->advance(std::chrono::milliseconds(ms)); }

  void TearDown() override {
    app_.reset();
    testing_support::drainEvents();
  }

  runtime::ScopedManualClock clock_;
  std::unique_ptr<zorpa_components::App> app_;
};

} // namespace kit_test
