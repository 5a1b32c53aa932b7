// The hotkey setup modal as the user drives it: it opens capturing, takes the keys pressed in
// the window and returns the list on "Save".
#include "screens/hotkey_setup/change_hotkeys_modal.h"
#include "screens/hotkey_setup/window_key_event.h"

#include "runtime/manual_clock.h"
#include "runtime/tasks.h"
#include "zorpa_components/app.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/tappable.h"
#include "zorpa_modals/cupertino_modal_page_container.h"

#include "platform/key_monitors/linux_key_codes.h"
#include "testing/contrast.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace lorvo_app {
namespace {

namespace keys = logical_keys;
using Keys = std::vector<LogicalKeyId>;
using testing_support::drainEvents;

// The fixture builds a German-locale App window with an empty page and drives a manual clock. The
// expected labels ("Strg (Links)", "Umschalt") depend on that locale. The result slot collects
// whatever the modal completes with.
class ChangeHotkeysModalTest : public ::testing::Test {
protected:
  // The window is shown and made active so that key events have a focused widget to reach;
  // drainEvents lets showing and focusing finish before a test starts.
  void SetUp() override {
    app = std::make_unique<zorpa_components::App>(
        QString(), zorpa_components::Brightness::light,
        [] {
          auto *page = new QWidget;
          new QVBoxLayout(page);
          return page;
        },
        zorpa_components::KitLocale::parse("de"));
    app->resize(450, 600);
    app->show();
    QApplication::setActiveWindow(app.get());
    drainEvents();
  }

  void TearDown() override {
    // The app is destroyed before draining, so deferred deletions still run inside the test.
    app.reset();
    drainEvents();
  }

  // The outer optional in result stays empty until the modal completes; its inner optional is
  // empty when the modal closed without a choice. settle then runs the opening transition.
  void open(Keys current) {
    runtime::fireAndForget(
        [](ChangeHotkeysModal modal, QWidget *context,
           std::shared_ptr<std::optional<std::optional<Keys>>> out) -> QCoro::Task<> {
          auto chosen = co_await modal.open(context);
          out->emplace(std::move(chosen));
        }(ChangeHotkeysModal(std::move(current)), app->navigator()->currentPage(), result));
    settle();
  }

  void settle() {
    // Moves the manual clock 700 ms forward and then drains events, so the tests never wait in
    // real time.
    clock->advance(std::chrono::milliseconds(700));
    drainEvents();
  }

  // This is findChild under the window, so it returns null when no child has that name or the type
  // does not match.
  template <typename T = QWidget> T *find(const char *name) {
    return app->findChild<T *>(QString::fromLatin1(name));
  }

  // Where the named view is in the window; empty when it is not there.
  QRect placeOf(const char *name) {
    QWidget *widget = find(name);
    // mapTo gives the position in window coordinates, so a move caused by any ancestor's layout
    // changes the rectangle.
    return widget == nullptr ? QRect()
                             : QRect(widget->mapTo(app.get(), QPoint(0, 0)), widget->size());
  }

  QString shownHotkey() {
    auto *label = find<QLabel>("hotkeyDisplayText");
    return label ? label->text() : QString("<none>");
  }

  // A key of the physical keyboard, as X11 delivers it to the focused view.
  void press(int qtKey, quint32 scanCode, bool release = true) {
    // Key events go straight to the focus widget. Asserting first that this is the capture area
    // makes a lost focus fail here and not later as a wrong label.
    QWidget *target = QApplication::focusWidget();
    ASSERT_EQ(target, find("hotkeyInputArea")) << "the capture area holds the focus";
    // The native scan code is what logicalKeyFromKeyEvent uses to tell left from right; NoModifier
    // keeps the keypad branch out of play.
    QKeyEvent pressEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, scanCode, 0, 0);
    QApplication::sendEvent(target, &pressEvent);
    // With release false the key stays held, which is how a combination is built up over several
    // calls.
    if (release) {
      QKeyEvent releaseEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, scanCode, 0, 0);
      QApplication::sendEvent(target, &releaseEvent);
    }
    drainEvents();
  }

  void tap(const char *name) {
    auto *tappable = find<zorpa_components::Tappable>(name);
    ASSERT_NE(tappable, nullptr) << name;
    // activate runs the tappable as a tap would; settle lets the resulting transition end.
    tappable->activate();
    settle();
  }

  runtime::ScopedManualClock clock;
  std::unique_ptr<zorpa_components::App> app;
  std::shared_ptr<std::optional<std::optional<Keys>>> result =
      std::make_shared<std::optional<std::optional<Keys>>>();
};

