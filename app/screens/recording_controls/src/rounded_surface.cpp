/*
 * Puts one child in a vertical layout with the given padding and paints a rounded box behind it,
 * with a fill colour and an optional border. The card factory takes its fill from the context's
 * material card theme and uses a radius of 8. It also follows the brightness: whenever the
 * brightness changes, it reads the card colour again and repaints.
 */
#include "screens/recording_controls/rounded_surface.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/kit_context.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {

RoundedSurface::RoundedSurface(QWidget *child, QColor fill,
                               std::optional<zorpa_components::BorderSide> border, double radius,
                               QMargins padding, QWidget *parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(child);
}

RoundedSurface *RoundedSurface::card(QWidget *context, QWidget *child, QMargins padding,
                                     std::optional<zorpa_components::BorderSide> border) {
  using namespace zorpa_components::ComponentsContextExtension;
  // The fill is read once here from the context's theme; after that, the brightness callback keeps
  // it current.
  auto *card = new RoundedSurface(child, materialTheme(context).cardTheme.color, std::move(border),
                                  8, padding);
  zorpa_components::followBrightness(card, brightness(context),
                                     [card](zorpa_components::Brightness) {
                                       // The colour is looked up from the card itself, not from
                                       // the context passed in, and the callback holds only the
                                       // card pointer.
                                       card->fill_ = materialTheme(card).cardTheme.color;
                                       card->update();
                                     });
  return card;
}

void RoundedSurface::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The box is shrunk by half the border width, so the stroke, which is centred on the box's edge,
  // stays inside the widget. For example, a 2-pixel border on a 100x40 widget is drawn on the
  // rectangle (1, 1, 98, 38). With no border, the box fills the whole widget.
  const double inset = border_ ? border_->width / 2 : 0;
  zorpa_components::paintRoundedBox(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                    zorpa_components::CornerRadii::all(radius_), fill_, border_);
}

} // namespace lorvo_app
