// The modal framework: presentation by window width, the four presentations, results of every
// way of closing, animations on the clock, and modals whose navigator goes away.
#include "modal_fixture.h"

#include "zorpa_modals/floating_bottom_sheet.h"
#include "zorpa_modals/modal.h"
#include "zorpa_modals/modal_actions_bar.h"
#include "zorpa_modals/modal_sheet.h"
#include "zorpa_modals/modal_tappable.h"
#include "zorpa_modals/sheet_layout.h"

#include "zorpa_components/button.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace {

using namespace zorpa_modals;
using modal_test::Pending;

// Used to check that a width which is not a number counts as narrow.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The position has a default so that only the floating rows need to name it. It is checked only
// when the result is a floating sheet.
struct KindCase {
  ModalType type;
  double width;
  PresentationKind kind;
  FloatingBottomSheetPosition position = FloatingBottomSheetPosition::bottomRightDialog;
};

TEST(SheetKindForWidth, FollowsTheTypeAndTheWindowWidth) {
  using P = PresentationKind;
  using F = FloatingBottomSheetPosition;
  // The adaptive types switch above 700: 700 stays a bottom sheet, while 700.5 and 701 give the
  // desktop form. NaN gives a bottom sheet.
  const KindCase cases[] = {
      {ModalType::dialog, 300, P::dialog},
      {ModalType::centeredDialog, 1200, P::dialog},
      {ModalType::bottomSheet, 1200, P::bottomSheet},
      {ModalType::sideSheet, 300, P::sideSheet},
      {ModalType::floatingSheetBottomLeft, 300, P::floatingSheet, F::bottomLeftDialog},
      {ModalType::floatingSheetBottomRight, 1200, P::floatingSheet, F::bottomRightDialog},
      {ModalType::mobileBottomSheetAndDesktopDialog, 700, P::bottomSheet},
      {ModalType::mobileBottomSheetAndDesktopDialog, 700.5, P::dialog},
      {ModalType::mobileBottomSheetAndDesktopDialog, 701, P::dialog},
      {ModalType::mobileBottomSheetAndDesktopDialog, kNaN, P::bottomSheet},
      {ModalType::mobileBottomSheetAndDesktopFloatingSheet, 700, P::bottomSheet},
      {ModalType::mobileBottomSheetAndDesktopFloatingSheet, 701, P::floatingSheet,
       F::bottomRightDialog},
      {ModalType::mobileBottomSheetAndDesktopFloatingSheet, kNaN, P::bottomSheet},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " width " << c.width);
    const SheetKind kind = sheetKindForWidth(c.type, c.width);
    EXPECT_EQ(kind.kind, c.kind);
    if (c.kind == P::floatingSheet) {
      EXPECT_EQ(kind.position, c.position);
    }
  }
  // Without a context there is no width to measure, and the adaptive dialog type falls back to a
  // bottom sheet.
  EXPECT_EQ(toSheetKind(ModalType::mobileBottomSheetAndDesktopDialog, nullptr).kind,
            P::bottomSheet);
}

TEST(SheetKind, DurationsShapesAndDragFollowThePresentation) {
  using zorpa_components::CornerRadii;
  struct Case {
    PresentationKind kind;
    int open, close;
    CornerRadii shape;
    DragDismissDirection drag;
  };
  // Each presentation has its own open and close durations in ms, corner radii and drag direction.
  // The dialog row has no drag direction.
  const Case cases[] = {
      {PresentationKind::dialog, 300, 250, CornerRadii::all(16), DragDismissDirection::none},
      {PresentationKind::bottomSheet, 350, 250, CornerRadii{16, 16, 0, 0},
       DragDismissDirection::down},
      {PresentationKind::sideSheet, 300, 250, CornerRadii{16, 0, 0, 16},
       DragDismissDirection::sideways},
      {PresentationKind::floatingSheet, 350, 300, CornerRadii::all(28), DragDismissDirection::down},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const SheetKind kind{c.kind};
    EXPECT_EQ(kind.openDuration().count(), c.open);
    EXPECT_EQ(kind.closeDuration().count(), c.close);
    EXPECT_EQ(kind.shape(), c.shape);
    EXPECT_EQ(kind.dragDismiss(), c.drag);
  }
  // Right to left, the start side is the right one.
  EXPECT_EQ(SheetKind{PresentationKind::sideSheet}.shape(true), (CornerRadii{0, 16, 16, 0}));
}

