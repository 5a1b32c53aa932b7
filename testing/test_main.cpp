// Main of every test executable: a QApplication on the offscreen platform, and private
// configuration and data folders so that no test touches the user's own files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char **argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QTemporaryDir home;
  if (!home.isValid()) {
    return 2;
  }
  const QByteArray base = home.path().toUtf8();
  setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
  setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
  setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
  setenv("XDG_STATE_HOME", (base + "/state").constData(), 1);
  setenv("XDG_RUNTIME_DIR_FALLBACK", (base + "/runtime").constData(), 1);

  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
