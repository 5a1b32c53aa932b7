#pragma once

#include "zorpa_components/app.h"

#include "runtime/manual_clock.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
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
    // The pointer is one for the whole process: no view of this case starts under it.
    parkPointer();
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

  // Moves the real pointer onto the middle of `widget` (hover follows the pointer itself).
  static void hover(QWidget *widget) {
    QCursor::setPos(widget->mapToGlobal(shownMiddle(widget)));
    testing_support::drainEvents();
  }
  // The middle of the part of `widget` that is shown (a tall one may stand out of its window).
  static QPoint shownMiddle(const QWidget *widget) {
    const QRect shown = widget->visibleRegion().boundingRect();
    return shown.isEmpty() ? widget->rect().center() : shown.center();
  }
  // Moves the pointer off every window.
  static void unhover(QWidget *) { parkPointer(); }
  static void parkPointer() {
    // Beyond the screens and every window, wherever they are.
    QRect windows = QGuiApplication::primaryScreen()->virtualGeometry();
    for (QWidget *window : QApplication::topLevelWidgets()) {
      windows |= window->frameGeometry();
    }
    QCursor::setPos(windows.bottomRight() + QPoint(100, 100));
    testing_support::drainEvents();
  }
  static void pressKey(QWidget *widget, Qt::Key key) {
    QTest::keyClick(widget, key);
    testing_support::drainEvents();
  }
  void advance(int ms) { clock_->advance(std::chrono::milliseconds(ms)); }

  void TearDown() override {
    // The views go first: a case's view may call into the case's own locals when hover changes.
    app_.reset();
    parkPointer();
    testing_support::drainEvents();
  }

  runtime::ScopedManualClock clock_;
  std::unique_ptr<zorpa_components::App> app_;
};

} // namespace kit_test