TEST(FloatingBottomSheet, SizeAndPositionFollowTheArea) {
  struct Case {
    double areaWidth, width;
  };
  // The cases pin the width steps. From 524 the sheet is 312 wide and from 241 to 523 it is 240.
  // At 240 and below it takes 70 % of the area, so 240 gives 168 and 200 gives 140.
  for (const Case c : {Case{500, 240}, Case{200, 140}, Case{524, 312}, Case{523, 240},
                       Case{241, 240}, Case{240, 168}}) {
    SCOPED_TRACE(c.areaWidth);
    EXPECT_DOUBLE_EQ(FloatingBottomSheetType::widthFor(c.areaWidth), c.width);
  }
  // 80 % of 500.
  EXPECT_DOUBLE_EQ(FloatingBottomSheetType::maxHeightFor(500), 400);

  const QSizeF area(1000, 800);
  const QSizeF sheet(312, 200);
  // Both sheets end 16 above the bottom, so the top is 800 - 200 - 16 = 584. The left one sits 16
  // from the left edge, and the right one at 1000 - 312 - 16 = 672.
  EXPECT_EQ(FloatingBottomSheetType{FloatingBottomSheetPosition::bottomLeftDialog}.positionFor(
                area, sheet),
            QPointF(16, 584));
  EXPECT_EQ(FloatingBottomSheetType{FloatingBottomSheetPosition::bottomRightDialog}.positionFor(
                area, sheet),
            QPointF(672, 584));

  // Placed in an area: exact width, the content's height up to 80 % of the area.
  const SheetKind right{PresentationKind::floatingSheet,
                        FloatingBottomSheetPosition::bottomRightDialog};
  EXPECT_EQ(sheetGeometry(right, QSize(1000, 800), [](int) { return 200; }),
            QRect(672, 584, 312, 200));
  // Content asking for 5000 is cut to 80 % of 800 = 640. The sheet still ends 16 above the bottom,
  // at 800 - 640 - 16 = 144.
  EXPECT_EQ(sheetGeometry(right, QSize(1000, 800), [](int) { return 5000; }),
            QRect(672, 144, 312, 640));
}

