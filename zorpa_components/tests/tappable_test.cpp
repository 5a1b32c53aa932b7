/*
 * Tests the kit's tappable view and the Button, tooltip and accessibility behaviour around it,
 * driving mouse, keyboard and pointer input while the fixture's manual clock steps every animation
 * and timer. Cases cover the press shrink from 1.0 to 0.8 over 200 ms, the one-second safety reset
 * of a held press, the 100 ms shrink on keyboard activation, and highlight colours chosen by
 * brightness and by hover, focus and press state. A tappable or button with no action is treated
 * as disabled: Tab skips it, it sets no cursor, and it ignores input and shows no highlight.
 * Static colour, placement and attach helpers are tested without an app.
 */
#include "kit_fixture.h"

#include "zorpa_components/button.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/optional_tooltip.h"
#include "zorpa_components/tappable.h"

#include "runtime/tasks.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zorpa_components;

class TappableTest : public kit_test::KitFixture {
protected:
  void SetUp() override { makeApp(); }

  // pressScale switches the shrink; with withAction false no onTap is set, which the cases treat
  // as disabled. Taps are counted in taps_.
  Tappable *makeTappable(bool pressScale = true, bool withAction = true) {
    TappableOptions options;
    options.pressScale = pressScale;
    options.cornerRadius = CornerRadii::all(8);
    if (withAction) {
      options.onTap = [this] { ++taps_; };
    }
    auto *tappable = new SimpleTappable(std::move(options), new QLabel("tap me"));
    tappable->setObjectName("tappable");
    return place(tappable);
  }

  int taps_ = 0;
};

