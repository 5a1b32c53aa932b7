/*
 * Tests the settings component, which holds the current app settings record, publishes it to
 * listeners and keeps it in a key-value store under "app_settings". A fake store records every
 * write and can hold reads back behind a gate. This lets a test change settings before the stored
 * record has loaded, then release the read. The fixture builds the component over that store,
 * collects every value its holder delivers in `seen`, and gathers errors that escape tasks in
 * `uncaught`. Each test sets up the store first, then calls start(), then calls drainEvents() so
 * that pending work runs before anything is checked.
 */
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/app_settings_builder.h"

#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/key_value_store.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <coroutine>
#include <functional>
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
  // Shared between holdReads, releaseReads and every GateAwaiter; `waiting` holds the reading
  // coroutines suspended while the gate is shut, in the order they arrived.
  struct Gate {
    bool open = false;
    std::vector<std::coroutine_handle<>> waiting;
  };
  // Suspends the reading coroutine while the gate is shut.
  struct GateAwaiter {
    Gate *gate;
    // When the gate is open the read finishes without suspending, which is why gate_ starts open:
    // tests that never call holdReads get their answer at once.
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };

  void holdReads() { gate_.open = false; }
  void releaseReads() {
    gate_.open = true;
    // The list is swapped out before resuming, so every handle is resumed exactly once and a later
    // release finds nothing left over.
    for (auto handle : std::exchange(gate_.waiting, {})) {
      handle.resume();
    }
  }

  // Answers what was stored when the read was made, as a store that works in call order does.
  QCoro::Task<std::optional<std::string>> getString(std::string key) override {
    // The lookup happens before the suspension, so a setString made while the read is held does
    // not change this answer; tests rely on this to see the late stored record rather than their
    // own write.
    const auto it = values.find(key);
    const std::optional<std::string> answer =
        it == values.end() ? std::nullopt : std::optional(it->second);
    GateAwaiter untilOpen{&gate_};
    co_await untilOpen;
    co_return answer;
  }
  QCoro::Task<> setString(std::string key, std::string value) override {
    // Keeps every written value in order, repeats included, while `values` keeps only the latest
    // per key; removals are not recorded here.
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
  // Open by default, so reads complete immediately unless a test calls holdReads.
  Gate gate_{true, {}};
};

class AppSettingsBlocTest : public ::testing::Test {
protected:
  // Builds the component and records every value its holder delivers.
  void start() {
    bloc = std::make_shared<AppSettingsBloc>(store);
    // The QObject serves as the listener's context; every delivered value is appended, including
    // the default delivered first.
    bloc->appSettings.listen(
        &listener, [this](const std::optional<AppSettings> &value) { seen.push_back(value); });
  }

  std::shared_ptr<HeldKeyValueStore> store = std::make_shared<HeldKeyValueStore>();
  std::shared_ptr<AppSettingsBloc> bloc;
  QObject listener;
  std::vector<std::optional<AppSettings>> seen;
  std::vector<std::string> uncaught;
  // Lives as long as the fixture; the tests check how many errors reached it, and the text of the
  // first one is shown when a test fails.
  runtime::ScopedUncaughtErrorHandler handler{
      [this](std::exception_ptr error, const std::string &) {
        uncaught.push_back(runtime::describeError(error));
      }};
};

// Leaves out language_mode and several other keys; the second test shows that a missing
// language_mode reads as LanguageMode::all.
const char *const kStoredDark =
    R"({"theme_mode":"dark","locale":"en","home_page_type":"small","floating":true})";

} // namespace

TEST_F(AppSettingsBlocTest, NothingStoredGivesTheDefaultRecord) {
  start();
  // The default is present right after construction, before any queued event has run.
  ASSERT_TRUE(bloc->appSettings.value().has_value()) << "the default is there at once";
  drainEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), AppSettings());
  // The default record uses german, while a stored record without the key reads as all.
  EXPECT_EQ(seen.back()->languageMode, LanguageMode::german);
  // Finding nothing stored causes no write.
  EXPECT_TRUE(store->writes.empty());
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(AppSettingsBlocTest, AStoredRecordIsPublishedAfterTheDefault) {
  store->values["app_settings"] = kStoredDark;
  store->holdReads();
  start();
  drainEvents();
  // While the read is held, only the default is visible.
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
  // Exactly two deliveries: the default first, then the loaded record, with nothing in between.
  EXPECT_EQ(seen, (std::vector<std::optional<AppSettings>>{AppSettings(), expected}));
}

