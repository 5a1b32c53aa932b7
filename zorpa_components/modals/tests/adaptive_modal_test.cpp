// The adaptive sheet modal: popup or sheet by window width, its bounds, its result, and the
// components it hands to its content.
#include "modal_fixture.h"

#include "zorpa_modals/adaptive_cupertino_modal.h"
#include "zorpa_modals/cupertino_modal_page_container.h"

#include "zorpa_components/button.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"

#include <QLabel>

#include <limits>

namespace {

using namespace zorpa_modals;
using modal_test::Pending;

class HotkeyTestBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(HotkeyTestBloc)
  QString name = "hotkeys";
};

class SettingsTestBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(SettingsTestBloc)
};

// What the content builder saw.
struct Built {
  // Left empty until the builder runs, so a case where the content was never built compares
  // unequal to both true and false.
  std::optional<bool> isPopup;
  HotkeyTestBloc *hotkeys = nullptr;
  SettingsTestBloc *settings = nullptr;
};

// Builds a modal that provides the two given components to its content. The content records what
// it was handed and offers a button named hotkeyDone that pops the route with "saved", so the
// tests can tell an answer from a dismissal, which gives nothing.
AdaptiveCupertinoModal pageModal(std::shared_ptr<Built> built,
                                 std::shared_ptr<HotkeyTestBloc> hotkeys,
                                 std::shared_ptr<SettingsTestBloc> settings) {
  return AdaptiveCupertinoModal{
      {zorpa_utils::BlocDefiner<HotkeyTestBloc>(hotkeys),
       zorpa_utils::BlocDefiner<SettingsTestBloc>(settings)},
      [built](QWidget *context, bool isPopup) -> QWidget * {
        built->isPopup = isPopup;
        // Taking the address of what of(context) returns lets the tests compare it with the
        // caller's shared_ptr. This shows the content is handed the very objects passed in.
        built->hotkeys = &HotkeyTestBloc::of(context);
        built->settings = &SettingsTestBloc::of(context);
        auto *done = new zorpa_components::Button("Fertig", std::nullopt, nullptr);
        done->setObjectName("hotkeyDone");
        // The button pops the route it sits in, and popRoute is given the button itself as the
        // context from which that route is found.
        done->setOnTap([done] { ModalRouteView::popRoute(done, QString("saved")); });
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->addWidget(done);
        layout->addStretch(1);
        // Wrapping the body in CupertinoModalPageContainer supplies the widget named
        // cupertinoModalPageContainer and its close button, which the later tests look up by name.
        return new CupertinoModalPageContainer(new QLabel("Hotkey"), body);
      }};
}

class AdaptiveModal : public modal_test::ModalFixture {
protected:
  // Gtest constructs a new fixture for each test, so every test gets fresh objects. The
  // shared_ptrs let the builder and the assertions see the same ones.
  std::shared_ptr<Built> built_ = std::make_shared<Built>();
  std::shared_ptr<HotkeyTestBloc> hotkeys_ = std::make_shared<HotkeyTestBloc>();
  std::shared_ptr<SettingsTestBloc> settings_ = std::make_shared<SettingsTestBloc>();
};

