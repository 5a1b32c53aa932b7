// Renders every modal in light and dark at a narrow and a wide window, and writes the pictures
// to <build>/gallery/ for review.
#include "modal_fixture.h"

#include "zorpa_modals/adaptive_cupertino_modal.h"
#include "zorpa_modals/confirm_modal.h"
#include "zorpa_modals/cupertino_modal_page_container.h"
#include "zorpa_modals/get_text_modal.h"
#include "zorpa_modals/info_modal.h"
#include "zorpa_modals/modal_sheet.h"
#include "zorpa_modals/select_modal.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/themes.h"
#include "zorpa_components/tiles.h"

#include "testing/clipped_text.h"

#include <QDir>
#include <QLabel>

namespace {

using namespace zorpa_modals;
using zorpa_components::Brightness;

// Uses the directory named by LORVO_TEST_BINARY_DIR, or the working directory when that is unset
// or empty, and creates the gallery folder with any missing parents. The path is returned even if
// mkpath fails, and the later save then fails the test.
QString galleryDir() {
  const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
  const QString dir = (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
                      QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir;
}

// Row builder shared by the select entries. Each item becomes a tile titled with its text, with a
// green check at the end when the item is in the current selection or is marked true. A marked
// value of nullopt or false adds nothing on its own.
SelectItemBuilder<QString> checkRows() {
  return [](QWidget *, const QString &item, std::optional<bool> marked,
            const std::optional<std::vector<QString>> &current,
            std::function<void()> onTap) -> QWidget * {
    zorpa_components::TileOptions options;
    options.title = zorpa_components::tileText(item);
    // An absent current selection marks no item as chosen.
    const bool chosen =
        current && std::find(current->begin(), current->end(), item) != current->end();
    if (chosen || marked == true) {
      options.trailing = new zorpa_components::Icon(zorpa_components::icons::check, 20,
                                                    zorpa_components::colors::green500);
    }
    // The tile runs the handler the select passed in, so tapping a row goes through the modal's
    // own selection logic.
    options.onTap = std::move(onTap);
    return new zorpa_components::Tile(options);
  };
}

// One picture per entry: name goes into the file name and the trace, and open shows the modal from
// the given page and returns its task.
struct Entry {
  const char *name;
  std::function<QCoro::Task<std::any>(QWidget *page)> open;
};

// Live lists for the stream select; one waits for ever.
const std::shared_ptr<zorpa_utils::DataSubject<std::optional<std::vector<QString>>>> &
loadingDevices() {
  // Function-local static, created once on first use holding nullopt and shared by every run of
  // the stream entry.
  static const auto subject =
      std::make_shared<zorpa_utils::DataSubject<std::optional<std::vector<QString>>>>(std::nullopt);
  return subject;
}

std::vector<Entry> entries() {
  // Returns an opener bound to the given type, so the five info entries differ only in how they
  // are presented.
  auto info = [](ModalType type) {
    return [type](QWidget *page) {
      InfoModal modal{"Server",
                      [](QWidget *) -> QWidget * {
                        auto *label = new QLabel(
                            "Halvern (KVOLL)\nEine eigene Adresse kann unten eingegeben werden.");
                        label->setWordWrap(true);
                        return label;
                      },
                      type};
      // The task returned by showRoute is what the test's Pending waits on.
      return modal.buildModal().showRoute(page);
    };
  };
  return {
      {"info_adaptive_dialog", info(ModalType::mobileBottomSheetAndDesktopDialog)},
      {"info_bottom_sheet", info(ModalType::bottomSheet)},
      {"info_side_sheet", info(ModalType::sideSheet)},
      {"info_floating_left", info(ModalType::floatingSheetBottomLeft)},
      {"info_adaptive_floating", info(ModalType::mobileBottomSheetAndDesktopFloatingSheet)},
      {"confirm_delete",
       [](QWidget *page) {
         // The delete action is built from the page, and buildInfoModal turns the confirm modal
         // into an info modal before it is shown like the others.
         return ConfirmModal{"Soll diese Aufnahme vom 05.03.2024 gelöscht werden?",
                             ConfirmAction::deleteAction(page)}
             .buildInfoModal(page)
             .buildModal()
             .showRoute(page);
       }},
      {"get_text",
       [](QWidget *page) {
         return GetTextModal{"API-URL eingeben", "https://", ModalType::dialog}
             .buildModal()
             .showRoute(page);
       }},
      {"select_list",
       [](QWidget *page) {
         return SelectModal<QString>::fromItems({"Deutsch", "English"}, checkRows(),
                                                QString("Deutsch"), QString("Sprache"))
             .buildModal()
             .showRoute(page);
       }},
      {"select_confirm",
       [](QWidget *page) {
         auto select = SelectModal<QString>::fromItems({"Hell", "Dunkel", "System"}, checkRows());
         // Set after construction so that this entry pictures the confirm form of the select.
         select.selectType = SelectType::confirm;
         return select.buildModal().showRoute(page);
       }},
      {"select_stream_loading",
       [](QWidget *page) {
         // The stream is fed by the shared subject, which holds nullopt, so the list is pictured
         // while it is absent.
         return SelectModal<QString>::fromStream(
                    SelectItemsStream<QString>::fromSubject(loadingDevices()), checkRows(),
                    std::nullopt, [](QWidget *) { return new QLabel("Aktualisieren"); })
             .buildModal()
             .showRoute(page);
       }},
      {"adaptive_cupertino",
       [](QWidget *page) {
         // No components are provided. The body text depends on isPopup, so the narrow and the
         // wide pictures show different forms.
         return AdaptiveCupertinoModal::showRoute(
             page, AdaptiveCupertinoModal{
                       {}, [](QWidget *, bool isPopup) -> QWidget * {
                         auto *body = new QLabel(isPopup ? "Popup: Drücke eine Tastenkombination"
                                                         : "Sheet: Drücke eine Tastenkombination");
                         body->setAlignment(Qt::AlignCenter);
                         return new CupertinoModalPageContainer(new QLabel("Hotkey"), body);
                       }});
       }},
  };
}

struct Variant {
  Brightness brightness;
  QSize size;
  const char *sizeName;
};

class ModalGallery : public modal_test::ModalFixture,
                     public ::testing::WithParamInterface<Variant> {};

TEST_P(ModalGallery, RendersEveryModal) {
  const Variant variant = GetParam();
  // Picked so the painted background can be compared with this variant's own theme.
  const zorpa_components::DesignKitTheme &theme = variant.brightness == Brightness::light
                                                      ? zorpa_components::lightDesignKitTheme()
                                                      : zorpa_components::darkDesignKitTheme();
  for (const Entry &entry : entries()) {
    SCOPED_TRACE(entry.name);
    // Each entry gets a new app, so no earlier modal or barrier remains in the picture.
    makeApp(variant.size, variant.brightness);
    modal_test::Pending<std::any> shown(entry.open(page()));
    settle();
    // Checks the window's texts under a key made of the entry name and the size name.
    testing_support::expectWholeTexts(app_.get(), std::string(entry.name) + "_" + variant.sizeName);
    const QImage image = app_->grab().toImage();
    // For example modal_info_bottom_sheet_dark_wide.png.
    const QString path =
        QStringLiteral("%1/modal_%2_%3_%4.png")
            .arg(galleryDir(), entry.name,
                 variant.brightness == Brightness::light ? "light" : "dark", variant.sizeName);
    ASSERT_TRUE(image.save(path));

    // The barrier tints the page: the corner is darker than the page colour.
    const QColor corner = image.pixelColor(1, 1);
    // On failure the message prints the corner colour's name.
    EXPECT_LT(corner.lightness(), theme.background.lightness()) << corner.name().toStdString();
    // A modal of the framework paints the theme's background inside its rounded edge.
    if (auto *sheet = findRoute<ModalSheet>()) {
      const QPoint inside =
          sheet->geometry().topLeft() + QPoint(ModalSheet::kInset / 2 + 1, sheet->height() / 2);
      EXPECT_EQ(image.pixelColor(inside), theme.background);
    } else {
      auto *container = find("cupertinoModalPageContainer");
      ASSERT_NE(container, nullptr);
      const QPoint inside =
          container->mapTo(app_.get(), QPoint(container->width() / 2, container->height() - 4));
      EXPECT_EQ(image.pixelColor(inside),
                variant.brightness == Brightness::light ? QColor(Qt::white) : QColor(Qt::black));
    }
    // Destroying the app completes the open modal's task. Draining events lets that completion run
    // before it is asserted.
    app_.reset();
    testing_support::drainEvents();
    ASSERT_TRUE(shown.done());
  }
}

// There are four variants: light and dark at 450 by 600 and at 1000 by 700. The name generator
// gives test names such as light_narrow.
INSTANTIATE_TEST_SUITE_P(Variants, ModalGallery,
                         ::testing::Values(Variant{Brightness::light, QSize(450, 600), "narrow"},
                                           Variant{Brightness::dark, QSize(450, 600), "narrow"},
                                           Variant{Brightness::light, QSize(1000, 700), "wide"},
                                           Variant{Brightness::dark, QSize(1000, 700), "wide"}),
                         [](const ::testing::TestParamInfo<Variant> &info) {
                           return std::string(info.param.brightness == Brightness::light ? "light"
                                                                                         : "dark") +
                                  "_" + info.param.sizeName;
                         });

} // namespace