TEST_F(TappableTest, PressShrinksToPointEightIn200MsAndReleaseTaps) {
  Tappable *tappable = makeTappable();
  QTest::mousePress(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(tappable->isPressed());
  EXPECT_DOUBLE_EQ(tappable->targetScale(), Tappable::kPressedScale);
  EXPECT_DOUBLE_EQ(tappable->displayedScale(), 1.0);
  // Halfway through the 200 ms the scale is 0.9, midway between 1.0 and 0.8.
  advance(100);
  EXPECT_NEAR(tappable->displayedScale(), 0.9, 1e-9);
  advance(100);
  EXPECT_DOUBLE_EQ(tappable->displayedScale(), 0.8);
  EXPECT_EQ(taps_, 0);

  // The tap fires on release, not on press.
  QTest::mouseRelease(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps_, 1);
  EXPECT_FALSE(tappable->isPressed());
  EXPECT_DOUBLE_EQ(tappable->targetScale(), 1.0);
  advance(200);
  EXPECT_DOUBLE_EQ(tappable->displayedScale(), 1.0);
}

TEST_F(TappableTest, SafetyTimerUndoesAPressHeldForASecond) {
  Tappable *tappable = makeTappable();
  QTest::mousePress(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  // At 999 ms the press still holds; at 1000 ms the safety timer clears the press, the target
  // scale and the overlay.
  advance(999);
  EXPECT_TRUE(tappable->isPressed());
  EXPECT_DOUBLE_EQ(tappable->targetScale(), 0.8);
  advance(1);
  EXPECT_FALSE(tappable->isPressed());
  EXPECT_DOUBLE_EQ(tappable->targetScale(), 1.0);
  EXPECT_EQ(tappable->overlayColor(), colors::transparent);
  // The later release still taps and finds nothing to undo.
  QTest::mouseRelease(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps_, 1);
}

// The second press comes 600 ms after the first, so the first press's timer would end at 1000 ms.
// At 1200 ms the press still holds, and it ends 1000 ms after the second press (600 + 400).
TEST_F(TappableTest, NewPressRestartsTheSafetyTimer) {
  Tappable *tappable = makeTappable();
  QTest::mousePress(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  advance(600);
  QTest::mousePress(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  advance(600);
  EXPECT_TRUE(tappable->isPressed()) << "the first press's timer must not end the second press";
  advance(400);
  EXPECT_FALSE(tappable->isPressed());
}

TEST_F(TappableTest, WithoutPressScaleThePressHighlightsButNeverShrinks) {
  Tappable *tappable = makeTappable(/*pressScale=*/false);
  QTest::mousePress(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  advance(200);
  EXPECT_TRUE(tappable->isPressed());
  // In the light app the pressed overlay is grey400 at 0.3 opacity, and the scale stays 1.0.
  EXPECT_EQ(tappable->overlayColor(), colors::withOpacity(colors::grey400, 0.3));
  EXPECT_DOUBLE_EQ(tappable->displayedScale(), 1.0);
  QTest::mouseRelease(tappable, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(TappableTest, TabReachesItAndReturnOrSpaceActivateOnceWithA100MsShrink) {
  auto *before = place(new QLineEdit);
  Tappable *tappable = makeTappable();
  before->setFocus();
  // Tab moves from the line edit to the tappable, and focus draws a grey400 border at 0.5 opacity.
  pressKey(before, Qt::Key_Tab);
  ASSERT_TRUE(tappable->hasFocus());
  EXPECT_TRUE(tappable->isFocused());
  EXPECT_EQ(tappable->overlayBorderColor(), colors::withOpacity(colors::grey400, 0.5));

  // Each key taps once and holds the 0.8 target for exactly 100 ms. The final advance(200) lets
  // the scale settle, so the next key starts from rest.
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    const int tapsBefore = taps_;
    pressKey(tappable, key);
    EXPECT_EQ(taps_, tapsBefore + 1);
    EXPECT_DOUBLE_EQ(tappable->targetScale(), 0.8);
    advance(99);
    EXPECT_DOUBLE_EQ(tappable->targetScale(), 0.8);
    advance(1);
    EXPECT_DOUBLE_EQ(tappable->targetScale(), 1.0);
    advance(200);
  }
}

TEST_F(TappableTest, WithoutTapActionItIsSkippedByTabIgnoresKeysAndShowsNoHighlight) {
  auto *before = place(new QLineEdit);
  Tappable *disabled = makeTappable(true, /*withAction=*/false);
  auto *after = place(new QLineEdit);
  before->setFocus();
  pressKey(before, Qt::Key_Tab);
  EXPECT_TRUE(after->hasFocus());
  EXPECT_FALSE(disabled->hasFocus());
  // NoFocus lets Tab pass the tappable, and a cleared WA_SetCursor means it sets no cursor of its
  // own.
  EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(disabled->testAttribute(Qt::WA_SetCursor));

  // Hover, press and Space are all ignored, so no state or highlight changes.
  hover(disabled);
  QTest::mousePress(disabled, Qt::LeftButton, {}, QPoint(5, 5));
  pressKey(disabled, Qt::Key_Space);
  EXPECT_FALSE(disabled->isHovered());
  EXPECT_FALSE(disabled->isPressed());
  EXPECT_EQ(disabled->overlayColor(), colors::transparent);
  EXPECT_DOUBLE_EQ(disabled->targetScale(), 1.0);
  // The release pairs with the earlier press.
  QTest::mouseRelease(disabled, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(TappableTest, EnabledTappableShowsTheClickCursorAndHoverHighlight) {
  Tappable *tappable = makeTappable();
  EXPECT_EQ(tappable->cursor().shape(), Qt::PointingHandCursor);
  hover(tappable);
  EXPECT_TRUE(tappable->isHovered());
  EXPECT_EQ(tappable->overlayColor(), colors::withOpacity(colors::grey400, 0.3));
  unhover(tappable);
  EXPECT_FALSE(tappable->isHovered());
}

// Static colour functions, so no app is needed. The base colour comes from the brightness alone;
// an overlay appears for hover, focus or press, and a border appears only for focus.
TEST(TappableColors, HighlightBaseFollowsTheBrightness) {
  struct Row {
    Brightness brightness;
    bool hovered, focused, pressed;
    QColor overlay, border;
  };
  const QColor dark = colors::argb(0xFF9E9E9E);
  const QColor light = colors::argb(0xFFBDBDBD);
  const Row rows[] = {
      {Brightness::dark, false, false, false, colors::transparent, colors::transparent},
      {Brightness::dark, true, false, false, colors::withOpacity(dark, 0.3), colors::transparent},
      {Brightness::dark, false, true, false, colors::withOpacity(dark, 0.3),
       colors::withOpacity(dark, 0.5)},
      {Brightness::light, false, false, true, colors::withOpacity(light, 0.3), colors::transparent},
      {Brightness::light, false, true, false, colors::withOpacity(light, 0.3),
       colors::withOpacity(light, 0.5)},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Tappable::overlayColorFor(row.brightness, row.hovered, row.focused, row.pressed),
              row.overlay);
    EXPECT_EQ(Tappable::overlayBorderColorFor(row.brightness, row.focused), row.border);
  }
  // 0.3 × 255 is 76.5, and the colour stores 77 as its alpha.
  EXPECT_EQ(colors::withOpacity(dark, 0.3).alpha(), 77);
}

// The tooltip waits 250 ms of hover but appears at once on focus; leaving or losing focus hides
// it.
TEST_F(TappableTest, TooltipShowsAfter250MsOfHoverOrAtOnceOnFocusAndHidesOnLeave) {
  TappableOptions options;
  options.tooltipText = QString("Kopieren");
  options.onTap = [] {};
  auto *tappable = place(new SimpleTappable(options, new QLabel("icon")));
  TooltipController *tooltip = OptionalTooltip::of(tappable);
  ASSERT_NE(tooltip, nullptr);

  hover(tappable);
  advance(249);
  EXPECT_FALSE(tooltip->isShowing());
  advance(1);
  ASSERT_TRUE(tooltip->isShowing());
  EXPECT_EQ(tooltip->bubble()->text(), "Kopieren");
  // Above the child: the bubble's bottom centre 4 above the child's top centre.
  const QRect child(tappable->mapTo(app_->navigator(), QPoint(0, 0)), tappable->size());
  const QRect bubble = tooltip->bubble()->geometry();
  // QRect::bottom is inclusive (top + height - 1), hence the +1 before comparing with the spacing
  // gap.
  EXPECT_EQ(bubble.bottom() + 1, child.top() - TooltipController::kSpacing);
  // Centres are allowed one pixel apart, since halving an odd width rounds.
  EXPECT_NEAR(bubble.center().x(), child.center().x(), 1);
  unhover(tappable);
  EXPECT_FALSE(tooltip->isShowing());

  // No clock advance here: focus shows the tooltip without the hover delay.
  tappable->setFocus(Qt::TabFocusReason);
  testing_support::drainEvents();
  EXPECT_TRUE(tooltip->isShowing());
  tappable->clearFocus();
  testing_support::drainEvents();
  EXPECT_FALSE(tooltip->isShowing());
}

TEST(OptionalTooltip, WithoutTextNothingIsAttached) {
  QWidget child;
  // Both a missing text and an empty text attach no tooltip.
  EXPECT_EQ(OptionalTooltip::attach(&child, std::nullopt), nullptr);
  EXPECT_EQ(OptionalTooltip::attach(&child, QString()), nullptr);
  EXPECT_EQ(OptionalTooltip::of(&child), nullptr);
}

// There is no SetUp here: each case calls makeApp itself when it needs a shown root, so the static
// checks run before any app exists.
class ButtonTest : public kit_test::KitFixture {};

TEST_F(ButtonTest, IconColourDependsOnTypeAndBrightness) {
  const std::tuple<ButtonType, Brightness, QColor> rows[] = {
      {ButtonType::outline, Brightness::light, colors::black},
      {ButtonType::outline, Brightness::dark, colors::white},
      {ButtonType::secondary, Brightness::light, colors::black},
      {ButtonType::secondary, Brightness::dark, colors::white},
      {ButtonType::primary, Brightness::light, colors::white},
      {ButtonType::destructive, Brightness::light, colors::white},
  };
  for (const auto &[type, brightness, color] : rows) {
    EXPECT_EQ(Button::iconColorFor(type, brightness), color);
  }
  // iconColor follows the app's brightness live after setBrightness, using the same table as
  // iconColorFor.
  makeApp(Brightness::light);
  auto *button = place(new Button(
      "Löschen", icons::deleteOutline, [] {}, ButtonType::outline));
  EXPECT_EQ(button->iconColor(), colors::black);
  app_->setBrightness(Brightness::dark);
  EXPECT_EQ(button->iconColor(), colors::white);
}

TEST_F(ButtonTest, ColoursFollowTheTypeAndHoverShiftsThem) {
  const DesignKitTheme &light = lightDesignKitTheme();
  EXPECT_EQ(Button::colorsFor(ButtonType::primary, light, false).background, light.primary);
  EXPECT_EQ(Button::colorsFor(ButtonType::destructive, light, false).background, light.destructive);
  EXPECT_EQ(Button::colorsFor(ButtonType::outline, light, false).border, light.border);
  // On hover, primary gets darker in the light theme and secondary gets lighter in the dark theme.
  EXPECT_NE(Button::colorsFor(ButtonType::primary, light, true).background, light.primary);
  EXPECT_LT(Button::colorsFor(ButtonType::primary, light, true).background.lightnessF(),
            light.primary.lightnessF());
  const DesignKitTheme &dark = darkDesignKitTheme();
  EXPECT_GT(Button::colorsFor(ButtonType::secondary, dark, true).background.lightnessF(),
            dark.secondary.lightnessF());
}

TEST_F(ButtonTest, KeyboardActivatesAnEnabledButtonAndADisabledOneDoesNothing) {
  makeApp();
  int taps = 0;
  auto *before = place(new QLineEdit);
  // A null action makes the button disabled.
  auto *disabled = place(new Button("Nichts", std::nullopt, nullptr));
  auto *enabled = place(new Button("OK", std::nullopt, [&taps] { ++taps; }));
  before->setFocus();
  pressKey(before, Qt::Key_Tab);
  ASSERT_TRUE(enabled->hasFocus()) << "Tab skips the disabled button";
  pressKey(enabled, Qt::Key_Return);
  pressKey(enabled, Qt::Key_Space);
  EXPECT_EQ(taps, 2);
  // With no position given, the click lands at the button's centre.
  QTest::mouseClick(enabled, Qt::LeftButton);
  EXPECT_EQ(taps, 3);

  EXPECT_FALSE(disabled->isInteractive());
  EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(disabled, Qt::LeftButton);
  pressKey(disabled, Qt::Key_Space);
  EXPECT_EQ(taps, 3);
  // A button with no tooltip text gets no tooltip controller.
  EXPECT_EQ(OptionalTooltip::of(enabled), nullptr);
}

// A tap action that throws, however it was started, goes to the uncaught-error handler; the
// kit keeps running and the next tap is served.
TEST_F(TappableTest, AThrowingTapActionGoesToTheUncaughtErrorHandler) {
  std::vector<std::string> reported;
  // Every error the handler receives is collected as its description; the handler is scoped to
  // this case.
  runtime::ScopedUncaughtErrorHandler handler(
      [&reported](std::exception_ptr error, const std::string &) {
        reported.push_back(runtime::describeError(error));
      });
  // Three ways to start an action. Each starts the tappable twice and the button once, so the
  // second start shows the kit still serves taps after a throw.
  const std::vector<std::pair<const char *, std::function<void(QWidget *)>>> starts = {
      {"click", [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5)); }},
      {"space", [](QWidget *w) { pressKey(w, Qt::Key_Space); }},
      {"return", [](QWidget *w) { pressKey(w, Qt::Key_Return); }},
  };
  for (const auto &[name, start] : starts) {
    SCOPED_TRACE(name);
    reported.clear();
    int calls = 0;
    TappableOptions options;
    options.onTap = [&calls] {
      ++calls;
      throw std::runtime_error("tap failed");
    };
    auto *tappable = place(new SimpleTappable(std::move(options), new QLabel("tap me")));
    auto *button = place(new Button("OK", std::nullopt, [&calls] {
      ++calls;
      throw std::runtime_error("button failed");
    }));
    start(tappable);
    start(tappable);
    start(button);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(reported, (std::vector<std::string>{"tap failed", "tap failed", "button failed"}));
    // A throw does not leave the press state stuck.
    EXPECT_FALSE(tappable->isPressed());
    // The views are deleted inside the iteration, because their actions refer to `calls`, which
    // ends with it.
    delete tappable;
    delete button;
  }
}

// A tap action may delete the view that runs it.
TEST_F(TappableTest, ATapActionMayDeleteItsTappable) {
  // The holder is the tappable's parent, so deleting it from onTap destroys the tappable while it
  // is handling the click.
  auto *holder = place(new QWidget);
  TappableOptions options;
  options.onTap = [holder, this] {
    delete holder;
    ++taps_;
  };
  // The tappable is a child of the holder rather than placed on the page; it is sized and shown so
  // the click at (5, 5) lands on it.
  auto *tappable = new SimpleTappable(std::move(options), new QLabel("close"), holder);
  tappable->resize(50, 20);
  tappable->show();
  // QPointer becomes null once the tappable is deleted, which shows it was actually destroyed.
  QPointer<Tappable> watched(tappable);
  QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps_, 1);
  EXPECT_TRUE(watched.isNull());
}

// Screen readers see every clickable of the kit as a button with a name, disabled without an
// action, and can press it.
TEST_F(TappableTest, ClickablesAreAccessibleButtonsWithANameAndAPressAction) {
  int presses = 0;
  auto *button = place(new Button("Speichern", std::nullopt, [&presses] { ++presses; }));
  auto *disabled = place(new Button("Nichts", std::nullopt, nullptr));
  TappableOptions options;
  options.tooltipText = QStringLiteral("Kopieren");
  options.onTap = [&presses] { ++presses; };
  auto *tappable = place(new SimpleTappable(std::move(options), new QLabel("icon")));

  struct Row {
    QWidget *widget;
    QString name;
    bool disabled;
  };
  // The plain tappable takes its accessible name from its tooltip text.
  for (const Row &row : {Row{button, "Speichern", false}, Row{disabled, "Nichts", true},
                         Row{tappable, "Kopieren", false}}) {
    SCOPED_TRACE(row.name.toStdString());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row.widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), row.name);
    EXPECT_EQ(accessible->state().disabled, row.disabled);
    // Only an enabled clickable is focusable to screen readers.
    EXPECT_EQ(accessible->state().focusable, !row.disabled);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    const int before = presses;
    // The press action reaches the tap only when enabled; on the disabled button it does nothing.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, before + (row.disabled ? 0 : 1));
  }
  // A new label changes the accessible name at once.
  button->setLabel("Sichern");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Sichern");
}

// One case: the bubble before moving, and the left edge it should end at.
struct KeptInsideCase {
  const char *name;
  QRect bubble;
  int left;
};

// A tooltip is moved sideways into the window, 4 from its edge; its height stays where it was.
TEST(TooltipPlacementTest, ABubbleAtTheWindowsEdgeIsMovedInsideIt) {
  const QSize window(450, 600);
  // The margin is 4: past the right edge gives 450 − 80 − 4 = 366, past the left gives 4. A
  // 446-wide bubble exceeds 450 − 8, and ends at 2, which is (450 − 446) / 2.
  const std::vector<KeptInsideCase> cases{
      {"inside: unmoved", QRect(100, 10, 80, 20), 100},
      {"past the right edge", QRect(420, 10, 80, 20), 450 - 80 - 4},
      {"past the left edge", QRect(-30, 10, 80, 20), 4},
      {"wider than the window less the margins", QRect(-5, 10, 446, 20), 2},
  };
  for (const KeptInsideCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QRect kept = zorpa_components::TooltipController::keptInside(c.bubble, window);
    EXPECT_EQ(kept, QRect(QPoint(c.left, c.bubble.y()), c.bubble.size()));
  }
}

} // namespace
