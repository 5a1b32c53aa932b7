/*
 * Tests toasts: the style of each type, the glassy colours, the ToastRoot that stacks toasts over
 * the app, the ToastBuilder helpers and ToastRunner. The fixture wraps the kit app in a 450 × 600
 * ToastRoot that takes ownership of it. context() fetches the current page under that root, which
 * is where the helpers start looking for a root. Timed tests move time on with advance() and drain
 * events so deferred removals and relayouts take effect. The stacking rule is checked both as the
 * pure function toastGeometry and live, with a widget registered through keepUncovered.
 */
#include "kit_fixture.h"

#include "zorpa_components/tappable.h"
#include "zorpa_components/toast.h"
#include "zorpa_components/toast_runner.h"

#include <stdexcept>

namespace {

using namespace zorpa_components;

class ToastTest : public kit_test::KitFixture {
protected:
  void SetUp() override {
    makeApp();
    // The toast root sits around the kit root, as the shell places it.
    root_ = std::make_unique<ToastRoot>();
    // release() hands the app to the root, so root_.reset() in TearDown destroys both.
    root_->setChild(app_.release());
    root_->resize(450, 600);
    root_->show();
    // Events are drained so the root is laid out and shown before any toast is measured against
    // its size.
    testing_support::drainEvents();
  }
  void TearDown() override {
    root_.reset();
    testing_support::drainEvents();
  }
  // The current page of the navigator inside the root, found by searching the root's children.
  QWidget *context() { return root_->findChild<App *>()->navigator()->currentPage(); }

