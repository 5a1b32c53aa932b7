// Hover pop-ups under the real X11 pointer of the test display: the server sends one motion for
// a fast jump and no leave when rows move under a still pointer, so what Qt reports is what a
// desktop reports.
#include "zorpa_components/app.h"
#include "zorpa_components/hover_popup.h"

#include "testing/event_loop.h"
#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <vector>

// After every other header: the X11 headers define macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using testing_support::waitUntil;
using zorpa_components::HoverPopup2;

// The test display must be in place before the shared main creates the application, which then
// runs on X11 instead of the offscreen platform.
const bool kUsesTestDisplay = [] {
  const char *display = std::getenv("LORVO_TEST_X11_DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    return false;
  }
  setenv("DISPLAY", display, 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}();

class X11HoverTest : public ::testing::Test {
protected:
  void SetUp() override {
    LORVO_REQUIRE_X11_TEST_DISPLAY(kUsesTestDisplay);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    pointer_ = XOpenDisplay(std::getenv("LORVO_TEST_X11_DISPLAY"));
    ASSERT_NE(pointer_, nullptr);
    moveTo(QPoint(1000, 1000)); // off the window to be made
    app_ = std::make_unique<zorpa_components::App>(
        QString(), zorpa_components::Brightness::light,
        [this] {
          auto *page = new QWidget;
          column_ = new QVBoxLayout(page);
          for (int i = 0; i < 5; ++i) {
            auto *row = new HoverPopup2(
                [](QWidget *, std::function<void()>) { return new QLabel("Datum"); },
                [](QWidget *, std::function<void()>) { return new QLabel("Kopieren | Löschen"); },
                [i](QWidget *, bool) { return new QLabel(QString("Zeile %1").arg(i)); });
            row->setFixedHeight(70);
            column_->addWidget(row);
            rows_.emplace_back(row);
          }
          column_->addStretch(1);
          return page;
        },
        zorpa_components::KitLocale::parse("de"));
    app_->setGeometry(100, 100, 450, 600);
    app_->show();
    ASSERT_TRUE(waitUntil([&] { return app_->windowHandle()->isExposed(); }));
  }

  void TearDown() override {
    app_.reset();
    if (pointer_ != nullptr) {
      XCloseDisplay(pointer_);
    }
  }

  // One motion of the pointer, straight to `global`, as a fast flick arrives.
  void moveTo(QPoint global) {
    XTestFakeMotionEvent(pointer_, -1, global.x(), global.y(), CurrentTime);
    XSync(pointer_, False);
  }
  QPoint middleOf(QWidget *widget) const { return widget->mapToGlobal(widget->rect().center()); }
  std::vector<int> open() const {
    std::vector<int> shown;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i] && rows_[i]->isShowingPopups()) {
        shown.push_back(int(i));
      }
    }
    return shown;
  }
  bool onlyOpen(std::vector<int> expected) const { return open() == expected; }

  Display *pointer_ = nullptr;
  std::unique_ptr<zorpa_components::App> app_;
  QVBoxLayout *column_ = nullptr;
  std::vector<QPointer<HoverPopup2>> rows_;
};

TEST_F(X11HoverTest, AFastJumpOverRowsOpensOnlyTheRowItLandsOn) {
  moveTo(middleOf(rows_[0]));
  ASSERT_TRUE(waitUntil([&] { return onlyOpen({0}); }));
  // Over three rows in one motion, then back over all of them.
  moveTo(middleOf(rows_[4]));
  ASSERT_TRUE(waitUntil([&] { return onlyOpen({4}); })) << "open: " << open().size();
  moveTo(middleOf(rows_[1]));
  ASSERT_TRUE(waitUntil([&] { return onlyOpen({1}); }));
  // Out of the window in one motion: nothing stays open.
  moveTo(app_->geometry().bottomRight() + QPoint(200, 200));
  EXPECT_TRUE(waitUntil([&] { return open().empty(); }));
}

TEST_F(X11HoverTest, RowsMovingUnderAStillPointerHandTheirPopupsOn) {
  moveTo(middleOf(rows_[1]));
  ASSERT_TRUE(waitUntil([&] { return onlyOpen({1}); }));
  // A row inserted above: every row moves one place down, the pointer stays.
  auto *inserted = new QLabel("neu");
  inserted->setFixedHeight(rows_[1]->height() + column_->spacing());
  column_->insertWidget(0, inserted);
  EXPECT_TRUE(waitUntil([&] { return onlyOpen({0}); }));
  const QRect child(rows_[0]->mapToGlobal(QPoint(0, 0)), rows_[0]->size());
  EXPECT_TRUE(waitUntil([&] {
    QWidget *top = rows_[0]->topPopup();
    return top != nullptr && top->mapToGlobal(QPoint(0, 0)) == child.topLeft() + QPoint(-8, -16);
  })) << "the pop-ups sit at the row under the pointer";
  // Removed again: back to the row that was there first.
  delete inserted;
  EXPECT_TRUE(waitUntil([&] { return onlyOpen({1}); }));
}

} // namespace
