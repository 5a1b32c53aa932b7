/*
 * Tests installLogLineHandler, which is laid over the message handler installed before it. The
 * fixture fixes Qt's default pattern, installs recordForwarded as the lower handler, and then
 * installs the handler under test. Each message that passes through is recorded with its context
 * and the line qFormatLogMessage would print. The checks show that the categories lorvo.dictation,
 * lorvo.engine and lorvo.platform.hid reach the lower handler as "default" and so print bare.
 * Every other category passes through unchanged, and file, line, function and level are kept.
 */
#include "runtime/log_lines.h"

#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtime {
namespace {

// lcBare is a category that prints bare; lcScreen keeps its prefix.
Q_LOGGING_CATEGORY(lcBare, "lorvo.dictation")
Q_LOGGING_CATEGORY(lcScreen, "lorvo.screens.login")

// What reached the handler below ours, and the line Qt prints from it.
struct Forwarded {
  QtMsgType type;
  std::string category;
  std::string file;
  int line;
  std::string function;
  std::string printed;
};

// This is a global because a QtMessageHandler is a plain function pointer that carries no user
// data. It points at the fixture's vector only while a fixture exists.
std::vector<Forwarded> *forwardedMessages = nullptr;

void recordForwarded(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  // Null context strings are stored as empty strings.
  forwardedMessages->push_back({type, context.category ? context.category : "",
                                context.file ? context.file : "", context.line,
                                context.function ? context.function : "",
                                qFormatLogMessage(type, context, text).toStdString()});
}

// Qt's handler is replaced by one that records; ours goes over it, as the program's entry puts
// it over Qt's own.
class LogLinesTest : public ::testing::Test {
protected:
  LogLinesTest() {
    // Qt's default pattern, whatever the environment sets.
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
    forwardedMessages = &forwarded_;
    // The recorder must be installed first so that installLogLineHandler picks it up as the
    // handler below.
    beforeTest_ = qInstallMessageHandler(&recordForwarded);
    installLogLineHandler();
  }
  ~LogLinesTest() override {
    // This puts back the handler from before the test, removing both the recorder and the handler
    // under test.
    qInstallMessageHandler(beforeTest_);
    forwardedMessages = nullptr;
  }

  std::vector<Forwarded> forwarded_;

private:
  QtMessageHandler beforeTest_ = nullptr;
};

const char *levelName(QtMsgType type) {
  switch (type) {
  case QtDebugMsg:
    return "debug";
  case QtInfoMsg:
    return "info";
  case QtWarningMsg:
    return "warning";
  case QtCriticalMsg:
    return "critical";
  case QtFatalMsg:
    return "fatal";
  }
  return "?";
}

// Each case is sent at four levels; fatal is not sent.
TEST_F(LogLinesTest, PrintsTheAreasCategoriesBareAndEveryOtherCategoryAsQtDoes) {
  struct Case {
    const char *category;
    const char *printedCategory;
    const char *printed;
  };
  const Case cases[] = {
      {"lorvo.dictation", "default", "Recording stopped, path: /tmp/a.m4a"},
      {"lorvo.engine", "default", "Recording stopped, path: /tmp/a.m4a"},
      {"lorvo.platform.hid", "default", "Recording stopped, path: /tmp/a.m4a"},
      {"lorvo.screens.login", "lorvo.screens.login",
       "lorvo.screens.login: Recording stopped, path: /tmp/a.m4a"},
      // A category whose name only begins like one of ours is not ours.
      {"lorvo.dictation.other", "lorvo.dictation.other",
       "lorvo.dictation.other: Recording stopped, path: /tmp/a.m4a"},
      {"qt.network.ssl", "qt.network.ssl", "qt.network.ssl: Recording stopped, path: /tmp/a.m4a"},
      {"default", "default", "Recording stopped, path: /tmp/a.m4a"},
  };
  const QtMsgType levels[] = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};
  for (const Case &c : cases) {
    for (QtMsgType level : levels) {
      SCOPED_TRACE(std::string(c.category) + " " + levelName(level));
      forwarded_.clear();
      const QMessageLogContext context("recorder.cpp", 42, "void stop()", c.category);
      // This calls the installed handler chain directly, with a context made by hand.
      qt_message_output(level, context, QStringLiteral("Recording stopped, path: /tmp/a.m4a"));

      ASSERT_EQ(forwarded_.size(), 1U);
      EXPECT_EQ(forwarded_[0].printed, c.printed);
      // Bare areas arrive as "default", which %{if-category} leaves out of the printed line. The
      // "default" case at the end prints bare for the same reason.
      EXPECT_EQ(forwarded_[0].category, c.printedCategory);
      EXPECT_EQ(forwarded_[0].type, level);
      EXPECT_EQ(forwarded_[0].file, "recorder.cpp");
      EXPECT_EQ(forwarded_[0].line, 42);
      EXPECT_EQ(forwarded_[0].function, "void stop()");
    }
  }
}

TEST_F(LogLinesTest, QtLoggingMacrosReachItWithTheirCategory) {
  qCInfo(lcBare).noquote() << "Recording already in progress, cannot start a new one";
  qCWarning(lcScreen).noquote() << "Single sign-on failed:"
                                << "no browser";

  ASSERT_EQ(forwarded_.size(), 2U);
  EXPECT_EQ(forwarded_[0].printed, "Recording already in progress, cannot start a new one");
  EXPECT_EQ(forwarded_[0].type, QtInfoMsg);
  EXPECT_EQ(forwarded_[1].printed, "lorvo.screens.login: Single sign-on failed: no browser");
  EXPECT_EQ(forwarded_[1].type, QtWarningMsg);
}

TEST_F(LogLinesTest, InstallingItAgainKeepsOneLinePerMessage) {
  // A second install returns the same value as the first and does not stack, so each message is
  // still forwarded once.
  EXPECT_EQ(installLogLineHandler(), installLogLineHandler());
  qCInfo(lcBare) << "once";
  qCInfo(lcScreen) << "once";

  ASSERT_EQ(forwarded_.size(), 2U);
  EXPECT_EQ(forwarded_[0].printed, "once");
  EXPECT_EQ(forwarded_[1].printed, "lorvo.screens.login: once");
}

} // namespace
} // namespace runtime