TEST_F(AppSettingsBlocTest, AnUnreadableRecordLeavesTheDefaultsAndTheStoredText) {
  // The cases are: a record without the required locale, text that is not JSON, JSON that is not
  // an object, and an unknown locale value.
  const std::string unreadable[] = {R"({"theme_mode":"dark"})", "not json {", "[1,2]",
                                    R"({"theme_mode":"dark","locale":"xx"})"};
  for (const std::string &text : unreadable) {
    // A fresh store for each text keeps writes and values from carrying over; start() then
    // replaces the component and its listener.
    store = std::make_shared<HeldKeyValueStore>();
    store->values["app_settings"] = text;
    seen.clear();
    uncaught.clear();
    start();
    drainEvents();
    EXPECT_EQ(bloc->appSettings.value(), AppSettings()) << text;
    EXPECT_EQ(store->values["app_settings"], text) << "the stored text stays untouched";
    EXPECT_TRUE(store->writes.empty()) << text;
    // The failed load surfaces as exactly one uncaught error; it is not thrown to the test.
    EXPECT_EQ(uncaught.size(), 1u) << text;

    // The next change stores a complete record again.
    runTask(bloc->updateAppSettingsBuilder(
        [](const AppSettings &s) { return s.copyWith({.acceptedAppTerms = true}); }));
    AppSettings expected;
    expected.acceptedAppTerms = true;
    // The stored text is replaced by a full record built from the defaults plus the change, so the
    // broken text does not survive the first update.
    EXPECT_EQ(AppSettings::fromData(nlohmann::json::parse(store->values["app_settings"])),
              expected);
  }
}

// A change made while the stored record is still being read shows at once; when the stored
// record arrives the change is applied on top of it, and that result is shown and stored.
TEST_F(AppSettingsBlocTest, AChangeBeforeTheLoadIsAppliedOnTopOfTheLateStoredRecord) {
  AppSettings storedDark;
  storedDark.themeMode = AppThemeMode::dark;
  storedDark.locale = AppLocale::en;
  storedDark.homePageType = HomePageType::small;
  storedDark.floating = true;
  storedDark.languageMode = LanguageMode::all;

  using Update = std::function<QCoro::Task<>(AppSettingsBloc &)>;
  // Applies the change through a function of the record the component holds at that moment.
  auto viaBuilder = [](AppSettings::Changes changes) -> Update {
    return [changes](AppSettingsBloc &b) {
      return b.updateAppSettingsBuilder(
          [changes](const AppSettings &s) { return s.copyWith(changes); });
    };
  };
  // Builds the whole new record from the value shown now, which is still the default while the
  // read is held; the expected results show that only the changed field overrides the stored one.
  auto viaWholeRecord = [](AppSettings::Changes changes) -> Update {
    return [changes](AppSettingsBloc &b) {
      return b.updateAppSettings(b.appSettings.value()->copyWith(changes));
    };
  };
  struct Case {
    const char *what;
    std::optional<std::string> stored;
    std::vector<Update> updates;
    AppSettings early;
    AppSettings expected;
    std::size_t uncaughtErrors;
  };
  // Each case gives the stored text (or none), the updates to run while the read is held, the
  // value expected right after them, the value expected after the load, and the number of uncaught
  // errors.
  const Case cases[] = {
      {"one change through the builder",
       kStoredDark,
       {viaBuilder({.translucent = false})},
       AppSettings().copyWith({.translucent = false}),
       storedDark.copyWith({.translucent = false}),
       0},
      {"a whole record changes only what it changed",
       kStoredDark,
       {viaWholeRecord({.acceptedAppTerms = true})},
       AppSettings().copyWith({.acceptedAppTerms = true}),
       storedDark.copyWith({.acceptedAppTerms = true}),
       0},
      {"a change back to the default value still wins over the stored value",
       kStoredDark,
       {viaBuilder({.themeMode = AppThemeMode::light}),
        viaBuilder({.themeMode = AppThemeMode::system})},
       AppSettings(),
       storedDark.copyWith({.themeMode = AppThemeMode::system}),
       0},
      {"several changes in call order",
       kStoredDark,
       {viaBuilder({.hotkeys = std::vector<LogicalKeyId>{}}),
        viaWholeRecord({.enablePostProcessing = false})},
       AppSettings().copyWith(
           {.hotkeys = std::vector<LogicalKeyId>{}, .enablePostProcessing = false}),
       storedDark.copyWith({.hotkeys = std::vector<LogicalKeyId>{}, .enablePostProcessing = false}),
       0},
      {"nothing stored",
       std::nullopt,
       {viaBuilder({.acceptedAppTerms = true})},
       AppSettings().copyWith({.acceptedAppTerms = true}),
       AppSettings().copyWith({.acceptedAppTerms = true}),
       0},
      {"an unreadable stored record",
       R"({"theme_mode":"dark"})",
       {viaBuilder({.acceptedAppTerms = true})},
       AppSettings().copyWith({.acceptedAppTerms = true}),
       AppSettings().copyWith({.acceptedAppTerms = true}),
       1},
  };
  for (const Case &c : cases) {
    store = std::make_shared<HeldKeyValueStore>();
    if (c.stored) {
      store->values["app_settings"] = *c.stored;
    }
    seen.clear();
    uncaught.clear();
    // Holding reads before start() keeps the load suspended while every update runs to completion.
    store->holdReads();
    start();
    for (const Update &update : c.updates) {
      runTask(update(*bloc));
    }
    // Before the load, the changes apply on top of the default record.
    EXPECT_EQ(bloc->appSettings.value(), c.early) << c.what << ": the change shows at once";
    store->releaseReads();
    drainEvents();

    EXPECT_EQ(bloc->appSettings.value(), c.expected) << c.what;
    ASSERT_FALSE(seen.empty()) << c.what;
    EXPECT_EQ(seen.back(), c.expected) << c.what;
    // Parsing the stored text back shows that the final write holds the merged record.
    EXPECT_EQ(AppSettings::fromData(nlohmann::json::parse(store->values["app_settings"])),
              c.expected)
        << c.what << ": the result is stored";
    EXPECT_EQ(uncaught.size(), c.uncaughtErrors) << c.what;
  }
}