// The opening list is shown until a key is captured; one press of right Super replaces it, and
// Save returns just that key.
TEST_F(ChangeHotkeysModalTest, OpensListeningAndSavesTheRightCommandKeyPressed) {
  open({keys::kControlLeft, 'x'});
  EXPECT_NE(find("newHotkeyTile"), nullptr);
  EXPECT_EQ(shownHotkey(), "Strg (Links) + X");

  press(Qt::Key_Super_R, platform::x11_key_codes::kSuperRight);
  EXPECT_EQ(shownHotkey(), QString::fromUtf8("Super (Rechts)"));

  tap("hotkeySaveButton");
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, (Keys{keys::kMetaRight}));
}

TEST_F(ChangeHotkeysModalTest, LeftAndRightModifiersAreToldApartWhenCaptured) {
  open({});
  // Control is held, so the A that follows joins it, and the right side comes from the scan code.
  press(Qt::Key_Control, platform::x11_key_codes::kControlRight, false);
  press(Qt::Key_A, 38);
  EXPECT_EQ(shownHotkey(), "Strg (Rechts) + A");
  tap("hotkeySaveButton");
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, (Keys{keys::kControlRight, 'a'}));
}

// Reset shows the default, right Super, and ends listening, so a later Shift changes nothing and
// Save returns the default rather than the opening list.
TEST_F(ChangeHotkeysModalTest, ResetShowsTheDefaultAndStopsListening) {
  open({keys::kAltLeft});
  tap("hotkeyResetButton");
  EXPECT_NE(find("currentHotkeyTile"), nullptr);
  EXPECT_EQ(shownHotkey(), QString::fromUtf8("Super (Rechts)"));
  // Keys now change nothing.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier,
                  platform::x11_key_codes::kShiftLeft, 0, 0);
  // Sent directly rather than through press(), which would assert that the capture area holds the
  // focus.
  QApplication::sendEvent(find("hotkeyInputArea"), &shift);
  drainEvents();
  EXPECT_EQ(shownHotkey(), QString::fromUtf8("Super (Rechts)"));
  tap("hotkeySaveButton");
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, (Keys{keys::kMetaRight}));
}

// currentHotkeyTile is the resting view and newHotkeyTile the listening view; each tap on the card
// switches between them.
TEST_F(ChangeHotkeysModalTest, TappingTheCardTogglesListening) {
  open({keys::kAltLeft});
  tap("hotkeyCard");
  EXPECT_NE(find("currentHotkeyTile"), nullptr);
  EXPECT_NE(find("currentHotkeyTile")->findChild<QLabel *>(), nullptr);
  tap("hotkeyCard");
  EXPECT_NE(find("newHotkeyTile"), nullptr);
  press(Qt::Key_Shift, platform::x11_key_codes::kShiftLeft);
  EXPECT_EQ(shownHotkey(), "Umschalt (Links)");
}

// The close button completes with an empty inner optional even after a key was captured, while
// Save with nothing captured returns the opening list.
TEST_F(ChangeHotkeysModalTest, ClosingWithoutSaveReturnsNothingAndSaveWithoutKeysTheOpeningList) {
  open({keys::kAltLeft});
  press(Qt::Key_Shift, platform::x11_key_codes::kShiftLeft);
  auto *close = app->findChild<zorpa_modals::CupertinoModalCloseButton *>();
  ASSERT_NE(close, nullptr);
  close->activate();
  settle();
  ASSERT_TRUE(result->has_value());
  EXPECT_FALSE(result->value().has_value());

  // Clearing the slot lets the second completion be told apart from the first.
  result->reset();
  open({keys::kAltLeft});
  tap("hotkeySaveButton");
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, (Keys{keys::kAltLeft}));
}

