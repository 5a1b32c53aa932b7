// Renders the header and the frames in light and dark, German and English, and writes the
// pictures to <build>/gallery/ for review.
#include "frames_fixture.h"

#include "frames/authenticated_desktop_container.h"
#include "frames/desktop_container.h"
#include "frames/login_desktop_container.h"
#include "frames/markdown_asset_page.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/page_container.h"

#include "testing/clipped_text.h"

#include <QDir>
#include <QLabel>

namespace {

using namespace lorvo_app;
using zorpa_components::Brightness;

// Uses LORVO_TEST_BINARY_DIR when it is set and the working directory otherwise; if mkpath fails,
// the ASSERT on picture.save reports it.
QString galleryDir() {
  const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
  const QString dir = (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
                      QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir;
}

QLabel *body(const QString &text) {
  auto *label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

struct GalleryCase {
  Brightness brightness;
  QString locale;
};

class FramesGallery : public shells_test::FramesFixture,
                      public ::testing::WithParamInterface<GalleryCase> {
protected:
  // For example, dark with "en" gives "dark_en", which is appended to every text key and file
  // name.
  QString suffix() const {
    return QStringLiteral("%1_%2").arg(GetParam().brightness == Brightness::dark ? "dark" : "light",
                                       GetParam().locale);
  }
  void save(QWidget *view, const QString &name) {
    // The view is resized and laid out before the grab, so the picture has the 450 by 600 size
    // checked below.
    view->resize(450, 600);
    testing_support::drainEvents();
    testing_support::expectWholeTexts(view, name.toStdString() + "_" + suffix().toStdString());
    const QImage picture = view->grab().toImage();
    // For example, gallery/shells_signed_in_frame_light_de.png.
    const QString path = galleryDir() + "/shells_" + name + "_" + suffix() + ".png";
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_EQ(picture.size(), QSize(450, 600));
  }
};

TEST_P(FramesGallery, RendersTheFrames) {
  makeApp(GetParam().brightness, "Ada Lovelace", GetParam().locale);
  waitForUser();
  // History is put on show before the signed-in frame is built, so its header reflects that page.
  navigation->changeState(HistoryNavigationState{});

  AuthenticatedDesktopContainerOptions signedIn;
  signedIn.title = "Verlauf";
  signedIn.navigationState = HistoryNavigationState{};
  signedIn.actions = {new zorpa_components::PageHeaderSymbolAction(
      zorpa_components::icons::deleteOutline, "Alle löschen", [] {})};
  signedIn.body = body("Noch keine Aufnahmen");
  save(place(new AuthenticatedDesktopContainer(std::move(signedIn), page)), "signed_in_frame");

  LoginDesktopContainerOptions signedOut;
  signedOut.title = "Mit E-Mail anmelden";
  signedOut.backAction = [] {};
  signedOut.body = body("Formular");
  save(place(new LoginDesktopContainer(std::move(signedOut), page)), "signed_out_frame");

  // Writes one picture per bundled document, named by the asset's base name: assets/tos.md becomes
  // document_tos.
  for (const MarkdownDocument &document : markdownDocuments()) {
    auto *docPage = place(MarkdownAssetPage::withTitle(document.title, document.assetPath, page));
    ASSERT_NE(docPage->document(), nullptr);
    save(docPage, "document_" + QFileInfo(document.assetPath).baseName());
  }
  EXPECT_TRUE(failures.empty());
}

// Four cases; the name lambda turns each into a suffix such as light_de or dark_en.
INSTANTIATE_TEST_SUITE_P(
    Themes, FramesGallery,
    ::testing::Values(GalleryCase{Brightness::light, "de"}, GalleryCase{Brightness::dark, "de"},
                      GalleryCase{Brightness::light, "en"}, GalleryCase{Brightness::dark, "en"}),
    [](const auto &info) {
      return std::string(info.param.brightness == Brightness::dark ? "dark_" : "light_") +
             info.param.locale.toStdString();
    });

} // namespace