TEST(FloatingBottomSheet, TransitionFadesSlidesAndScales) {
  const QSizeF sheet(240, 100);
  const FloatingBottomSheetType right{FloatingBottomSheetPosition::bottomRightDialog};
  const FloatingBottomSheetType left{FloatingBottomSheetPosition::bottomLeftDialog};

  // Fully closed, the sheet is transparent, at scale 0, and moved by its own width and height. For
  // the right-hand sheet this gives (240, 100).
  const TransitionFrame closed = right.transition(0, false, sheet);
  EXPECT_DOUBLE_EQ(closed.opacity, 0);
  EXPECT_EQ(closed.offset, QPointF(240, 100));
  EXPECT_DOUBLE_EQ(closed.scale, 0);
  // The left-hand sheet is moved the other way horizontally.
  EXPECT_EQ(left.transition(0, false, sheet).offset, QPointF(-240, 100));

  const TransitionFrame open = right.transition(1, false, sheet);
  EXPECT_DOUBLE_EQ(open.opacity, 1);
  EXPECT_EQ(open.offset, QPointF(0, 0));
  EXPECT_DOUBLE_EQ(open.scale, 1);

  // Opening fades in over the first third; closing fades over 0.4..1.0 of the way back.
  EXPECT_NEAR(right.transition(1.0 / 6.0, false, sheet).opacity, 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(right.transition(0.5, false, sheet).opacity, 1);
  // When closing, opacity stays 0 up to 0.4 and is 0.5 at 0.7, the middle of 0.4..1.0.
  EXPECT_DOUBLE_EQ(right.transition(0.4, true, sheet).opacity, 0);
  EXPECT_NEAR(right.transition(0.7, true, sheet).opacity, 0.5, 1e-9);

  // Slide and scale follow the ease-in-out cubic curve: slow at the ends, half way at 0.5.
  const TransitionFrame middle = right.transition(0.5, false, sheet);
  EXPECT_NEAR(middle.scale, 0.5, 1e-9);
  // In the first half the curve is 4t^3, so 4 * 0.25^3 = 0.0625.
  EXPECT_NEAR(right.transition(0.25, false, sheet).scale, 0.0625, 1e-9);
  // At 0.5, half of the 240 offset, 120, remains.
  EXPECT_NEAR(middle.offset.x(), 120, 1e-9);
}

class ModalFramework : public modal_test::ModalFixture {
protected:
  // A modal whose content has a button that closes it with 42.
  static Modal answeringModal(ModalType type) {
    // The modal is titled "Frage", and tests find its button by the object name answerButton.
    return Modal(ModalBody::simple(
                     [](QWidget *) -> QWidget * {
                       auto *button = new zorpa_components::Button("42", std::nullopt, nullptr);
                       button->setObjectName("answerButton");
                       // Popping with 42 completes the modal's show<int>() with 42.
                       button->setOnTap([button] { ModalRouteView::popRoute(button, 42); });
                       return button;
                     },
                     QStringLiteral("Frage")),
                 type);
  }
  // The visible, not closing ModalSheet, or null when none is open.
  ModalSheet *sheet() const { return findRoute<ModalSheet>(); }
};

TEST_F(ModalFramework, AdaptiveTypeFollowsTheWindowWhileOpen) {
  makeApp(QSize(700, 600));
  Pending<std::optional<int>> result(
      answeringModal(ModalType::mobileBottomSheetAndDesktopDialog).show<int>(page()));
  settle();
  ASSERT_NE(sheet(), nullptr);
  // At exactly 700 the adaptive type is still a bottom sheet spanning the width and ending on the
  // last row, 599.
  EXPECT_EQ(sheet()->kind().kind, PresentationKind::bottomSheet);
  EXPECT_EQ(sheet()->geometry().width(), 700);
  EXPECT_EQ(sheet()->geometry().bottom(), 599);

  // One pixel wider switches the open modal to a dialog in place.
  resizeWindow(QSize(701, 600));
  EXPECT_EQ(sheet()->kind().kind, PresentationKind::dialog);
  const QRect dialog = sheet()->geometry();
  EXPECT_EQ(dialog.width(), kDialogMaxWidth);
  // The dialog is centred in 700 by 600, at about (350, 300).
  EXPECT_NEAR(dialog.center().x(), 350, 1);
  EXPECT_NEAR(dialog.center().y(), 300, 1);

  resizeWindow(QSize(600, 600));
  EXPECT_EQ(sheet()->kind().kind, PresentationKind::bottomSheet);
  // Changing form on resize did not close the modal.
  EXPECT_FALSE(result.done());
}

TEST_F(ModalFramework, PresentationsArePlacedInTheWindow) {
  struct Case {
    ModalType type;
    std::function<void(const QRect &)> check;
  };
  const Case cases[] = {
      {ModalType::sideSheet,
       [](const QRect &r) { EXPECT_EQ(r, QRect(1000 - kSideSheetMaxWidth, 0, 400, 700)); }},
      {ModalType::floatingSheetBottomLeft,
       [](const QRect &r) {
         EXPECT_EQ(r.left(), 16);
         EXPECT_EQ(r.width(), 312);
         // 700 - r.bottom() - 1 is the gap below the sheet, because QRect::bottom() is one less
         // than top + height.
         EXPECT_EQ(700 - r.bottom() - 1, 16);
       }},
      {ModalType::floatingSheetBottomRight,
       [](const QRect &r) {
         EXPECT_EQ(1000 - r.right() - 1, 16);
         EXPECT_EQ(r.width(), 312);
       }},
      {ModalType::bottomSheet,
       [](const QRect &r) {
         EXPECT_EQ(r.left(), 0);
         EXPECT_EQ(r.width(), 1000);
         EXPECT_EQ(r.bottom(), 699);
       }},
  };
  makeApp(QSize(1000, 700));
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Each case opens and closes its own modal in the same 1000 by 700 window.
    Pending<std::optional<int>> result(answeringModal(c.type).show<int>(page()));
    settle();
    ASSERT_NE(sheet(), nullptr);
    c.check(sheet()->geometry());
    // The content fits: the sheet is as tall as its page wants, not the whole window.
    if (c.type != ModalType::sideSheet) {
      // The side sheet is left out because its case expects the full 700 height.
      EXPECT_LT(sheet()->height(), 300);
    }
    click(find("modalCloseButton"));
    ASSERT_TRUE(result.done());
    // Lets the closing animation end before the next type opens.
    settle();
  }
}

