/*
 * Lays out a full-page modal: a header row holding a close button and then either the title or an
 * empty stretch, with the body below it taking the rest of the height. The whole page is painted
 * black or white according to brightness. The close button pops whichever route encloses it, so
 * the container works in any modal route.
 */
#include "zorpa_modals/cupertino_modal_page_container.h"

#include "zorpa_modals/modal_route.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace zorpa_modals {

using zorpa_components::ComponentsContextExtension::onBrightness;

namespace {
QWidget *paddedIcon(char32_t icon) {
  auto *box = new QWidget;
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(new zorpa_components::Icon(icon, 24));
  return box;
}

zorpa_components::TappableOptions closeButtonOptions() {
  zorpa_components::TappableOptions options;
  options.cornerRadius = zorpa_components::CornerRadii::all(32);
  options.pressScale = true;
  // This tap handler only fills the options; the constructor installs the real handler through
  // setOnTap, once `this` exists and can be guarded.
  options.onTap = [] {};
  return options;
}
} // namespace

CupertinoModalCloseButton::CupertinoModalCloseButton(char32_t icon, QWidget *parent)
    : SimpleTappable(closeButtonOptions(),
                     paddedIcon(icon != 0 ? icon : zorpa_components::icons::close), parent) {
  setObjectName(QStringLiteral("cupertinoModalCloseButton"));
  // The guarded pointer turns a tap that arrives after the button is destroyed into a no-op.
  QPointer<CupertinoModalCloseButton> self(this);
  setOnTap([self] {
    if (self) {
      ModalRouteView::popRoute(self);
    }
  });
}

CupertinoModalPageContainer::CupertinoModalPageContainer(QWidget *title, QWidget *body,
                                                         QWidget *parent)
    : QWidget(parent), closeButton_(new CupertinoModalCloseButton), title_(title), body_(body) {
  setObjectName(QStringLiteral("cupertinoModalPageContainer"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *header = new QWidget;
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
  row->setSpacing(0);
  row->addWidget(closeButton_);
  if (title_ != nullptr) {
    // Only QLabel titles get the default font and centring; any other title widget only receives
    // the side padding.
    if (auto *label = qobject_cast<QLabel *>(title_)) {
      // 18 and weight 400 are the title's default: a title with a font of its own keeps it.
      if (!label->testAttribute(Qt::WA_SetFont)) {
        QFont titleFont = label->font();
        titleFont.setPixelSize(kTitlePixelSize);
        titleFont.setWeight(QFont::Normal);
        label->setFont(titleFont);
      }
      label->setAlignment(Qt::AlignCenter);
    }
    title_->setContentsMargins(kTitleSidePadding, 0, kTitleSidePadding, 0);
    row->addWidget(title_, 1);
  } else {
    // Without a title, the stretch keeps the close button at the start edge.
    row->addStretch(1);
  }
  column->addWidget(header);
  auto *bodyBox = new QWidget;
  auto *bodyLayout = new QVBoxLayout(bodyBox);
  // The body box gets stretch 1, so it takes every pixel the header leaves, and it keeps
  // kBodyBottomSpace free below the body.
  bodyLayout->setContentsMargins(0, 0, 0, kBodyBottomSpace);
  if (body_ != nullptr) {
    bodyLayout->addWidget(body_);
  }
  column->addWidget(bodyBox, 1);
}

void CupertinoModalPageContainer::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // Chooses between the kit's black and white from this widget's brightness, which covers the
  // whole rect behind the header and body.
  painter.fillRect(
      rect(), onBrightness(this, zorpa_components::colors::black, zorpa_components::colors::white));
}

} // namespace zorpa_modals