// The popup threshold is 700 inclusive: 699.5 still gives the sheet, and a NaN width falls on the
// popup side.
TEST(AdaptivePopupWidth, SevenHundredAndMoreOrNotANumberShowThePopup) {
  EXPECT_TRUE(usesAdaptivePopup(700));
  EXPECT_TRUE(usesAdaptivePopup(1400));
  EXPECT_TRUE(usesAdaptivePopup(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(usesAdaptivePopup(699));
  EXPECT_FALSE(usesAdaptivePopup(699.5));
}

TEST_F(AdaptiveModal, WindowWidthChoosesTheFormAndContentFindsTheComponents) {
  struct Case {
    int width;
    bool popup;
  };
  for (const Case c : {Case{700, true}, Case{699, false}, Case{450, false}, Case{1000, true}}) {
    SCOPED_TRACE(c.width);
    *built_ = {};
    // A new app per case replaces the previous window together with its routes.
    makeApp(QSize(c.width, 700));
    Pending<std::optional<QString>> result(
        AdaptiveCupertinoModal::show<QString>(page(), pageModal(built_, hotkeys_, settings_)));
    settle();
    EXPECT_EQ(built_->isPopup, c.popup);
    EXPECT_EQ(built_->hotkeys, hotkeys_.get());
    EXPECT_EQ(built_->settings, settings_.get());
    // Exactly one of the two route kinds is open: the popup at 700 and 1000, the sheet at 699 and
    // 450.
    EXPECT_EQ(findRoute<CupertinoPopupRoute>() != nullptr, c.popup);
    EXPECT_EQ(findRoute<CupertinoSheetRoute>() != nullptr, !c.popup);
    click(find("hotkeyDone"));
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), QString("saved"));
  }
}

TEST_F(AdaptiveModal, PopupIsBoundedAndCentred) {
  makeApp(QSize(1000, 1000));
  Pending<std::optional<QString>> result(
      AdaptiveCupertinoModal::show<QString>(page(), pageModal(built_, hotkeys_, settings_)));
  settle();
  auto *popup = findRoute<CupertinoPopupRoute>();
  ASSERT_NE(popup, nullptr);
  // At 1000 by 1000 the popup stops at 800 by 750 and is centred, with (1000 - 800) / 2 = 100 on
  // the left and (1000 - 750) / 2 = 125 on top.
  EXPECT_EQ(popup->geometry(), QRect(100, 125, 800, 750));
  auto *container = find("cupertinoModalPageContainer");
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->size(), QSize(800, 750));

  // A smaller window keeps 32 to every edge.
  resizeWindow(QSize(720, 500));
  // The popup is 720 - 2 * 32 = 656 wide and 500 - 2 * 32 = 436 high, both below the 800 by 750
  // bound.
  EXPECT_EQ(popup->geometry(), QRect(32, 32, 656, 436));
}

TEST_F(AdaptiveModal, CloseButtonAndBarrierCompleteWithNothing) {
  struct Case {
    int width;
    bool useBarrier;
  };
  // A width of 900 opens the popup and 500 the sheet. Each is closed once by its close button and
  // once by the barrier.
  for (const Case c : {Case{900, false}, Case{500, false}, Case{900, true}, Case{500, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << (c.useBarrier ? " barrier" : " close"));
    makeApp(QSize(c.width, 700));
    Pending<std::optional<QString>> result(
        AdaptiveCupertinoModal::show<QString>(page(), pageModal(built_, hotkeys_, settings_)));
    settle();
    if (c.useBarrier) {
      clickBarrier();
    } else {
      click(find("cupertinoModalCloseButton"));
    }
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), std::nullopt);
    settle();
    // Once the closing animation has run on the clock, no route is left on the navigator.
    EXPECT_EQ(app_->navigator()->routeCount(), 0);
  }
}

TEST_F(AdaptiveModal, TheSheetStartsItsSlideJustBelowTheWindow) {
  makeApp(QSize(450, 600));
  Pending<std::optional<QString>> result(
      AdaptiveCupertinoModal::show<QString>(page(), pageModal(built_, hotkeys_, settings_)));
  // Only pending events are drained and the manual clock is not advanced, so the route still shows
  // the first frame of its opening animation.
  testing_support::drainEvents();
  auto *route = findRoute<CupertinoSheetRoute>();
  ASSERT_NE(route, nullptr);
  const QRect placed = route->restingGeometry();
  ASSERT_EQ(placed, route->geometry());
  // The first frame's vertical offset, added to the placed top, puts the sheet's top exactly on
  // the bottom edge of the 600-high window.
  EXPECT_DOUBLE_EQ(placed.top() + route->currentFrame().offset.y(), 600);
  settle();
  EXPECT_EQ(route->currentFrame().offset, QPointF(0, 0));
}