// The indicator rests at scale 1.2. Shown again, it starts below 1.1 and is back at 1.2 after 600
// ms on the manual clock.
TEST_F(ChangeHotkeysModalTest, TheListeningIndicatorGrowsOnceWhenShown) {
  open({});
  auto *indicator = find<AnimatedListeningIndicator>("listeningIndicator");
  ASSERT_NE(indicator, nullptr);
  EXPECT_DOUBLE_EQ(indicator->scale(), 1.2);
  tap("hotkeyCard");
  // The second toggle skips settle, so the animation is checked at its start.
  find<zorpa_components::Tappable>("hotkeyCard")->activate();
  drainEvents();
  indicator = find<AnimatedListeningIndicator>("listeningIndicator");
  ASSERT_NE(indicator, nullptr);
  EXPECT_LT(indicator->scale(), 1.2 - 0.1) << "starts small again";
  clock->advance(std::chrono::milliseconds(600));
  EXPECT_DOUBLE_EQ(indicator->scale(), 1.2);
}

// Whether `label` shows its whole text on one line inside its own box and its parent's.
void expectWholeOnOneLine(const QLabel *label) {
  ASSERT_NE(label, nullptr);
  const QFontMetrics metrics(label->font());
  // The full text's advance must fit the label's width, so a label elided or wrapped to a narrower
  // box fails.
  EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << "cut at the sides";
  EXPECT_GE(label->height(), metrics.height()) << "cut at the top and bottom";
  // The label's rectangle in its parent's coordinates must lie inside the parent, or a clipping
  // parent would cut it.
  const QRect inParent(label->mapTo(label->parentWidget(), QPoint(0, 0)), label->size());
  EXPECT_TRUE(label->parentWidget()->rect().contains(inParent)) << "cut by its box";
}

// A two-modifier hotkey stands whole in its box in both views, and the buttons below do not
// move when listening starts or stops.
TEST_F(ChangeHotkeysModalTest, TheHotkeyStandsWholeAndTheButtonsStayPutInBothViews) {
  open({keys::kControlRight, keys::kShiftRight});
  ASSERT_NE(find("newHotkeyTile"), nullptr);
  expectWholeOnOneLine(find<QLabel>("hotkeyDisplayText"));
  const QRect saveListening = placeOf("hotkeySaveButton");
  const QRect resetListening = placeOf("hotkeyResetButton");
  // placeOf returns an empty QRect for a missing widget, and two empty rectangles compare equal,
  // so this rules out a vacuous match below.
  ASSERT_TRUE(saveListening.isValid());

  tap("hotkeyCard");
  ASSERT_NE(find("currentHotkeyTile"), nullptr);
  expectWholeOnOneLine(find<QLabel>("hotkeyDisplayText"));
  EXPECT_EQ(placeOf("hotkeySaveButton"), saveListening);
  EXPECT_EQ(placeOf("hotkeyResetButton"), resetListening);

  tap("hotkeyCard");
  ASSERT_NE(find("newHotkeyTile"), nullptr);
  EXPECT_EQ(placeOf("hotkeySaveButton"), saveListening);
}

