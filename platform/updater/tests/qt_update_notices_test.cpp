// The update windows as real Qt dialogs (offscreen).
#include "platform/updater/qt_update_notices.h"

#include "testing/event_loop.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

using testing_support::waitUntil;

// TearDown deletes a dialog left open, since these dialogs are non-modal and delete themselves
// only when closed.
class QtUpdateNoticesTest : public ::testing::Test {
protected:
  void TearDown() override {
    if (QDialog *dialog = notices.openDialog()) {
      delete dialog;
    }
  }

  UpdateOffer offer() const {
    // The notes mix a web link with a local link and a local image, so filtering and resource
    // blocking can both be checked; the download page is https.
    return UpdateOffer{
        "1.5.0",
        "15",
        "1.4.0 (14)",
        "<p>Neu: <a href=\"https://example.org/more\">mehr</a> "
        "<a href=\"file:///etc/passwd\">lokal</a><img src=\"file:///etc/hosts\"></p>",
        {},
        QUrl("https://downloads.example.org/lorvo")};
  }

  std::shared_ptr<SimulatedUrlOpener> opener = std::make_shared<SimulatedUrlOpener>();
  QtUpdateNotices notices{opener};
};

TEST_F(QtUpdateNoticesTest, AnOfferShowsBothVersionsTheNotesAndOpensTheDownloadPage) {
  notices.showUpdateAvailable(offer());
  QDialog *dialog = notices.openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), "updateAvailableDialog");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  auto *headline = dialog->findChild<QLabel *>("updateHeadline");
  ASSERT_NE(headline, nullptr);
  EXPECT_EQ(headline->text(), "Lorvo 1.5.0 ist verfügbar. Installiert ist 1.4.0 (14).");
  auto *notes = dialog->findChild<QTextBrowser *>("releaseNotes");
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->toPlainText().contains("Neu:"));
  // Nothing the notes name is loaded, not even a local file.
  EXPECT_FALSE(
      notes->loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hosts")).isValid());
  EXPECT_FALSE(
      notes->loadResource(QTextDocument::HtmlResource, QUrl("file:///etc/passwd")).isValid());

  auto *download = dialog->findChild<QPushButton *>("updateDownloadButton");
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->text(), "Zur Download-Seite");
  // The click opens the page and, through the accept role, closes the dialog. The opener runs
  // asynchronously, so the test waits for it.
  download->click();
  ASSERT_TRUE(waitUntil([this] { return !opener->opened().empty(); }));
  EXPECT_EQ(opener->opened(), std::vector<QUrl>{QUrl("https://downloads.example.org/lorvo")});
  // The dialog closes itself after the click and is deleted.
  EXPECT_TRUE(waitUntil([this] { return notices.openDialog() == nullptr; }));
}

TEST_F(QtUpdateNoticesTest, LinksInTheNotesOpenOnlyWebAddresses) {
  notices.showUpdateAvailable(offer());
  auto *notes = notices.openDialog()->findChild<QTextBrowser *>("releaseNotes");
  ASSERT_NE(notes, nullptr);
  // The clicks are simulated by emitting anchorClicked. The file and javascript URLs must be
  // dropped.
  emit notes->anchorClicked(QUrl("file:///etc/passwd"));
  emit notes->anchorClicked(QUrl("javascript:alert(1)"));
  emit notes->anchorClicked(QUrl("https://example.org/more"));
  ASSERT_TRUE(waitUntil([this] { return !opener->opened().empty(); }));
  // Draining events after the first open lets any stray open arrive before the exact list is
  // compared.
  testing_support::drainEvents();
  EXPECT_EQ(opener->opened(), std::vector<QUrl>{QUrl("https://example.org/more")});
}

TEST_F(QtUpdateNoticesTest, AnOfferWithoutAWebDownloadPageHasNoDownloadButton) {
  UpdateOffer withoutPage = offer();
  // An ftp page removes the download button. With empty notes and a notes link, the browser shows
  // only the anchor text.
  withoutPage.downloadPage = QUrl("ftp://downloads.example.org/lorvo");
  withoutPage.releaseNotes.clear();
  withoutPage.releaseNotesLink = QUrl("https://downloads.example.org/notes");
  notices.showUpdateAvailable(withoutPage);
  QDialog *dialog = notices.openDialog();
  EXPECT_EQ(dialog->findChild<QPushButton *>("updateDownloadButton"), nullptr);
  auto *notes = dialog->findChild<QTextBrowser *>("releaseNotes");
  EXPECT_EQ(notes->toPlainText(), "Versionshinweise");
  // Später closes and deletes the dialog without opening anything.
  dialog->findChild<QPushButton *>("updateLaterButton")->click();
  EXPECT_TRUE(waitUntil([this] { return notices.openDialog() == nullptr; }));
  EXPECT_TRUE(opener->opened().empty());
}

TEST_F(QtUpdateNoticesTest, UpToDateAndFailedChecksSayWhatHappened) {
  notices.showUpToDate("1.4.0 (14)");
  ASSERT_NE(notices.openDialog(), nullptr);
  EXPECT_EQ(notices.openDialog()->objectName(), "updateUpToDateDialog");
  EXPECT_EQ(notices.openDialog()->findChild<QLabel *>()->text(),
            "Lorvo ist auf dem neuesten Stand (Version 1.4.0 (14)).");
  // The first dialog is deleted so that the failure dialog can be checked on its own.
  delete notices.openDialog();

  notices.showCheckFailed("the update feed cannot be reached");
  ASSERT_NE(notices.openDialog(), nullptr);
  EXPECT_EQ(notices.openDialog()->objectName(), "updateFailedDialog");
  EXPECT_EQ(notices.openDialog()->findChild<QLabel *>()->text(),
            "Die Suche nach Updates ist fehlgeschlagen: the update feed cannot be reached");
}

} // namespace
} // namespace platform