  std::unique_ptr<ToastRoot> root_;
};

TEST(ToastTypes, EachTypeHasItsAccentKindColourAndIcon) {
  // Each row holds a type, its accent, its kind, the kind's colour and its icon code point.
  const std::tuple<ToastType, quint32, ToastKind, quint32, char32_t> rows[] = {
      {ToastType::success, 0xFF4CAF50, ToastKind::success, 0xFF32BC32, 61447},
      {ToastType::info, 0xFF2196F3, ToastKind::info, 0xFF47AFFF, 60638},
      {ToastType::warning, 0xFFFE6100, ToastKind::warning, 0xFFFFB600, 60177},
      {ToastType::error, 0xFFF44336, ToastKind::error, 0xFFFF3A30, 60083},
  };
  for (const auto &[type, accent, kind, kindColor, icon] : rows) {
    const ToastTypeStyle style = toastTypeStyle(type);
    EXPECT_EQ(style.accent.rgba(), accent);
    EXPECT_EQ(style.kind, kind);
    EXPECT_EQ(style.kindColor.rgba(), kindColor);
    EXPECT_EQ(style.icon, icon);
  }
  // The enumerators are ordered, with success before error.
  EXPECT_LT(ToastType::success, ToastType::error);
}

// Everything but the title and subtitle colours is derived from the one accent at fixed opacities:
// 0.8 for the fill, 0.9 for the border and progress bar, and 0.2 for the track.
TEST(GlassyToastStyle, OpacitiesOfTheAccent) {
  const QColor accent = colors::red500;
  const GlassyToastStyle style = GlassyToastStyle::forAccent(accent, ToastBackdrop::blurred);
  EXPECT_EQ(style.background, colors::withOpacity(accent, 0.8));
  EXPECT_EQ(style.border, colors::withOpacity(accent, 0.9));
  EXPECT_DOUBLE_EQ(style.borderWidth, 1.2);
  EXPECT_DOUBLE_EQ(style.radius, 20);
  EXPECT_EQ(style.progress, colors::withOpacity(accent, 0.9));
  EXPECT_EQ(style.progressTrack, colors::withOpacity(accent, 0.2));
  EXPECT_GE(style.progressHeight, 4);
  EXPECT_EQ(style.titleColor, colors::white);
  EXPECT_EQ(style.titleWeight, 600);
  EXPECT_EQ(style.subtitleColor, colors::withOpacity(colors::white, 0.7));
}

// With only a title, the toast is info with the blue500 accent. After 1500 ms half the time
// remains, so the full duration is 3000 ms. The toast is still shown at 2999 ms and gone at 3000
// ms once its deferred removal is drained.
TEST_F(ToastTest, AutoCloseToastWithOnlyATitleIsBlueAndClosesAfterThreeSeconds) {
  ToastBuilder::showAutoCloseToast(context(), "Kopiert");
  ASSERT_EQ(root_->toasts().size(), 1u);
  GlassyToast *toast = root_->toasts().front();
  EXPECT_EQ(toast->type(), ToastType::info);
  EXPECT_EQ(toast->style().background,
            GlassyToastStyle::forAccent(colors::blue500, kToastBackdrop).background);
  EXPECT_FALSE(toast->subtitle().has_value());
  ASSERT_TRUE(toast->autoCloseDuration().has_value());
  advance(1500);
  EXPECT_NEAR(toast->remainingFraction(), 0.5, 1e-9);
  advance(1499);
  EXPECT_EQ(root_->toasts().size(), 1u);
  advance(1);
  testing_support::drainEvents();
  EXPECT_TRUE(root_->toasts().empty());
}

// A simple toast defaults to error and has no auto-close duration, so a full minute passes without
// removing it.
TEST_F(ToastTest, SimpleToastIsRedWithBothLinesAndStaysUntilClosed) {
  ToastBuilder::showSimpleToast(context(), "Error starting recording", QString("no microphone"));
  ASSERT_EQ(root_->toasts().size(), 1u);
  GlassyToast *toast = root_->toasts().front();
  EXPECT_EQ(toast->type(), ToastType::error);
  EXPECT_EQ(toast->subtitle(), QString("no microphone"));
  EXPECT_FALSE(toast->autoCloseDuration().has_value());
  advance(60'000);
  ASSERT_EQ(root_->toasts().size(), 1u);
  // The close button is reached by keyboard like any tappable.
  pressKey(toast->closeButton(), Qt::Key_Space);
  EXPECT_TRUE(root_->toasts().empty());
}

// A 20-pixel drag leaves the toast, while a release kSwipeDistance away from the press dismisses
// it.
TEST_F(ToastTest, HorizontalSwipeDismissesAndAShortDragDoesNot) {
  ToastBuilder::showSimpleToast(context(), "Fehler");
  GlassyToast *toast = root_->toasts().front();
  QTest::mousePress(toast, Qt::LeftButton, {}, QPoint(150, 20));
  // The move is sent by hand so that its buttons state holds the left button, as during a real
  // drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(170, 20), toast->mapToGlobal(QPointF(170, 20)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(toast, &move);
  QTest::mouseRelease(toast, Qt::LeftButton, {}, QPoint(170, 20));
  EXPECT_EQ(root_->toasts().size(), 1u);
  QTest::mousePress(toast, Qt::LeftButton, {}, QPoint(150, 20));
  // No move is sent this time: the release position alone, exactly kSwipeDistance away, is enough.
  QTest::mouseRelease(toast, Qt::LeftButton, {}, QPoint(150 + GlassyToast::kSwipeDistance, 20));
  EXPECT_TRUE(root_->toasts().empty());
}

// toasts() is ordered oldest first. The newest sits kMargin from the right and bottom edges, and
// each older one sits above it with kSpacing between them. QRect's right() and bottom() are
// inclusive, hence the +1.
TEST_F(ToastTest, ToastsStackAtTheBottomRightNewestLowest) {
  ToastBuilder::showAutoCloseToast(context(), "eins", {std::nullopt, ToastType::success});
  ToastBuilder::showAutoCloseToast(context(), "zwei", {QString("mehr"), ToastType::error});
  const auto toasts = root_->toasts();
  ASSERT_EQ(toasts.size(), 2u);
  const QRect older = toasts[0]->geometry();
  const QRect newer = toasts[1]->geometry();
  EXPECT_EQ(newer.right() + 1, 450 - ToastRoot::kMargin);
  EXPECT_EQ(newer.bottom() + 1, 600 - ToastRoot::kMargin);
  EXPECT_EQ(older.bottom() + 1, newer.top() - ToastRoot::kSpacing);
  toasts[1]->dismiss();
  testing_support::drainEvents();
  // After the newest is dismissed, the older one drops to the bottom slot.
  EXPECT_EQ(root_->toasts().front()->geometry().bottom() + 1, 600 - ToastRoot::kMargin);
}

// The stack of toasts moves out of the way of what must stay uncovered, in a 450 x 600 area;
// toasts are 320 wide at the right edge (x 114).
TEST(ToastGeometry, TheStackAvoidsTheRectanglesKeptUncovered) {
  struct Case {
    const char *what;
    std::vector<int> heights;
    std::vector<QRect> keepClear;
    std::vector<QRect> expected;
  };
  const Case cases[] = {
      {"nothing to avoid: at the bottom", {60}, {}, {{114, 524, 320, 60}}},
      {"a bottom sheet: just above it", {60}, {{0, 300, 450, 300}}, {{114, 224, 320, 60}}},
      {"a dialog that leaves the bottom free: at the bottom",
       {60},
       {{50, 150, 350, 300}},
       {{114, 524, 320, 60}}},
      {"a tall dialog: above it, there is no room below",
       {60},
       {{25, 100, 400, 440}},
       {{114, 24, 320, 60}}},
      {"between two rectangles",
       {60},
       {{25, 20, 400, 300}, {0, 500, 450, 100}},
       {{114, 424, 320, 60}}},
      {"the space between two rectangles is too small: above both",
       {60},
       {{25, 200, 400, 250}, {0, 480, 450, 120}},
       {{114, 124, 320, 60}}},
      {"a rectangle beside the stack: at the bottom",
       {60},
       {{0, 0, 100, 600}},
       {{114, 524, 320, 60}}},
      {"no room anywhere: at the bottom", {60}, {{0, 0, 450, 600}}, {{114, 524, 320, 60}}},
      {"two toasts move together, newest lowest",
       {60, 40},
       {{0, 300, 450, 300}},
       {{114, 176, 320, 60}, {114, 244, 320, 40}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < c.heights.size(); ++i) {
      EXPECT_EQ(
          ToastRoot::toastGeometry(QSize(450, 600), c.heights, static_cast<int>(i), c.keepClear),
          c.expected[i])
          << "toast " << i;
    }
  }
}

// A widget kept uncovered pushes a shown toast out of its way when it appears or moves, and lets
// it back down when it hides.
TEST_F(ToastTest, AToastMovesOutOfTheWayOfAWidgetKeptUncovered) {
  ToastBuilder::showSimpleToast(context(), "Fehler");
  const auto toasts = root_->toasts();
  ASSERT_EQ(toasts.size(), 1u);
  GlassyToast *toast = toasts.front();
  const QRect atRest = toast->geometry();
  // The sheet is a child of the app inside the root, like a real bottom sheet.
  auto *sheet = new QWidget(root_->child());
  sheet->setGeometry(0, 400, 450, 200);
  sheet->show();
  root_->keepUncovered(sheet);
  testing_support::drainEvents();
  EXPECT_FALSE(toast->geometry().intersects(sheet->geometry()));
  // A sheet at y 400 lifts the toast to end kMargin above it.
  EXPECT_EQ(toast->geometry().bottom() + 1, 400 - ToastRoot::kMargin);
  sheet->setGeometry(0, 300, 450, 300);
  testing_support::drainEvents();
  EXPECT_EQ(toast->geometry().bottom() + 1, 300 - ToastRoot::kMargin);
  sheet->hide();
  testing_support::drainEvents();
  // Hiding the sheet lets the toast return to its original place.
  EXPECT_EQ(toast->geometry(), atRest);
  sheet->show();
  testing_support::drainEvents();
  // Deleting a registered, shown widget must also release the toast, which returns to rest.
  delete sheet;
  testing_support::drainEvents();
  EXPECT_EQ(toast->geometry(), atRest);
}

// Both helpers throw logic_error when no ToastRoot lies above the context.
TEST_F(ToastTest, HelpersNeedAToastRootAbove) {
  QWidget orphan;
  EXPECT_THROW(ToastBuilder::showAutoCloseToast(&orphan, "x"), std::logic_error);
  EXPECT_THROW(ToastBuilder::showSimpleToast(&orphan, "x"), std::logic_error);
}

QCoro::Task<int> succeedWith(int value) {
  co_return value;
}
// The co_return makes this a coroutine, so the exception is stored in the task and surfaces when
// the task is awaited, not at the call.
QCoro::Task<int> failWith(std::string message) {
  throw std::runtime_error(message);
  co_return 0;
}

// On success the runner yields the value and shows a German success toast without subtitle. On
// failure it yields nullopt and shows an error toast whose subtitle is the exception's message.
// The given duration becomes the auto-close time of both toasts, so advancing 1000 ms closes both.
TEST_F(ToastTest, RunnerReportsSuccessAndFailureAsGermanToasts) {
  const auto ok = testing_support::runTask(
      ToastRunner::runFutureWithToast<int>(context(), succeedWith(5), std::chrono::seconds(1)));
  EXPECT_EQ(ok, std::optional<int>(5));
  ASSERT_EQ(root_->toasts().size(), 1u);
  EXPECT_EQ(root_->toasts().back()->title(), "Einstellungen erfolgreich aktualisiert");
  EXPECT_EQ(root_->toasts().back()->type(), ToastType::success);
  EXPECT_FALSE(root_->toasts().back()->subtitle().has_value());
  EXPECT_EQ(root_->toasts().back()->autoCloseDuration(), std::chrono::milliseconds(1000));

  const auto failed = testing_support::runTask(ToastRunner::runFutureWithToast<int>(
      context(), failWith("disk full"), std::chrono::seconds(1)));
  EXPECT_FALSE(failed.has_value());
  ASSERT_EQ(root_->toasts().size(), 2u);
  EXPECT_EQ(root_->toasts().back()->title(), "Fehler beim Aktualisieren der Einstellungen");
  EXPECT_EQ(root_->toasts().back()->type(), ToastType::error);
  EXPECT_EQ(root_->toasts().back()->subtitle(), QString("disk full"));
  advance(1000);
  testing_support::drainEvents();
  EXPECT_TRUE(root_->toasts().empty());
}

// For a void action the runner yields only whether it succeeded; a failure still shows the message
// as the subtitle.
TEST_F(ToastTest, RunnerOverAnActionWithoutValueTellsWhetherItSucceeded) {
  auto fine = []() -> QCoro::Task<void> { co_return; };
  auto broken = []() -> QCoro::Task<void> {
    throw std::runtime_error("nope");
    co_return;
  };
  EXPECT_TRUE(testing_support::runTask(
      ToastRunner::runFunctionWithToast<void>(context(), fine, std::chrono::seconds(1))));
  EXPECT_FALSE(testing_support::runTask(
      ToastRunner::runFunctionWithToast<void>(context(), broken, std::chrono::seconds(1))));
  EXPECT_EQ(root_->toasts().back()->subtitle(), QString("nope"));
}

} // namespace
