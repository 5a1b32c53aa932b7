/*
 * Tests Routing::openPage, Routing::launchUrl and isLaunchableUrl, Utils::ifNotNull and
 * SelectedValue. RecordingNavigator stands in for a page stack: pushPage takes ownership of the
 * page, records it and suspends until popped fires, and pop stores the result, deletes the top
 * page and emits popped, which resumes the waiting push with that result. The openPage tests start
 * the push from a coroutine and call pop by hand. The launchUrl tests install a SimulatedUrlOpener
 * in a local ServiceRegistry and compare what it was asked to open.
 */
#include "zorpa_utils/errors.h"
#include "zorpa_utils/navigator.h"
#include "zorpa_utils/routing.h"
#include "zorpa_utils/selected_value.h"
#include "zorpa_utils/utils.h"

#include "engine/service_registry.h"
#include "platform/url_opener/url_opener_platform.h"

#include "testing/event_loop.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

using namespace zorpa_utils;
using testing_support::drainEvents;
using testing_support::runTask;

namespace {

// A page stack that finishes a push when pop() is called.
class RecordingNavigator : public QWidget, public Navigator {
  Q_OBJECT
public:
  using QWidget::QWidget;
  // Parenting the page to the navigator makes the navigator own it; the QPointer entries in pages
  // turn null if a page is deleted elsewhere.
  QCoro::Task<std::any> pushPage(QWidget *page) override {
    page->setParent(this);
    pages.push_back(page);
    co_await qCoro(this, &RecordingNavigator::popped);
    // lastResult is read only after popped, so pop must store the result before it emits.
    co_return lastResult;
  }
  void pop(std::any result) override {
    lastResult = std::move(result);
    // pop requires at least one pushed page, since it deletes back() without checking.
    delete pages.back();
    pages.pop_back();
    emit popped();
  }
  std::vector<QPointer<QWidget>> pages;
  std::any lastResult;

signals:
  void popped();
};

TEST(RoutingOpenPageTest, PushesOnTheRootNavigatorAndReturnsTheTypedResult) {
  RecordingNavigator root;
  // The page opens from a context nested inside an inner navigator, yet it must land on the outer
  // root one.
  auto *inner = new RecordingNavigator(&root);
  auto *context = new QWidget(inner);

  std::optional<std::string> result;
  bool done = false;
  auto open = [&]() -> QCoro::Task<> {
    result = co_await Routing::openPage<std::string>(new QLabel("page"), context);
    done = true;
  };
  auto task = open();
  // The coroutine has already run up to its await when open() returns, so the push is visible
  // before any pop.
  ASSERT_EQ(root.pages.size(), 1u);
  EXPECT_TRUE(inner->pages.empty());
  EXPECT_FALSE(done);
  root.pop(std::string("chosen"));
  // waitUntil gives the suspended coroutine time to resume after pop and set done.
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_EQ(result, "chosen");
}

TEST(RoutingOpenPageTest, ResultOfAnotherTypeOrNoneIsEmpty) {
  RecordingNavigator root;
  for (std::any closeWith : {std::any(), std::any(42)}) {
    // Starting from a value other than nullopt shows that openPage really produced an empty
    // result.
    std::optional<std::string> result = "unset";
    bool done = false;
    auto open = [&]() -> QCoro::Task<> {
      result = co_await Routing::openPage<std::string>(new QWidget, &root);
      done = true;
    };
    auto task = open();
    root.pop(closeWith);
    ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
    // Both an empty std::any and an int result give nullopt for a std::string page rather than
    // throwing.
    EXPECT_EQ(result, std::nullopt);
  }
}

TEST(RoutingOpenPageTest, NoNavigatorIsAStateErrorAndThePageIsDropped) {
  QWidget context;
  QPointer<QWidget> page = new QWidget;
  EXPECT_THROW(runTask(Routing::openPage<int>(page, &context)), StateError);
  // With no navigator above the context, openPage throws StateError and the page is deleted, so
  // the QPointer is null.
  EXPECT_TRUE(page.isNull());
}

class LaunchUrlTest : public ::testing::Test {
protected:
  void SetUp() override { services.install<platform::UrlOpenerPlatform>(opener); }
  engine::ServiceRegistry services;
  std::shared_ptr<platform::SimulatedUrlOpener> opener =
      std::make_shared<platform::SimulatedUrlOpener>();
};

TEST_F(LaunchUrlTest, OpensOnlyHttpHttpsAndMailto) {
  struct Case {
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.org/docs?x=1", true},
      {"http://example.org", true},
      {"HTTPS://example.org", true},
      {"mailto:support@example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/file", false},
      {"x-apple.systempreferences:com.apple.preference.security", false},
      {"relative/path", false},
      {"https://", false},
      {"mailto:", false},
      {"", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(runTask(Routing::launchUrl(c.url, services)), c.opened) << c.url;
    // isLaunchableUrl must agree with launchUrl for every case, and only the accepted URLs reach
    // the opener.
    EXPECT_EQ(Routing::isLaunchableUrl(c.url), c.opened) << c.url;
  }
  std::vector<QString> opened;
  for (const auto &url : opener->opened()) {
    opened.push_back(url.toString());
  }
  // The opener received four URLs; the uppercase scheme was passed on in lower case.
  EXPECT_EQ(opened, (std::vector<QString>{"https://example.org/docs?x=1", "http://example.org",
                                          "https://example.org", "mailto:support@example.org"}));
}

TEST_F(LaunchUrlTest, ReportsWhetherTheSystemOpenedIt) {
  opener->setResult(false);
  EXPECT_FALSE(runTask(Routing::launchUrl("https://example.org", services)));
  // A false result from the opener is passed back, but the opener was still called once.
  EXPECT_EQ(opener->opened().size(), 1u);
}

TEST(LaunchUrlWithoutOpenerTest, IsAStateError) {
  engine::ServiceRegistry empty;
  // With no URL opener registered, launchUrl throws StateError.
  EXPECT_THROW(runTask(Routing::launchUrl("https://example.org", empty)), StateError);
}

TEST(IfNotNullTest, AppliesOnlyToAPresentValue) {
  auto twice = [](const int &v) { return v * 2; };
  EXPECT_EQ(Utils::ifNotNull(std::optional<int>(21), twice), std::optional<int>(42));
  EXPECT_EQ(Utils::ifNotNull(std::optional<int>(), twice), std::nullopt);
  auto maybeHalf = [](const int &v) {
    return v % 2 == 0 ? std::optional<int>(v / 2) : std::nullopt;
  };
  EXPECT_EQ(Utils::ifNotNull(std::optional<int>(8), maybeHalf), std::optional<int>(4));
  // A function that itself returns optional is flattened: 8 gives 4, 7 gives nullopt, never a
  // nested optional.
  EXPECT_EQ(Utils::ifNotNull(std::optional<int>(7), maybeHalf), std::nullopt);
  std::string text = "abc";
  std::string *none = nullptr;
  auto size = [](std::string &s) { return s.size(); };
  EXPECT_EQ(Utils::ifNotNull(&text, size), std::optional<std::size_t>(3));
  // A raw pointer counts as present when non-null, and the function receives the pointed-to
  // string.
  EXPECT_EQ(Utils::ifNotNull(none, size), std::nullopt);
}

TEST(SelectedValueTest, ExplicitNoneDiffersFromNoChoice) {
  using Choice = std::optional<SelectedValue<std::string>>;
  const Choice noChoice;
  const Choice explicitNone = SelectedValue<std::string>(std::nullopt);
  const Choice otherNone = SelectedValue<std::string>();
  const Choice chosen = SelectedValue<std::string>("mic-1");
  EXPECT_EQ(explicitNone, otherNone);
  // An outer empty optional (no choice) differs from a present SelectedValue holding nothing; the
  // default construction and the nullopt construction are equal.
  EXPECT_NE(noChoice, explicitNone);
  EXPECT_NE(explicitNone, chosen);
  EXPECT_EQ(chosen, Choice(SelectedValue<std::string>("mic-1")));
  EXPECT_NE(chosen, Choice(SelectedValue<std::string>("mic-2")));
}

TEST(SelectedValueTest, HashFollowsEqualityAndTextShowsTheValue) {
  std::unordered_set<SelectedValue<int>> set{SelectedValue<int>(1), SelectedValue<int>(1),
                                             SelectedValue<int>(), SelectedValue<int>()};
  // The two 1s and the two empty values each collapse, so four inserts leave two elements.
  EXPECT_EQ(set.size(), 2u);
  // A present value hashes the same as std::hash of that value.
  EXPECT_EQ(SelectedValue<int>(5).hash(), std::hash<int>{}(5));
  EXPECT_EQ(SelectedValue<int>(5).toString(), "SelectedValue(value: 5)");
  EXPECT_EQ(SelectedValue<std::string>("x").toString(), "SelectedValue(value: x)");
  // An empty SelectedValue prints its value as null.
  EXPECT_EQ(SelectedValue<std::string>().toString(), "SelectedValue(value: null)");
}

} // namespace

#include "routing_test.moc"