// Before the overlay places a route, the widget has some other size; a slide measured from it
// would start the sheet inside the window (or far outside it).
TEST_F(ModalFramework, ASheetStartsItsSlideJustOutsideTheWindowFromItsPlacedSize) {
  struct Case {
    ModalType type;
    // Where the route is drawn at the start: its placed geometry moved by the first frame.
    std::function<void(const QRectF &start, const QRect &placed)> check;
  };
  const Case cases[] = {
      {ModalType::bottomSheet,
       [](const QRectF &start, const QRect &placed) {
         // The window is 700 high, so the bottom sheet starts with its top on the bottom edge.
         EXPECT_DOUBLE_EQ(start.top(), 700);
         EXPECT_EQ(start.left(), placed.left());
       }},
      {ModalType::sideSheet,
       [](const QRectF &start, const QRect &placed) {
         // The side sheet starts with its left edge on the right edge of the 1000-wide window.
         EXPECT_DOUBLE_EQ(start.left(), 1000);
         EXPECT_EQ(start.top(), placed.top());
       }},
      {ModalType::floatingSheetBottomRight,
       [](const QRectF &start, const QRect &placed) {
         // The floating sheet starts moved by its own size, so its top-left lies one past its
         // placed bottom-right corner.
         EXPECT_DOUBLE_EQ(start.left(), placed.right() + 1);
         EXPECT_DOUBLE_EQ(start.top(), placed.bottom() + 1);
       }},
  };
  makeApp(QSize(1000, 700));
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Pending<std::optional<int>> result(answeringModal(c.type).show<int>(page()));
    // Draining without advancing the clock leaves the route on its first frame.
    testing_support::drainEvents();
    ASSERT_NE(sheet(), nullptr);
    const QRect placed = sheet()->restingGeometry();
    ASSERT_EQ(placed, sheet()->geometry());
    const TransitionFrame first = sheet()->currentFrame();
    // The start rectangle is the placed one moved by the first frame's offset.
    c.check(QRectF(placed).translated(first.offset), placed);
    settle();
    EXPECT_EQ(sheet()->currentFrame().offset, QPointF(0, 0));
    click(find("modalCloseButton"));
    ASSERT_TRUE(result.done());
    settle();
  }
}

