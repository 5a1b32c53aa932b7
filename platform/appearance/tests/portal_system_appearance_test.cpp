// The desktop's brightness from the appearance portal, against a stand-in portal on the test
// session's private bus, and from the palette where no portal says anything.
#include "platform/appearance/portal_system_appearance.h"
#include "platform/appearance/simulated_system_appearance.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>

#include <memory>
#include <vector>

namespace {

using platform::PortalSystemAppearance;
using platform::SystemBrightness;
using testing_support::waitUntil;

// The Settings interface of the desktop portal, answering the colour scheme it holds.
class FakePortalSettings : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
  // The value that Read answers; assigned before start() so that the first Read sees it.
  uint scheme = 0;
  // Counts Read calls, so a test can check that one appearance reads exactly once.
  int reads = 0;

public slots:
  QDBusVariant Read(const QString &settingNamespace, const QString &key) {
    ++reads;
    if (settingNamespace != "org.freedesktop.appearance" || key != "color-scheme") {
      // A key other than the colour scheme gets an empty variant.
      return QDBusVariant(QVariant());
    }
    // The portal's Read wraps the value in a second variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
  }

signals:
  void SettingChanged(const QString &settingNamespace, const QString &key,
                      const QDBusVariant &value);

public:
  void change(uint next) {
    scheme = next;
    emit SettingChanged("org.freedesktop.appearance", "color-scheme",
                        QDBusVariant(QVariant::fromValue(next)));
  }
};

// A portal on a connection of its own to the private session bus.
class FakePortal {
public:
  // A connection of its own owns kService, so the appearance, on the default session connection,
  // reaches the portal as a separate client.
  FakePortal() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal")) {
    registered_ =
        bus_.isConnected() && bus_.registerService(PortalSystemAppearance::kService) &&
        bus_.registerObject(PortalSystemAppearance::kPath, &settings,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
  }
  // Unregistering and disconnecting here frees the service name, so the next loop case can
  // register it again.
  ~FakePortal() {
    bus_.unregisterObject(PortalSystemAppearance::kPath);
    bus_.unregisterService(PortalSystemAppearance::kService);
    QDBusConnection::disconnectFromBus("fake-portal");
  }
  bool registered() const { return registered_; }
  // Announces a new colour scheme as the portal does, with the signal sent from its connection.
  void announce(uint scheme) {
    // The scheme is updated too, so a later Read agrees with what was announced.
    settings.scheme = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(
        PortalSystemAppearance::kPath, PortalSystemAppearance::kInterface, "SettingChanged");
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    bus_.send(signal);
  }
  FakePortalSettings settings;

private:
  QDBusConnection bus_;
  bool registered_ = false;
};

class PortalAppearanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The palette is saved because tests change the application palette, and TearDown restores it
    // so later tests start from the same one.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "the test session's private D-Bus is needed";
    savedPalette = QApplication::palette();
  }
  void TearDown() override { QApplication::setPalette(savedPalette); }

  static void usePalette(const QColor &window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    QApplication::setPalette(palette);
  }

  std::unique_ptr<PortalSystemAppearance> start() {
    auto appearance = std::make_unique<PortalSystemAppearance>();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void. Waiting for the read first keeps the publish from the Read reply out of `changes`.
    EXPECT_TRUE(waitUntil([&] { return appearance->isPortalRead(); }));
    // Cleared, and the earlier listen ended, so each case sees only its own appearance's
    // publishes.
    changes.clear();
    listening.end(); // the listen of an earlier start
    appearance->brightnessChanges().listen(
        listening, [this](const SystemBrightness &value) { changes.push_back(value); });
    return appearance;
  }

  QPalette savedPalette;
  std::vector<SystemBrightness> changes;
  runtime::Lifetime listening;
};

