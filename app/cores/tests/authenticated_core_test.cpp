// The signed-in core: its components, the session start (history emptied with its files, a new
// application session), its failures, and that dropping it ends what it started.
#include "core_test_fixture.h"

#include "cores/dictation_adapters.h"

#include "chordwatch/utils/physical_keyboard_helper.h"
#include "platform/hid/hid_device.h"
#include "testing/event_loop.h"
#include "runtime/manual_clock.h"

#include <QDir>
#include <QFile>

namespace lorvo_app::testing {
namespace {

using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;
namespace key = platform::hid_property;

const std::vector<std::uint8_t> kRecordDown = {128, 0, 0, 0, 0, 0, 0, 0, 0x01};
const std::vector<std::uint8_t> kRecordUp = {128, 0, 0, 0, 0, 0, 0, 0, 0x00};
constexpr std::int64_t kRightCommand = 54;

class AuthenticatedCoreTest : public CoresTest {
protected:
  AuthenticatedCoreTest() {
    // The session goes into the keychain before the server core is built, so the server core finds
    // a signed-in session when it reads storage; waitForSession then blocks until that read has
    // finished, so every test starts with the session already settled.
    storeSignedInSession();
    app = buildApp();
    server = buildServer();
    waitForSession(*server);
  }

  // Each call attaches a new simulated HID device with these properties; the caller keeps it in
  // `microphone` to send reports to it and to detach it later.
  std::shared_ptr<platform::SimulatedHidDevice> attachMicrophone() {
    return hid->attach(platform::HidProperties{{key::kVendorId, std::int64_t{2321}},
                                               {key::kProductId, std::int64_t{3100}},
                                               {key::kInterfaceNumber, std::int64_t{4}}});
  }
  void sendKey(chordwatch::HotkeyEventType type) {
    keys->send({chordwatch::PhysicalKeyboardHelper::fromPlatformKeyCode(kRightCommand), type});
  }
  // Reads the dictation controller's own isRecording value rather than the adapter's, so it can be
  // polled inside waitUntil.
  static bool isRecording(const AuthenticatedCore &core) {
    return core.dictationBloc->controller().dictationController().isRecording.value();
  }