TEST_F(ModalFramework, EveryWayOfClosingGivesItsResult) {
  struct Case {
    const char *how;
    std::function<void(ModalFramework &)> close;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"content answers", [](ModalFramework &f) { click(f.find("answerButton")); }, 42},
      {"close button", [](ModalFramework &f) { click(f.find("modalCloseButton")); }, std::nullopt},
      {"barrier", [](ModalFramework &f) { f.clickBarrier(); }, std::nullopt},
      {"escape",
       [](ModalFramework &f) {
         // Escape is sent to the content's button and dismisses the modal with nothing.
         QTest::keyClick(f.find("answerButton"), Qt::Key_Escape);
         testing_support::drainEvents();
       },
       std::nullopt},
      {"navigator pop",
       [](ModalFramework &f) {
         // Popping the navigator directly passes its value, 7, through as the modal's result.
         f.app_->navigator()->pop(7);
         testing_support::drainEvents();
       },
       7},
  };
  // Each of the five ways of closing is tried with each of these four presentations.
  for (const ModalType type : {ModalType::dialog, ModalType::bottomSheet, ModalType::sideSheet,
                               ModalType::floatingSheetBottomRight}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.how << " type " << static_cast<int>(type));
      // A new app per case, so no route or barrier is left over from the previous one.
      makeApp(QSize(800, 600));
      Pending<std::optional<int>> result(answeringModal(type).show<int>(page()));
      settle();
      ASSERT_NE(find("answerButton"), nullptr);
      EXPECT_FALSE(result.done());
      c.close(*this);
      ASSERT_TRUE(result.done());
      EXPECT_EQ(result.value(), c.expected);
      settle();
      EXPECT_EQ(sheet(), nullptr);
      EXPECT_EQ(app_->navigator()->routeCount(), 0);
      // The barrier goes away with the modal.
      EXPECT_EQ(find("overlayBarrier"), nullptr);
    }
  }
}

TEST_F(ModalFramework, OpensAndClosesInTheDurationsOfItsPresentation) {
  struct Case {
    ModalType type;
    int open, close;
  };
  makeApp(QSize(800, 600));
  for (const Case c :
       {Case{ModalType::dialog, 300, 250}, Case{ModalType::bottomSheet, 350, 250},
        Case{ModalType::sideSheet, 300, 250}, Case{ModalType::floatingSheetBottomLeft, 350, 300}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Pending<std::optional<int>> result(answeringModal(c.type).show<int>(page()));
    // The sheet is looked up before the clock moves: it exists as soon as show is called and is
    // already animating.
    ModalSheet *shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isAnimating());
    // For the dialog, 150 ms of 300 gives a value between 0.4 and 0.6.
    advance(c.open / 2);
    EXPECT_GT(shown->animationValue(), 0.4);
    EXPECT_LT(shown->animationValue(), 0.6);
    // A further 149 ms leaves the animation 1 ms short of the open duration, so it is still
    // running. The last 1 ms ends it at exactly 1.0.
    advance(c.open - c.open / 2 - 1);
    EXPECT_TRUE(shown->isAnimating());
    advance(1);
    EXPECT_FALSE(shown->isAnimating());
    EXPECT_DOUBLE_EQ(shown->animationValue(), 1.0);

    // The answer is there at once; the picture of the modal leaves over the close duration.
    click(find("answerButton"));
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), 42);
    // The exit ghost stays for close - 1 ms and is gone exactly at the close duration.
    EXPECT_NE(find("modalExitGhost"), nullptr);
    advance(c.close - 1);
    EXPECT_NE(find("modalExitGhost"), nullptr);
    advance(1);
    EXPECT_EQ(find("modalExitGhost"), nullptr);
  }
}

TEST_F(ModalFramework, DraggingASheetFarEnoughDismissesIt) {
  makeApp(QSize(600, 600));
  Pending<std::optional<int>> result(answeringModal(ModalType::bottomSheet).show<int>(page()));
  settle();
  ModalSheet *shown = sheet();
  ASSERT_NE(shown, nullptr);
  const QRect resting = shown->geometry();
  // The grip point is 4 px below the sheet's top, in its middle.
  const QPoint grip(shown->width() / 2, 4);

  // A quarter of the height down is not enough: the sheet returns to its resting geometry.
  drag(shown, grip, QPoint(0, resting.height() / 4));
  EXPECT_FALSE(result.done());
  EXPECT_EQ(shown->geometry(), resting);

  // Dragging up by the full height does not dismiss.
  drag(shown, grip, QPoint(0, -resting.height()));
  EXPECT_FALSE(result.done());

  // Half the height down dismisses with nothing.
  drag(shown, grip, QPoint(0, resting.height() / 2));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), std::nullopt);
}

