/*
 * Wraps an empty, zero-margin slot widget in a MultiBlocProvider, adds the provider to the
 * parent's column and returns the slot, so that content later passed to fillSlot sits below the
 * providers.
 */
#include "frames/provided_slot.h"

#include <QLayout>
#include <QVBoxLayout>

namespace lorvo_app {

namespace {
QVBoxLayout *zeroMarginColumn(QWidget *widget) {
  // Reuses a vertical layout that is already there, margins untouched, so repeated calls add to
  // one column instead of building a second layout on the same widget.
  if (auto *existing = qobject_cast<QVBoxLayout *>(widget->layout())) {
    return existing;
  }
  auto *column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}
} // namespace

QWidget *providedSlot(std::vector<zorpa_utils::AnyBlocDefiner> definers, QWidget *parent) {
  auto *slot = new QWidget;
  slot->setObjectName(QStringLiteral("providedSlot"));
  zeroMarginColumn(slot);
  auto *providers = new zorpa_utils::MultiBlocProvider(std::move(definers), slot, parent);
  zeroMarginColumn(parent)->addWidget(providers);
  return slot;
}

void fillSlot(QWidget *slot, QWidget *content) {
  zeroMarginColumn(slot)->addWidget(content);
}

} // namespace lorvo_app
