// The view controller loads an application library, calls its entry on the next turn of the
// event loop with a host that mounts the root widget, and reports a library it cannot start.
#include "test_greeting.h"
#include "value_printer.h"

#include "engine/codec.h"
#include "engine/view_controller.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include <optional>

namespace {

using engine::BinaryReply;
using engine::Bytes;
using engine::ServiceRegistry;
using engine::Value;
using engine::ViewController;
using testing_support::waitUntil;

// The build provides the application library's path through this variable; an empty value fails
// SetUp.
QString testLibrary() {
  return qEnvironmentVariable("ENGINE_TEST_APP_LIBRARY");
}

// Installed under the TestGreeting interface; the library finds it there and sends its text back
// on the start channel.
class Greeting : public engine_test::TestGreeting {
public:
  std::string text() const override { return "Guten Tag"; }
};

class ViewControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The greeting goes into the global registry because the library looks it up through
    // ServiceRegistry::global(), not through the controller.
    ASSERT_FALSE(testLibrary().isEmpty());
    ServiceRegistry::global().install<engine_test::TestGreeting>(std::make_shared<Greeting>());
  }
  // Removing the service afterwards means a later test starts without it, and the library would
  // then report its fallback text.
  void TearDown() override { ServiceRegistry::global().remove<engine_test::TestGreeting>(); }

  // Listens, as a host plug-in would, for the test library's start message.
  void listenForStart(ViewController &controller) {
    // This key is the only one registered, which is why the first test expects registeredKeys to
    // hold just this entry.
    controller.registrarForPlugin("TestPlugin")
        .messenger()
        .setMessageHandler(engine_test::kStartedChannel, [this](const Bytes &message, BinaryReply) {
          // The reply is ignored; the decoded value lands in started, which stays empty until the
          // message arrives.
          started = engine::codec::decodeValue(message);
        });
  }

  std::optional<Value> started;
};

TEST_F(ViewControllerTest, StartsTheLibraryOnTheNextTurnAndHostsItsRoot) {
  // The library is loaded here, but its entry waits for the event loop, so the handler registered
  // next still catches the start message.
  ViewController controller(nullptr, testLibrary());
  QSignalSpy startedSpy(&controller, &ViewController::appStarted);
  listenForStart(controller); // after construction: the entry has not run yet
  controller.resize(320, 200);
  controller.show();
  EXPECT_EQ(controller.findChild<QLabel *>("testAppRoot"), nullptr);

  // waitUntil runs the event loop, which lets the zero-delay timer call the entry.
  ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
  EXPECT_EQ(startedSpy.count(), 1);
  EXPECT_TRUE(controller.loadError().isEmpty());
  // The greeting came from the service registry that this test filled: host and library share
  // one registry.
  EXPECT_EQ(*started, Value("Guten Tag"));

  auto *root = controller.findChild<QLabel *>("testAppRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->parentWidget(), &controller);
  EXPECT_TRUE(root->isVisible());
  // The layout sets the root's geometry on a later event, so this waits for it instead of checking
  // once.
  EXPECT_TRUE(waitUntil([&] { return root->geometry() == controller.rect(); }));
  // The first mountRoot call is undone by the second, which deletes the replaced label.
  EXPECT_EQ(controller.findChild<QWidget *>("replacedRoot"), nullptr);
  EXPECT_EQ(controller.registeredKeys(), std::vector<std::string>{"TestPlugin"});
}

TEST_F(ViewControllerTest, EnvironmentChoosesTheLibraryWhenNoPathIsGiven) {
  // The old value is saved so the variable can be restored once this test ends.
  const QByteArray previous = qgetenv("LORVO_APP_LIBRARY");
  qputenv("LORVO_APP_LIBRARY", testLibrary().toUtf8());
  {
    // The default arguments give an empty path, so the controller falls back to the environment
    // variable set just above.
    ViewController controller;
    listenForStart(controller);
    EXPECT_TRUE(waitUntil([&] { return started.has_value(); }));
    EXPECT_NE(controller.findChild<QLabel *>("testAppRoot"), nullptr);
  }
  // An empty saved value is treated as unset and removed rather than restored as empty.
  if (previous.isEmpty()) {
    qunsetenv("LORVO_APP_LIBRARY");
  } else {
    qputenv("LORVO_APP_LIBRARY", previous);
  }
}

TEST_F(ViewControllerTest, ReportsALibraryThatCannotStart) {
  struct Case {
    const char *name;
    QString path;
    const char *reasonPart;
  };
  // Each reason must contain a marker: the missing path for a failed load, and the entry symbol's
  // name for a library that loads but lacks it.
  const Case cases[] = {
      {"missing file", QStringLiteral("/nonexistent/libApp.so"), "/nonexistent/libApp.so"},
      {"library without entry", qEnvironmentVariable("ENGINE_LIBRARY"), "lorvo_app_main"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the case when the build did not provide the library without an entry.
    ASSERT_FALSE(c.path.isEmpty());
    ViewController controller(nullptr, c.path);
    QSignalSpy failed(&controller, &ViewController::appLoadFailed);
    QSignalSpy startedSpy(&controller, &ViewController::appStarted);
    controller.show();
    // Failure is reported on the next turn as well, so the spies connected after construction
    // still see it.
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(startedSpy.count(), 0);
    EXPECT_TRUE(controller.loadError().contains(QLatin1String(c.reasonPart)))
        << controller.loadError().toStdString();
    // The signal's argument carries the same reason as loadError.
    EXPECT_EQ(failed.at(0).at(0).toString(), controller.loadError());
    auto *label = controller.findChild<QLabel *>("appLoadErrorLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    // The label text starts with a fixed sentence, so containing the reason is the check, not
    // equality.
    EXPECT_TRUE(label->text().contains(controller.loadError()));
  }
}

} // namespace