// The shown combination growing from one key to two (a longer text, perhaps a second line) moves
// neither the card's other lines nor the buttons below it.
TEST_F(ChangeHotkeysModalTest, TheButtonsStayPutWhenACombinationOfTwoKeysAppears) {
  // Starting from one key, Shift then Super makes two held modifiers. Control as a third key
  // restarts the capture with one key, and A completes a second pair.
  open({keys::kMetaRight});
  const QRect save = placeOf("hotkeySaveButton");
  const QRect reset = placeOf("hotkeyResetButton");
  ASSERT_TRUE(save.isValid());
  struct Step {
    int qtKey;
    quint32 scanCode;
    int keysShown;
  };
  // Two modifiers, then a new capture of a modifier and a letter.
  const Step steps[] = {
      {Qt::Key_Shift, platform::x11_key_codes::kShiftRight, 1},
      {Qt::Key_Super_R, platform::x11_key_codes::kSuperRight, 2},
      {Qt::Key_Control, platform::x11_key_codes::kControlLeft, 1},
      {Qt::Key_A, 38, 2},
  };
  for (const Step &step : steps) {
    // No key is released, so each press joins the same held set.
    press(step.qtKey, step.scanCode, false);
    settle();
    SCOPED_TRACE(shownHotkey().toStdString());
    // The count of " + " separators plus one is the number of keys shown: a label with one
    // separator shows two keys.
    EXPECT_EQ(int(shownHotkey().count(QStringLiteral(" + "))) + 1, step.keysShown);
    expectWholeOnOneLine(find<QLabel>("hotkeyDisplayText"));
    EXPECT_EQ(placeOf("hotkeySaveButton"), save);
    EXPECT_EQ(placeOf("hotkeyResetButton"), reset);
  }
}

// The microphone of the listening view and the keyboard of the resting view read as icons on the
// gradient card they stand on, over the modal's white or black, in both brightnesses.
TEST_F(ChangeHotkeysModalTest, TheIconsOfBothViewsReadOnTheCard) {
  using zorpa_components::Brightness;
  // Each brightness opens and closes its own modal, and the final assertion makes sure the next
  // pass starts with none open.
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    app->setBrightness(brightness);
    drainEvents();
    open({keys::kMetaRight});
    // The expected modal background is white in light mode and black in dark mode; each card
    // colour is composited over it.
    const QColor modal = brightness == Brightness::light ? QColor(Qt::white) : QColor(Qt::black);
    auto expectReadable = [&](const QWidget *icon, const QColor &colour) {
      ASSERT_NE(icon, nullptr);
      const zorpa_components::ZorpaGradientCard *card = nullptr;
      // Walks up the ancestors to the nearest gradient card; the icon may sit several levels below
      // it.
      for (const QWidget *at = icon; at != nullptr && card == nullptr; at = at->parentWidget()) {
        card = qobject_cast<const zorpa_components::ZorpaGradientCard *>(at);
      }
      ASSERT_NE(card, nullptr) << "the icon stands on the card";
      // Both ends of the gradient are checked because the icon may stand over either. Each end is
      // composited over the modal colour and must reach kLargeTextOrIconContrast against the icon
      // colour.
      for (const QColor &end :
           {card->currentStyle().gradientStart, card->currentStyle().gradientEnd}) {
        const QColor background = testing_support::over(end, modal);
        EXPECT_GE(testing_support::contrast(colour, background),
                  testing_support::kLargeTextOrIconContrast)
            << icon->objectName().toStdString() << " " << colour.name().toStdString() << " on "
            << background.name().toStdString();
      }
    };
    auto *indicator = find<AnimatedListeningIndicator>("listeningIndicator");
    ASSERT_NE(indicator, nullptr);
    expectReadable(indicator, indicator->color());
    tap("hotkeyCard");
    auto *keyboard = find<zorpa_components::Icon>("hotkeyKeyboardIcon");
    ASSERT_NE(keyboard, nullptr);
    expectReadable(keyboard, keyboard->color());
    auto *close = app->findChild<zorpa_modals::CupertinoModalCloseButton *>();
    ASSERT_NE(close, nullptr);
    close->activate();
    settle();
    // Confirms that the close finished before the next brightness opens a new modal.
    ASSERT_EQ(find("hotkeyInputArea"), nullptr) << "the modal is closed";
  }
}

} // namespace
} // namespace lorvo_app