TEST_F(ModalFramework, DialogIsNotDismissedByDragging) {
  makeApp(QSize(800, 600));
  Pending<std::optional<int>> result(answeringModal(ModalType::dialog).show<int>(page()));
  settle();
  ModalSheet *shown = sheet();
  ASSERT_NE(shown, nullptr);
  // Dragging a dialog 400 px down leaves it open, matching its drag direction of none.
  drag(shown, QPoint(shown->width() / 2, 4), QPoint(0, 400));
  EXPECT_FALSE(result.done());
}

TEST_F(ModalFramework, DestroyedNavigatorCompletesWithNothing) {
  makeApp();
  Pending<std::optional<int>> first(answeringModal(ModalType::dialog).show<int>(page()));
  settle();
  Pending<std::optional<int>> second(answeringModal(ModalType::bottomSheet).show<int>(page()));
  advance(100); // the second one is still opening
  app_.reset();
  // The results complete through events after the app is gone, hence the wait. Each completes with
  // nothing, whether it was fully open or still opening.
  ASSERT_TRUE(testing_support::waitUntil([&] { return first.done() && second.done(); }));
  EXPECT_EQ(first.value(), std::nullopt);
  EXPECT_EQ(second.value(), std::nullopt);
  // No timer of the modals is left to fire into destroyed widgets.
  advance(1000);
}

TEST_F(ModalFramework, PageHasCloseButtonTitleHeaderViewAndContent) {
  makeApp(QSize(800, 600));
  ModalBody body;
  // The built title takes the place of a plain title string.
  body.titleBuilder = [](QWidget *) { return new QLabel("Gebaut"); };
  body.headerView = [](QWidget *) {
    auto *view = new QLabel("Kopf");
    view->setObjectName("extraHeader");
    return view;
  };
  // Two content sections, each named after its own text so its position can be found.
  for (const char *name : {"first", "second"}) {
    body.content.push_back([name](QWidget *) {
      auto *section = new QLabel(name);
      section->setObjectName(name);
      return section;
    });
  }
  Pending<std::optional<int>> result(Modal(body, ModalType::dialog).show<int>(page()));
  settle();
  ModalSheet *shown = sheet();
  ASSERT_NE(shown, nullptr);
  ModalSheetPage *sheetPage = shown->page();
  auto *title = qobject_cast<QLabel *>(sheetPage->titleView());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Gebaut");
  auto *close = find<ModalTappable>("modalCloseButton");
  ASSERT_NE(close, nullptr);
  // The close button carries a tooltip, 16 px padding on every side and a press scale.
  EXPECT_EQ(close->options().tooltipText, QString("Schließen"));
  EXPECT_EQ(close->options().padding, QMargins(16, 16, 16, 16));
  EXPECT_TRUE(close->options().pressScale);
  // Close at the start, the header view at the end, content below in order.
  auto *extra = find("extraHeader");
  ASSERT_NE(extra, nullptr);
  EXPECT_LT(close->mapTo(shown, QPoint()).x(), title->mapTo(shown, QPoint()).x());
  EXPECT_GT(extra->mapTo(shown, QPoint()).x(), title->mapTo(shown, QPoint()).x());
  // Both sections lie below the title, the second below the first, in the order they were added.
  const int firstY = find("first")->mapTo(shown, QPoint()).y();
  EXPECT_GT(firstY, title->mapTo(shown, QPoint()).y());
  EXPECT_GT(find("second")->mapTo(shown, QPoint()).y(), firstY);
}

TEST_F(ModalFramework, TitleIsBoldAt22AndPadded) {
  makeApp(QSize(800, 600));
  Pending<std::optional<int>> result(answeringModal(ModalType::dialog).show<int>(page()));
  settle();
  auto *title = find<QLabel>("modalTitle");
  ASSERT_NE(title, nullptr);
  // The title comes from the string passed to ModalBody::simple.
  EXPECT_EQ(title->text(), "Frage");
  EXPECT_EQ(title->font().pixelSize(), 22);
  EXPECT_EQ(title->font().weight(), QFont::Bold);
  EXPECT_EQ(title->contentsMargins(), QMargins(16, 16, 16, 16));
}