  std::shared_ptr<AppCore> app;
  std::shared_ptr<ServerCore> server;
  // Null until a test attaches a device; the per-case loops reset it after detaching.
  std::shared_ptr<platform::SimulatedHidDevice> microphone;
};

TEST_F(AuthenticatedCoreTest, ProvidesItsComponentsInTheDocumentedOrder) {
  const auto core = buildAuthenticated(app, server);
  const auto definers = core->blocDefiners();
  // The names fix the order of the definers; the loop below then checks that each definer hands
  // out the very member object at the same index, so order and identity are both pinned.
  EXPECT_EQ(typeNames(definers),
            (std::vector<std::string>{"NavigationBloc", "DictationBloc", "HotkeyBloc", "HidBloc",
                                      "UserBloc", "RecordingDetailsBloc"}));
  const std::vector<const void *> members = {
      core->navigationBloc.get(), core->dictationBloc.get(), core->hotkeyBloc.get(),
      core->hidBloc.get(),        core->userBloc.get(),      core->recordingDetailsBloc.get()};
  ASSERT_EQ(definers.size(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(definers[i].instance(), members[i]) << i;
  }
  // The components share the core's database, session and file store.
  EXPECT_EQ(core->dictationBloc->database(), core->database);
  EXPECT_EQ(core->dictationBloc->session().id, core->appSession.id);
  EXPECT_EQ(core->recordingDetailsBloc->services().database, core->database);
  EXPECT_EQ(core->recordingDetailsBloc->services().fileStore, core->recordingFileStore);
  EXPECT_EQ(core->userBloc->backend, server->backendBloc);
  EXPECT_EQ(core->navigationBloc->settings, app->appSettingsBloc);
  // The user is loaded from the backend after the core is built, so the email can only be checked
  // once the value arrives.
  ASSERT_TRUE(waitUntil([&] { return core->userBloc->user.value().has_value(); }));
  EXPECT_EQ(core->userBloc->user.value()->email, kEmail);
}

TEST_F(AuthenticatedCoreTest, ASignedInStartEmptiesTheEarlierHistoryAndStartsANewSession) {
  // Writes three recording rows, all under one earlier app session, and one file per row.
  seedEarlierRun(3);
  ASSERT_EQ(rowCount("recordings"), 3);
  ASSERT_EQ(recordingFiles().size(), 3u);
  const int sessionsBefore = rowCount("app_sessions");

  const auto core = buildAuthenticated(app, server);
  EXPECT_EQ(rowCount("recordings"), 0);
  // The history is emptied file by file: the recordings folder itself remains.
  EXPECT_TRUE(QDir(recordingsFolder()).exists());
  EXPECT_TRUE(recordingFiles().empty());
  EXPECT_EQ(rowCount("app_sessions"), sessionsBefore + 1);

  // A second signed-in start (another sign-in) does it again with a session of its own.
  const auto next = buildAuthenticated(app, server);
  // Each signed-in build inserts exactly one app_sessions row, so two builds give the earlier
  // count plus two.
  EXPECT_EQ(rowCount("app_sessions"), sessionsBefore + 2);
  EXPECT_NE(next->appSession.id, core->appSession.id);
  // The streamed message is evaluated only when the expectation fails, so front() is reached only
  // on a non-empty list.
  EXPECT_TRUE(uncaughtErrors.empty()) << uncaughtErrors.front();
}

TEST_F(AuthenticatedCoreTest, FailsWhenItsDatabaseOrFileStoreCannotBeUsed) {
  struct Case {
    const char *name;
    std::function<void()> spoil;
  };
  // Each case blocks one path the build needs by putting the wrong kind of entry there: a folder
  // where the SQLite file goes, or a file where the store folder goes.
  const std::vector<Case> cases = {
      {"the database file is a folder",
       [this] { QDir().mkpath(libraryFolder() + QStringLiteral("/app_db_v1.sqlite")); }},
      {"the file store's folder is a file",
       [this] {
         QFile file(libraryFolder() + QStringLiteral("/recording_file_store"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The library folder is rebuilt empty for every case, so the first case's spoiled database
    // does not also fail the second case.
    QDir(libraryFolder()).removeRecursively();
    QDir().mkpath(libraryFolder());
    c.spoil();
    EXPECT_ANY_THROW(runTask(buildAuthenticatedCore(app, server)));
  }
}

TEST_F(AuthenticatedCoreTest, ASupersededBuildStopsBeforeItChangesTheHistory) {
  seedEarlierRun(2);
  const int sessionsBefore = rowCount("app_sessions");
  // The ticket compares its number with this shared counter: at 1 it is current, and raising the
  // counter to 2 before the task runs makes the build superseded.
  auto latest = std::make_shared<std::uint64_t>(1);
  auto building = buildAuthenticatedCore(app, server, {}, BuildTicket(latest, 1));
  *latest = 2; // a newer build started while this one waits for the database
  EXPECT_THROW(runTask(std::move(building)), CoreBuildSuperseded);
  EXPECT_EQ(rowCount("app_sessions"), sessionsBefore) << "no application session was started";
  EXPECT_EQ(recordingFiles().size(), 2u) << "the files were not touched";
}

TEST_F(AuthenticatedCoreTest, TheHotkeyAndTheMicrophoneButtonStartTheCoresDictation) {
  struct Case {
    const char *name;
    std::function<void()> press;
  };
  const std::vector<Case> cases = {
      {"hotkey", [this] { sendKey(chordwatch::HotkeyEventType::down); }},
      {"microphone button", [this] { microphone->sendInputReport(kRecordDown); }},
  };
  // Every case attaches its own device and builds its own core, and detaches the device at the
  // end, so both cases start with no open sessions or listens.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    microphone = attachMicrophone();
    auto core = buildAuthenticated(app, server);
    // A live core holds exactly one session on the device and one key listen; these counts are
    // what the drop below must bring back to zero.
    ASSERT_TRUE(waitUntil([&] { return microphone->openSessions() == 1; }));
    ASSERT_EQ(keys->openListens(), 1u);
    HidDictationAdapter hidView(core->dictationBloc);
    EXPECT_FALSE(hidView.isRecording());

    c.press();
    ASSERT_TRUE(waitUntil([&] { return isRecording(*core); }));
    EXPECT_TRUE(hidView.isRecording());

    // Dropping the core while it records ends its key listen and its device listen.
    core.reset();
    // Pending teardown callbacks run here, before the listens are counted.
    drainEvents();
    EXPECT_EQ(keys->openListens(), 0u);
    EXPECT_TRUE(waitUntil([&] { return microphone->openSessions() == 0; }));
    EXPECT_FALSE(hidView.isRecording()) << "the adapter sees no component once it is gone";
    runTask(hidView.startRecording()); // does nothing, and does not fail
    // Detaching and resetting the device lets the next case attach a fresh one.
    hid->detach(microphone);
    microphone.reset();
    drainEvents();
  }
}

TEST_F(AuthenticatedCoreTest, AReleaseWhileTheRecorderStartsSlowlyStopsItOnceItHasStarted) {
  struct Case {
    const char *name;
    std::function<void()> press;
    std::function<void()> release;
  };
  const std::vector<Case> cases = {
      {"hotkey", [this] { sendKey(chordwatch::HotkeyEventType::down); },
       [this] { sendKey(chordwatch::HotkeyEventType::up); }},
      {"microphone button", [this] { microphone->sendInputReport(kRecordDown); },
       [this] { microphone->sendInputReport(kRecordUp); }},
  };
  microphone = attachMicrophone();
  // Before the core: the dictation takes its clock when it is made.
  runtime::ScopedManualClock clock;
  auto core = buildAuthenticated(app, server);
  ASSERT_TRUE(waitUntil([&] { return microphone->openSessions() == 1; }));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The core and the recorder platform persist across both cases, so starts and stops are
    // measured from per-case baselines.
    const std::size_t startsBefore = recorders->starts().size();
    const int stopsBefore = recorders->stopCount();
    // Holding starts leaves the recorder's start pending, which models a slow device open.
    recorders->holdStarts(true);
    c.press();
    ASSERT_TRUE(waitUntil([&] { return recorders->starts().size() == startsBefore + 1; }));
    clock->advance(std::chrono::milliseconds(500)); // held past a tap; the device still opens
    c.release();
    drainEvents();
    // The release arrives while the start is still pending, so no stop has been issued yet.
    EXPECT_EQ(recorders->stopCount(), stopsBefore);
    recorders->holdStarts(false);
    // Exactly one held start is released; only after it completes does the deferred stop follow.
    EXPECT_EQ(recorders->releaseStarts(), 1);
    EXPECT_TRUE(waitUntil([&] {
      return recorders->stopCount() == stopsBefore + 1 && !recorders->lastRecorder()->isRecording();
    })) << "the microphone records on after the release";
    EXPECT_EQ(core->dictationBloc->controller().status.value(), DictationRecordingStatus::error)
        << "too short: the release came before any audio";
    // The next case's press is only accepted once the controller no longer blocks starts, so the
    // loop waits for that here.
    EXPECT_TRUE(waitUntil([&] { return !core->dictationBloc->controller().startBlocked(); }));
  }
}

// Cores replaced again and again while key events, device reports and settings changes arrive:
// no callback may reach a dropped core (AddressSanitizer reports any that does).
TEST_F(AuthenticatedCoreTest, CoresDroppedWhileEventsArriveLeaveNothingBehind) {
  microphone = attachMicrophone();
  std::shared_ptr<AuthenticatedCore> core;
  // Six rounds: settings alternate floating on even rounds and off on odd ones, and only odd
  // rounds drain mid-round, so cores are dropped both with and without their events delivered.
  for (int round = 0; round < 6; ++round) {
    auto next = buildAuthenticated(app, server);
    core = std::move(next); // the previous core goes here, with events still queued for it
    sendKey(chordwatch::HotkeyEventType::down);
    microphone->sendInputReport(kRecordDown);
    changeSettings(app, {.floating = round % 2 == 0});
    if (round % 2 == 1) {
      drainEvents(); // let some of them arrive before the core goes
    }
    sendKey(chordwatch::HotkeyEventType::up);
    microphone->sendInputReport(kRecordUp);
    hid->attach(0x1234, 0x0001 + round); // another device comes and goes
  }
  core.reset();
  drainEvents();
  // After the final core is reset and the queue drained, no key listen or device session may
  // remain from any of the six cores.
  EXPECT_EQ(keys->openListens(), 0u);
  EXPECT_TRUE(waitUntil([&] { return microphone->openSessions() == 0; }));
}

} // namespace
} // namespace lorvo_app::testing
