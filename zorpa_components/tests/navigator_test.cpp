/*
 * Tests the kit navigator on the fixture's shown root, which each case builds in SetUp with light
 * brightness and the "de" locale. Pushing a page or an overlay route returns a task; the task
 * completes with the value handed to pop or close, or without a value when the route is dismissed
 * or the root is destroyed. Overlay entries are also checked for barrier geometry, for barrier
 * clicks, and for placement callbacks that run again on resize.
 */
#include "kit_fixture.h"

#include "zorpa_components/navigator.h"
#include "zorpa_components/overlay.h"

#include "zorpa_utils/routing.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

using namespace zorpa_components;

class NavigatorTest : public kit_test::KitFixture {
protected:
  void SetUp() override { makeApp(); }
  Navigator &navigator() { return *app_->navigator(); }
};

TEST_F(NavigatorTest, PushedPageCompletesWithThePopValueAndTheRootStays) {
  QWidget *root = page();
  auto *pushed = new QLabel("pushed");
  auto task = navigator().pushPage(pushed);
  EXPECT_EQ(page(), pushed);
  EXPECT_TRUE(navigator().canPop());
  // The value is passed as a std::string so that the any_cast below matches the type held in the
  // result.
  navigator().pop(std::string("answer"));
  const std::any result = testing_support::runTask(std::move(task));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(std::any_cast<std::string>(result), "answer");
  EXPECT_EQ(page(), root);
  // The root page is never popped.
  EXPECT_FALSE(navigator().canPop());
  // Popping at the root does nothing, so the root page stays current.
  navigator().pop();
  EXPECT_EQ(page(), root);
}

TEST_F(NavigatorTest, RoutingOpensPagesOnTheKitNavigator) {
  // The current page is the only link to the navigator here, and the page count is read only after
  // events are drained; 2 means the root plus the new page.
  auto task = zorpa_utils::Routing::openPage<int>(new QLabel("page"), page());
  testing_support::drainEvents();
  EXPECT_EQ(navigator().pageCount(), 2);
  navigator().pop(42);
  // The typed openPage<int> yields std::optional<int> rather than the std::any of pushPage.
  EXPECT_EQ(testing_support::runTask(std::move(task)), std::optional<int>(42));
}

TEST_F(NavigatorTest, PopClosesTheTopmostRouteFirstAndOverlayRoutesCarryTheirValue) {
  auto pageTask = navigator().pushPage(new QLabel("page"));
  auto *modal = new QLabel("modal");
  OverlayEntryOptions options;
  options.barrierColor = QColor(0, 0, 0, 0x33);
  auto modalTask = navigator().pushOverlayRoute(modal, options);
  testing_support::drainEvents();
  ASSERT_NE(navigator().overlayRouteOf(modal), nullptr);
  OverlayEntry *entry = navigator().overlayRouteOf(modal);
  ASSERT_NE(entry->barrier(), nullptr);
  // The barrier spans the whole navigator, not just the modal.
  EXPECT_EQ(entry->barrier()->geometry(), navigator().rect());
  // The pushed page and the modal; the root is not counted, as the zero count in the next case
  // shows.
  EXPECT_EQ(navigator().routeCount(), 2);

  // Pop closes the topmost route, the modal, and true goes to its task only.
  navigator().pop(true);
  EXPECT_TRUE(std::any_cast<bool>(testing_support::runTask(std::move(modalTask))));
  EXPECT_EQ(navigator().pageCount(), 2) << "the page below the modal is still there";
  navigator().pop();
  // A pop with no value completes the page task with an empty result.
  EXPECT_FALSE(testing_support::runTask(std::move(pageTask)).has_value());
}

TEST_F(NavigatorTest, DismissibleBarrierClosesWithoutValueAndOtherBarriersHoldClicks) {
  OverlayEntryOptions dismissible;
  dismissible.barrierDismissible = true;
  auto task = navigator().pushOverlayRoute(new QLabel("sheet"), dismissible);
  testing_support::drainEvents();
  OverlayEntry *entry = navigator().overlay().topBarrierEntry();
  ASSERT_NE(entry, nullptr);
  // The click lands on the barrier at (2, 2), which closes a dismissible sheet with no value.
  QTest::mouseClick(entry->barrier(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(testing_support::runTask(std::move(task)).has_value());
  EXPECT_EQ(navigator().routeCount(), 0);

  // Default options leave the barrier non-dismissible, so the same click is swallowed and only
  // close(7) completes the task.
  auto held = navigator().pushOverlayRoute(new QLabel("dialog"), OverlayEntryOptions{});
  testing_support::drainEvents();
  OverlayEntry *dialog = navigator().overlay().topBarrierEntry();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(2, 2));
  testing_support::drainEvents();
  EXPECT_TRUE(dialog->isOpen());
  dialog->close(7);
  EXPECT_EQ(std::any_cast<int>(testing_support::runTask(std::move(held))), 7);
}

TEST_F(NavigatorTest, EntriesArePlacedAgainWhenTheWindowResizes) {
  auto *content = new QLabel("popup");
  OverlayEntryOptions options;
  // The rect keeps a 16 px gap to the right and bottom edges: at 450 x 600 it is (334, 534, 100,
  // 50).
  options.placement = [](const QSize &area, const QSize &) {
    return QRect(area.width() - 116, area.height() - 66, 100, 50);
  };
  // Inserted straight into the overlay rather than as a route, so it is closed by hand at the end.
  OverlayEntry *entry = navigator().overlay().insert(content, options);
  EXPECT_EQ(content->geometry(), QRect(450 - 116, 600 - 66, 100, 50));
  app_->resize(800, 700);
  testing_support::drainEvents();
  EXPECT_EQ(content->geometry(), QRect(800 - 116, 700 - 66, 100, 50));
  EXPECT_EQ(Overlay::of(content), &navigator().overlay());
  entry->close();
}

TEST_F(NavigatorTest, ClosingTheRootCompletesOpenRoutesWithoutValue) {
  auto task = navigator().pushOverlayRoute(new QLabel("modal"), OverlayEntryOptions{});
  // Destroying the root completes the open modal route with no value.
  app_.reset();
  EXPECT_FALSE(testing_support::runTask(std::move(task)).has_value());
}

} // namespace
