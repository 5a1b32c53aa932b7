// The save dialog as a real QFileDialog (offscreen, Qt's own widgets), and the recording
// stand-in that tests of the application use.
#include "platform/file_dialog/qt_file_dialog.h"
#include "platform/file_dialog/simulated_file_dialog.h"

#include "testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace platform {
namespace {

using testing_support::waitUntil;

struct Outcome {
  bool done = false;
  std::optional<QString> path;
  std::exception_ptr error;
};

QCoro::Task<> runInto(QCoro::Task<std::optional<QString>> task, Outcome &outcome) {
  try {
    outcome.path = co_await std::move(task);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.done = true;
}

FileSaveOffer aacOffer() {
  return FileSaveOffer{QByteArray("\x00\x01audio-bytes", 13),
                       QStringLiteral("lorvo-recording-2025-03-07-id"), QStringLiteral("m4a"),
                       QStringLiteral("audio/aac")};
}

class QtFileDialogTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  QTemporaryDir folder;
  QtFileDialog service{{}, QFileDialog::DontUseNativeDialog};
};

TEST_F(QtFileDialogTest, OffersTheNameExtensionAndTypeAndWritesTheChosenFile) {
  Outcome outcome;
  QCoro::Task<> running = runInto(service.saveFile(aacOffer()), outcome);
  ASSERT_TRUE(waitUntil([this] { return service.openDialog() != nullptr; }));
  QFileDialog *dialog = service.openDialog();
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->defaultSuffix(), "m4a");
  ASSERT_EQ(dialog->nameFilters().size(), 1);
  EXPECT_TRUE(dialog->nameFilters().front().endsWith("(*.m4a)"));
  ASSERT_EQ(dialog->selectedFiles().size(), 1);
  EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).fileName(),
            "lorvo-recording-2025-03-07-id.m4a");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(outcome.done);

  const QString target = folder.path() + "/chosen.m4a";
  dialog->selectFile(target);
  static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks and emits the choice
  ASSERT_TRUE(waitUntil([&outcome] { return outcome.done; }));
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.path, target);
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), aacOffer().bytes);
}

// The dialog opens in the documents folder, or in the home folder while there is none; never in
// the working directory.
TEST_F(QtFileDialogTest, OpensInTheDocumentsFolderOrElseTheHomeFolder) {
  struct Restore {
    QByteArray home = qgetenv("HOME");
    QString working = QDir::currentPath();
    ~Restore() {
      QDir::setCurrent(working);
      qputenv("HOME", home);
    }
  } restore;
  const QString home = folder.path() + "/home";
  ASSERT_TRUE(QDir().mkpath(home + "/elsewhere"));
  qputenv("HOME", home.toUtf8());
  // The working directory is neither of them.
  QDir::setCurrent(home + "/elsewhere");
  auto openedIn = [this] {
    Outcome outcome;
    QCoro::Task<> running = runInto(service.saveFile(aacOffer()), outcome);
    EXPECT_TRUE(waitUntil([this] { return service.openDialog() != nullptr; }));
    const QString shown = service.openDialog()->directory().absolutePath();
    service.openDialog()->reject();
    EXPECT_TRUE(waitUntil([&outcome] { return outcome.done; }));
    return shown;
  };
  EXPECT_EQ(openedIn(), home) << "no documents folder yet";
  ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
  EXPECT_EQ(openedIn(), home + "/Documents");
}

TEST_F(QtFileDialogTest, ClosingTheDialogIsACancelAndWritesNothing) {
  Outcome outcome;
  QCoro::Task<> running = runInto(service.saveFile(aacOffer()), outcome);
  ASSERT_TRUE(waitUntil([this] { return service.openDialog() != nullptr; }));
  service.openDialog()->reject();
  ASSERT_TRUE(waitUntil([&outcome] { return outcome.done; }));
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.path, std::nullopt);
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(QtFileDialogTest, AFileThatCannotBeWrittenFailsTheCall) {
  Outcome outcome;
  QCoro::Task<> running = runInto(service.saveFile(aacOffer()), outcome);
  ASSERT_TRUE(waitUntil([this] { return service.openDialog() != nullptr; }));
  service.openDialog()->selectFile(folder.path() + "/missing-folder/x.m4a");
  emit service.openDialog()->fileSelected(folder.path() + "/missing-folder/x.m4a");
  ASSERT_TRUE(waitUntil([&outcome] { return outcome.done; }));
  EXPECT_TRUE(outcome.error);
  service.openDialog()->close();
}

TEST_F(QtFileDialogTest, RefusesANameThatReachesIntoAnotherFolder) {
  FileSaveOffer offer = aacOffer();
  offer.suggestedName = QStringLiteral("../../etc/x");
  EXPECT_THROW(testing_support::runTask(service.saveFile(offer)), std::invalid_argument);
  EXPECT_EQ(service.openDialog(), nullptr);
}

TEST(SimulatedFileDialog, RecordsEveryOfferAndAnswersAsScripted) {
  SimulatedFileDialog dialog;
  EXPECT_EQ(testing_support::runTask(dialog.saveFile(aacOffer())), std::nullopt);
  dialog.setAnswer(QStringLiteral("/tmp/out.m4a"));
  EXPECT_EQ(testing_support::runTask(dialog.saveFile(aacOffer())), "/tmp/out.m4a");
  ASSERT_EQ(dialog.offers().size(), 2u);
  EXPECT_EQ(dialog.offers()[1].suggestedName, "lorvo-recording-2025-03-07-id");
  EXPECT_EQ(dialog.offers()[1].mimeType, "audio/aac");
}

} // namespace
} // namespace platform