TEST_F(AdaptiveModal, SheetCanBeDraggedAway) {
  makeApp(QSize(500, 700));
  Pending<std::optional<QString>> result(
      AdaptiveCupertinoModal::show<QString>(page(), pageModal(built_, hotkeys_, settings_)));
  settle();
  auto *sheet = findRoute<CupertinoSheetRoute>();
  ASSERT_NE(sheet, nullptr);
  // 699 is the last pixel row of a 700-high window, because QRect::bottom() is top + height - 1.
  // The sheet spans the full 500 width.
  EXPECT_EQ(sheet->geometry().bottom(), 699);
  EXPECT_EQ(sheet->width(), 500);
  // Pressing 5 px below the sheet's top and moving down by half its height is enough to dismiss
  // it, which completes the result with nothing.
  drag(sheet, QPoint(250, 5), QPoint(0, sheet->height() / 2));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), std::nullopt);
}

TEST_F(AdaptiveModal, ComponentsLeaveWithTheModal) {
  makeApp(QSize(900, 700));
  std::weak_ptr<HotkeyTestBloc> weak = hotkeys_;
  {
    Pending<std::optional<QString>> result(AdaptiveCupertinoModal::show<QString>(
        page(), pageModal(built_, std::exchange(hotkeys_, nullptr), settings_)));
    settle();
    EXPECT_FALSE(weak.expired());
    click(find("cupertinoModalCloseButton"));
    ASSERT_TRUE(result.done());
  }
  // The closing animation has to finish before the modal's widgets and their providers are
  // destroyed.
  settle();
  // The modal's providers shared the component; once it is gone only the caller may hold it.
  EXPECT_TRUE(weak.expired());
}

TEST_F(AdaptiveModal, PageContainerFollowsTheBrightness) {
  struct Case {
    zorpa_components::Brightness brightness;
    QColor fill;
  };
  for (const Case c : {Case{zorpa_components::Brightness::light, Qt::white},
                       Case{zorpa_components::Brightness::dark, Qt::black}}) {
    // The container is added to a plain page, outside any modal, so only the theme decides its
    // fill.
    makeApp(QSize(900, 700), c.brightness);
    auto *container = new CupertinoModalPageContainer(new QLabel("Titel"), new QWidget);
    page()->layout()->addWidget(container);
    testing_support::drainEvents();
    const QImage image = container->grab().toImage();
    // The fill is read two pixels in from the bottom-right corner: white in light, black in dark.
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), c.fill);
    auto *title = qobject_cast<QLabel *>(container->title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().pixelSize(), 18);
    EXPECT_EQ(title->font().weight(), QFont::Normal);
    EXPECT_EQ(title->contentsMargins(), QMargins(32, 0, 32, 0));
    // The title is centred in the width left of the close button.
    const QPoint titleCentre = title->geometry().center();
    const int closeRight = container->closeButton()->geometry().right();
    EXPECT_GT(titleCentre.x(), closeRight);
    // The title's right edge lies within 2 px of the point 16 px before the container's right
    // edge.
    EXPECT_NEAR(title->geometry().right(), container->width() - 16, 2);
  }
}

TEST_F(AdaptiveModal, CloseButtonOutsideAModalPopsTheNavigatorsPage) {
  makeApp();
  auto *pushed = new QWidget;
  auto *layout = new QVBoxLayout(pushed);
  auto *button = new CupertinoModalCloseButton;
  layout->addWidget(button);
  // The pushed page is what the close button pops. Its result holds no value because the button
  // pops without one.
  Pending<std::any> pageResult(app_->navigator()->pushPage(pushed));
  testing_support::drainEvents();
  click(button);
  ASSERT_TRUE(pageResult.done());
  EXPECT_FALSE(pageResult.value().has_value());
}

} // namespace