TEST_F(PortalAppearanceTest, ThePortalsColorSchemeDecidesOverThePalette) {
  struct Case {
    uint scheme;
    QColor palette;
    SystemBrightness expected;
  };
  const Case cases[] = {
      {1, Qt::white, SystemBrightness::dark},
      {2, Qt::black, SystemBrightness::light},
      // No preference: the palette decides.
      {0, Qt::black, SystemBrightness::dark},
      {0, Qt::white, SystemBrightness::light},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scheme);
    usePalette(c.palette);
    // Made inside the loop, so each case registers a portal afresh and its destructor releases the
    // service name before the next.
    FakePortal portal;
    ASSERT_TRUE(portal.registered());
    portal.settings.scheme = c.scheme;
    auto appearance = start();
    EXPECT_EQ(portal.settings.reads, 1);
    // Even scheme 0 is expected to be stored as read, though the palette then decides the
    // brightness.
    EXPECT_EQ(appearance->portalColorScheme(), std::optional<uint>(c.scheme));
    EXPECT_EQ(appearance->brightness(), c.expected);
  }
}

TEST_F(PortalAppearanceTest, FollowsTheChangesThePortalAnnounces) {
  usePalette(Qt::white);
  FakePortal portal;
  ASSERT_TRUE(portal.registered());
  portal.settings.scheme = 2;
  auto appearance = start();
  ASSERT_EQ(appearance->brightness(), SystemBrightness::light);

  // Scheme 1 maps to dark, differs from the light shown_, so exactly one change is published.
  portal.announce(1);
  ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.back(), SystemBrightness::dark);
  EXPECT_EQ(appearance->brightness(), SystemBrightness::dark);

  // Back to no preference: the light palette decides again.
  portal.announce(0);
  // After announce(0), fromColorScheme gives none and the white palette gives light, which differs
  // from dark and is published.
  ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
  EXPECT_EQ(changes.back(), SystemBrightness::light);
}

TEST_F(PortalAppearanceTest, WithoutAPortalThePaletteDecidesAndIsFollowed) {
  usePalette(QColor(30, 30, 30));
  // The test depends on no service answering, so the Read fails and the palette decides.
  ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
      PortalSystemAppearance::kService))
      << "no portal may run on the test bus";
  auto appearance = start();
  // Empty because the Read got no reply message.
  EXPECT_FALSE(appearance->portalColorScheme().has_value());
  EXPECT_EQ(appearance->brightness(), SystemBrightness::dark);

  usePalette(QColor(240, 240, 240));
  // The palette change reaches the event filter as ApplicationPaletteChange, and refresh()
  // publishes light.
  ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
  EXPECT_EQ(changes, std::vector<SystemBrightness>{SystemBrightness::light});
  EXPECT_EQ(appearance->brightness(), SystemBrightness::light);

  // A palette change that keeps the brightness is no change.
  usePalette(QColor(250, 250, 250));
  testing_support::drainEvents();
  // A grey of 250 is still light, so refresh() finds no difference from shown_ and publishes
  // nothing.
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PortalAppearanceTest, WithoutABusThePaletteDecides) {
  usePalette(Qt::black);
  // A connection by a name never connected reports isConnected() false, so the constructor marks
  // the read done at once.
  PortalSystemAppearance appearance(QDBusConnection(QStringLiteral("not-connected")));
  EXPECT_TRUE(appearance.isPortalRead());
  EXPECT_EQ(appearance.brightness(), SystemBrightness::dark);
}

TEST(SimulatedAppearance, PublishesOnlyRealChanges) {
  platform::SimulatedSystemAppearance appearance(SystemBrightness::light);
  std::vector<SystemBrightness> seen;
  runtime::Lifetime listening;
  appearance.brightnessChanges().listen(listening,
                                        [&](const SystemBrightness &b) { seen.push_back(b); });
  // Equal to the initial brightness, so set() publishes nothing; only the change to dark is seen.
  appearance.set(SystemBrightness::light);
  appearance.set(SystemBrightness::dark);
  testing_support::drainEvents();
  EXPECT_EQ(seen, std::vector<SystemBrightness>{SystemBrightness::dark});
  EXPECT_EQ(appearance.brightness(), SystemBrightness::dark);
}

} // namespace

#include "portal_system_appearance_test.moc"
