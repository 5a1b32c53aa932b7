#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/app_settings_builder.h"

#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/key_value_store.h"
#include "zorpa_utils/tasks.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <coroutine>
#include <map>
#include <memory>
#include <vector>

using namespace lorvo_db;
using testing_support::drainEvents;
using testing_support::runTask;

namespace {

// An in-memory store whose reads can be held back, to let a test act before the stored settings
// have loaded. Records every write.
class HeldKeyValueStore : public zorpa_utils::KeyValueStore {
public:
  struct Gate {
    bool open = false;
    std::vector<std::coroutine_handle<>> waiting;
  };
  // Suspends the reading coroutine while the gate is shut.
  struct GateAwaiter {
    Gate *gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };

  void holdReads() { gate_.open = false; }
  void releaseReads() {
    gate_.open = true;
    for (auto handle : std::exchange(gate_.waiting, {})) {
      handle.resume();
    }
  }

  QCoro::Task<std::optional<std::string>> getString(std::string key) override {
    co_await GateAwaiter{&gate_};
    const auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional(it->second);
  }
  QCoro::Task<> setString(std::string key, std::string value) override {
    writes.push_back(value);
    values[key] = std::move(value);
    co_return;
  }
  QCoro::Task<> removeValue(std::string key) override {
    values.erase(key);
    co_return;
  }

  std::map<std::string, std::string> values;
  std::vector<std::string> writes;

private:
  Gate gate_{true, {}};
};

class AppSettingsBlocTest : public ::testing::Test {
protected:
  // Builds the component and records every value its holder delivers.
  void start() {
    bloc = std::make_shared<AppSettingsBloc>(store);
    bloc->appSettings.listen(
        &listener, [this](const std::optional<AppSettings> &value) { seen.push_back(value); });
  }

  std::shared_ptr<HeldKeyValueStore> store = std::make_shared<HeldKeyValueStore>();
  std::shared_ptr<AppSettingsBloc> bloc;
  QObject listener;
  std::vector<std::optional<AppSettings>> seen;
  std::vector<std::string> uncaught;
  zorpa_utils::ScopedUncaughtErrorHandler handler{
      [this](std::exception_ptr error, const std::string &) {
        uncaught.push_back(zorpa_utils::describeError(error));
      }};
};

const char *const kStoredDark =
    R"({"theme_mode":"dark","locale":"en","home_page_type":"small","floating":true})";

} // namespace

TEST_F(AppSettingsBlocTest, NothingStoredGivesTheDefaultRecord) {
  start();
  ASSERT_TRUE(bloc->appSettings.value().has_value()) << "the default is there at once";
  drainEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), AppSettings());
  EXPECT_EQ(seen.back()->languageMode, LanguageMode::german);
  EXPECT_TRUE(store->writes.empty());
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(AppSettingsBlocTest, AStoredRecordIsPublishedAfterTheDefault) {
  store->values["app_settings"] = kStoredDark;
  store->holdReads();
  start();
  drainEvents();
  EXPECT_EQ(bloc->appSettings.value(), AppSettings());
  store->releaseReads();
  drainEvents();

  AppSettings expected;
  expected.themeMode = AppThemeMode::dark;
  expected.locale = AppLocale::en;
  expected.homePageType = HomePageType::small;
  expected.floating = true;
  expected.languageMode = LanguageMode::all; // missing in a stored record
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  EXPECT_EQ(seen, (std::vector<std::optional<AppSettings>>{AppSettings(), expected}));
}

TEST_F(AppSettingsBlocTest, AnUnreadableRecordLeavesTheDefaultsAndTheStoredText) {
  const std::string unreadable[] = {R"({"theme_mode":"dark"})", "not json {", "[1,2]",
                                    R"({"theme_mode":"dark","locale":"xx"})"};
  for (const std::string &text : unreadable) {
    store = std::make_shared<HeldKeyValueStore>();
    store->values["app_settings"] = text;
    seen.clear();
    uncaught.clear();
    start();
    drainEvents();
    EXPECT_EQ(bloc->appSettings.value(), AppSettings()) << text;
    EXPECT_EQ(store->values["app_settings"], text) << "the stored text stays untouched";
    EXPECT_TRUE(store->writes.empty()) << text;
    EXPECT_EQ(uncaught.size(), 1u) << text;

    // The next change stores a complete record again.
    runTask(bloc->updateAppSettingsBuilder(
        [](const AppSettings &s) { return s.copyWith({.acceptedAppTerms = true}); }));
    AppSettings expected;
    expected.acceptedAppTerms = true;
    EXPECT_EQ(AppSettings::fromData(nlohmann::json::parse(store->values["app_settings"])),
              expected);
  }
}

TEST_F(AppSettingsBlocTest, AChangeBeforeTheLoadIsKeptAndTheLateLoadDoesNotOverwriteIt) {
  store->values["app_settings"] = kStoredDark;
  store->holdReads();
  start();
  runTask(bloc->updateAppSettingsBuilder(
      [](const AppSettings &s) { return s.copyWith({.translucent = false}); }));
  store->releaseReads();
  drainEvents();

  AppSettings expected;
  expected.translucent = false;
  EXPECT_EQ(bloc->appSettings.value(), expected);
  EXPECT_EQ(seen.back(), expected);
  EXPECT_EQ(AppSettings::fromData(nlohmann::json::parse(store->values["app_settings"])), expected);
}

TEST_F(AppSettingsBlocTest, UpdatesPublishAtOnceAndAreWrittenInCallOrder) {
  start();
  drainEvents();
  auto first = bloc->updateAppSettingsBuilder(
      [](const AppSettings &s) { return s.copyWith({.themeMode = AppThemeMode::light}); });
  EXPECT_EQ(bloc->appSettings.value()->themeMode, AppThemeMode::light);
  auto second = bloc->updateAppSettingsBuilder(
      [](const AppSettings &s) { return s.copyWith({.floating = true}); });
  runTask(std::move(first));
  runTask(std::move(second));
  ASSERT_EQ(store->writes.size(), 2u);
  const auto last = AppSettings::fromData(nlohmann::json::parse(store->writes[1]));
  EXPECT_EQ(last.themeMode, AppThemeMode::light) << "each write holds the whole record";
  EXPECT_TRUE(last.floating);
  EXPECT_FALSE(AppSettings::fromData(nlohmann::json::parse(store->writes[0])).floating);
}

TEST_F(AppSettingsBlocTest, ALoadThatFinishesAfterTheComponentIsGoneDoesNothing) {
  store->values["app_settings"] = kStoredDark;
  store->holdReads();
  start();
  bloc.reset();
  store->releaseReads();
  drainEvents();
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(AppSettingsBlocTest, BuilderShowsTheCurrentSettingsAndRebuildsOnChange) {
  start();
  zorpa_utils::BlocProvider provider{zorpa_utils::BlocDefiner<AppSettingsBloc>(bloc)};
  std::vector<std::optional<AppSettings>> built;
  auto *builder = new AppSettingsBuilder(
      [&](QWidget *, const std::optional<AppSettings> &settings) -> QWidget * {
        built.push_back(settings);
        return new QLabel(settings && settings->floating ? "floating" : "fixed");
      });
  provider.setChild(builder);
  drainEvents();
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built.back(), AppSettings());

  runTask(bloc->updateAppSettingsBuilder(
      [](const AppSettings &s) { return s.copyWith({.floating = true}); }));
  drainEvents();
  ASSERT_TRUE(built.back().has_value());
  EXPECT_TRUE(built.back()->floating);
  auto *label = builder->findChild<QLabel *>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("floating"));
}
