/*
 * DesktopHeaderStrip is a fixed-height band, painted in the strip colour for the current
 * brightness, that holds one header widget. DesktopContainer stacks such a strip with a
 * DesktopHeader above a PageContainer, passing the settings and home actions to the header and the
 * title, actions, body and back action to the page.
 */
#include "frames/desktop_container.h"

#include "zorpa_components/kit_context.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {

DesktopHeaderStrip::DesktopHeaderStrip(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("desktopHeaderStrip"));
  setFixedHeight(DesktopHeader::kHeight);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void DesktopHeaderStrip::setHeader(QWidget *header) {
  // The strip owns the header it shows: setting a new one deletes the old one, and on the first
  // call header_ is null, so the delete does nothing.
  delete header_;
  header_ = header;
  // Adding the header to the strip's layout makes the strip its parent.
  layout()->addWidget(header_);
}

void DesktopHeaderStrip::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // The brightness is read on every paint, so the band follows brightness changes at the next
  // repaint.
  painter.fillRect(rect(), DesktopHeader::stripColor(
                               zorpa_components::ComponentsContextExtension::brightness(this)));
}

DesktopContainer::DesktopContainer(DesktopContainerOptions options, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("desktopContainer"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  DesktopHeaderOptions header;
  // The brightness is read from the context at construction and handed to the header, which keeps
  // it current itself.
  header.brightness = zorpa_components::ComponentsContextExtension::brightness(this);
  header.settingsAction = std::move(options.settingsAction);
  header.homeAction = std::move(options.homeAction);
  auto *strip = new DesktopHeaderStrip(this);
  header_ = new DesktopHeader(std::move(header), strip);
  strip->setHeader(header_);
  column->addWidget(strip);

  zorpa_components::PageContainerOptions page;
  page.title = options.title;
  page.actions = std::move(options.actions);
  page.body = options.body;
  page.backAction = std::move(options.backAction);
  page_ = new zorpa_components::PageContainer(std::move(page), this);
  // Stretch 1 gives the page all the height below the fixed strip.
  column->addWidget(page_, 1);
}

} // namespace lorvo_app