TEST_F(ModalFramework, ShowRefusesABodyWithoutTitleAndAContextWithoutNavigator) {
  makeApp();
  ModalBody untitled;
  untitled.content.push_back([](QWidget *) { return new QLabel("x"); });
  // A body with content but no title is refused with invalid_argument.
  EXPECT_THROW(Modal(untitled, ModalType::dialog).showRoute(page()), std::invalid_argument);
  QWidget loose;
  // A widget that belongs to no navigator is refused with logic_error.
  EXPECT_THROW(answeringModal(ModalType::dialog).showRoute(&loose), std::logic_error);
  // Neither refusal left a route behind.
  EXPECT_EQ(app_->navigator()->routeCount(), 0);
}

class ActionBars : public modal_test::ModalFixture {};

TEST_F(ActionBars, OkBarRunsItsActionOnlyWhileEnabled) {
  makeApp();
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    int calls = 0;
    // The action counts its calls. Disabled, the button is not interactive and clicking it runs
    // nothing.
    auto *bar = new OkModalActionsBar(enabled, "Los", [&calls] { ++calls; });
    page()->layout()->addWidget(bar);
    testing_support::drainEvents();
    EXPECT_EQ(bar->button()->type(), zorpa_components::ButtonType::primary);
    EXPECT_EQ(bar->button()->isInteractive(), enabled);
    click(bar->button());
    EXPECT_EQ(calls, enabled ? 1 : 0);
    // Deleted so that the next case's bar is the only one on the page.
    delete bar;
  }
}

TEST_F(ActionBars, CancelConfirmSharesTheWidthAndCancels) {
  makeApp(QSize(520, 600));
  struct Case {
    bool confirmLarger;
    double ratio; // cancel width / confirm width
  };
  for (const Case c : {Case{true, 2.0 / 3.0}, Case{false, 3.0 / 2.0}}) {
    SCOPED_TRACE(c.confirmLarger);
    auto *bar = new CancelConfirmModalActionsBar(
        page(), [](QWidget *) { return new zorpa_components::Button("Ja", std::nullopt, [] {}); },
        c.confirmLarger);
    // 516 is 500 for the two buttons plus the 16 gap. A 2:3 split gives about 200 and 300, and the
    // other way round 300 and 200.
    bar->setFixedWidth(516);
    page()->layout()->addWidget(bar);
    testing_support::drainEvents();
    EXPECT_EQ(bar->cancelButton()->label(), "Abbrechen");
    EXPECT_EQ(bar->cancelButton()->type(), zorpa_components::ButtonType::outline);
    // The space from the cancel button's last column to the confirm view's first.
    const int gap = bar->confirmView()->x() - bar->cancelButton()->geometry().right() - 1;
    EXPECT_EQ(gap, 16);
    // The ratio is checked within 0.02 to allow for rounding in the layout.
    EXPECT_NEAR(double(bar->cancelButton()->width()) / bar->confirmView()->width(), c.ratio, 0.02);
    delete bar;
  }

  // With a cancel action, cancel calls it with the bar instead of closing anything.
  QWidget *calledWith = nullptr;
  auto *bar = new CancelConfirmModalActionsBar(
      page(), [](QWidget *) { return new QLabel("x"); }, true,
      [&calledWith](QWidget *context) { calledWith = context; });
  page()->layout()->addWidget(bar);
  testing_support::drainEvents();
  click(bar->cancelButton());
  // The cancel action receives the bar itself as its context.
  EXPECT_EQ(calledWith, bar);
}

TEST_F(ActionBars, CancelWithoutActionClosesTheModalWithNothing) {
  makeApp();
  Modal modal(ModalBody::simple(
                  [](QWidget *context) -> QWidget * {
                    // The bar gets the content's context and no cancel action, so its cancel
                    // button closes the modal.
                    return new CancelConfirmModalActionsBar(
                        context, [](QWidget *) { return new QLabel("x"); }, true);
                  },
                  QStringLiteral("Abbruch")),
              ModalType::dialog);
  Pending<std::optional<int>> result(modal.show<int>(page()));
  settle();
  // The cancel button is found by its object name among the visible widgets.
  click(find("modalCancelButton"));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), std::nullopt);
}

} // namespace