TEST_F(AppSettingsBlocTest, UpdatesPublishAtOnceAndAreWrittenInCallOrder) {
  start();
  drainEvents();
  // Neither task has been run yet when the shown value is checked.
  auto first = bloc->updateAppSettingsBuilder(
      [](const AppSettings &s) { return s.copyWith({.themeMode = AppThemeMode::light}); });
  // The holder already shows the change before the returned task is driven.
  EXPECT_EQ(bloc->appSettings.value()->themeMode, AppThemeMode::light);
  auto second = bloc->updateAppSettingsBuilder(
      [](const AppSettings &s) { return s.copyWith({.floating = true}); });
  runTask(std::move(first));
  runTask(std::move(second));
  // One write per update, in call order.
  ASSERT_EQ(store->writes.size(), 2u);
  // The second write is built on the first result, so it keeps themeMode light.
  const auto last = AppSettings::fromData(nlohmann::json::parse(store->writes[1]));
  EXPECT_EQ(last.themeMode, AppThemeMode::light) << "each write holds the whole record";
  EXPECT_TRUE(last.floating);
  // The first write predates the floating change.
  EXPECT_FALSE(AppSettings::fromData(nlohmann::json::parse(store->writes[0])).floating);
}

TEST_F(AppSettingsBlocTest, ALoadThatFinishesAfterTheComponentIsGoneDoesNothing) {
  store->values["app_settings"] = kStoredDark;
  store->holdReads();
  start();
  // Dropping the component while its read is held, then releasing the read, must not raise an
  // error.
  bloc.reset();
  store->releaseReads();
  drainEvents();
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(AppSettingsBlocTest, BuilderShowsTheCurrentSettingsAndRebuildsOnChange) {
  start();
  // The provider makes the component reachable by the builder placed under it.
  zorpa_utils::BlocProvider provider{zorpa_utils::BlocDefiner<AppSettingsBloc>(bloc)};
  std::vector<std::optional<AppSettings>> built;
  auto *builder = new AppSettingsBuilder(
      [&](QWidget *, const std::optional<AppSettings> &settings) -> QWidget * {
        built.push_back(settings);
        // The callback is recorded on every rebuild and returns a label that reflects `floating`.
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
  // The rebuilt widget is found as a child of the builder.
  auto *label = builder->findChild<QLabel *>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("floating"));
}
