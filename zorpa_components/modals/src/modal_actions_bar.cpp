/*
 * Lays out a row of views, each with a flex factor. The OK bar holds one primary button that fills
 * the row. The cancel/confirm bar holds cancel, a fixed gap and a confirm view built for the
 * context, and flexFor splits the width between cancel and confirm.
 */
#include "zorpa_modals/modal_actions_bar.h"

#include "zorpa_modals/modal_route.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"

#include <QHBoxLayout>
#include <QPointer>

namespace zorpa_modals {

using zorpa_components::Button;
using zorpa_components::ButtonType;

ModalActionsBar::ModalActionsBar(std::vector<Item> items, QWidget *parent) : QWidget(parent) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const Item &item : items) {
    addItem(item);
  }
}

void ModalActionsBar::addItem(Item item) {
  // Views with flex 0 keep their natural width; flexed views share the space that is left, in
  // proportion to their factors, whatever their text.
  if (item.flex > 0) {
    // Flex shares only the width given out by the factors, not the views' natural widths.
    QSizePolicy policy = item.view->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    policy.setHorizontalStretch(item.flex);
    item.view->setSizePolicy(policy);
  }
  // The cast depends on the QHBoxLayout that the constructor installs, so items can only be added
  // after that constructor has run.
  static_cast<QHBoxLayout *>(layout())->addWidget(item.view, item.flex);
}

OkModalActionsBar::OkModalActionsBar(bool enabled, QString label, std::function<void()> action,
                                     QWidget *parent)
    : ModalActionsBar({}, parent),
      button_(new Button(std::move(label), std::nullopt, enabled ? std::move(action) : nullptr,
                         ButtonType::primary)) {
  setObjectName(QStringLiteral("okModalActionsBar"));
  addItem({button_, 1});
}

CancelConfirmModalActionsBar::CancelConfirmModalActionsBar(
    QWidget *context, const ViewBuilder &confirmBuilder, bool confirmLarger,
    std::function<void(QWidget *context)> cancelAction, QWidget *parent)
    : ModalActionsBar({}, parent) {
  setObjectName(QStringLiteral("cancelConfirmModalActionsBar"));
  const auto [cancelFlex, confirmFlex] = flexFor(confirmLarger);
  cancel_ = new Button(zorpa_components::ComponentsContextExtension::cl(context).cancel(),
                       std::nullopt, nullptr, ButtonType::outline);
  cancel_->setObjectName(QStringLiteral("modalCancelButton"));
  QPointer<CancelConfirmModalActionsBar> self(this);
  cancel_->setOnTap([self, cancelAction = std::move(cancelAction)] {
    if (!self) {
      return;
    }
    if (cancelAction) {
      // A custom cancel callback gets the bar as its context; without one, the bar pops its route
      // with no value.
      cancelAction(self);
    } else {
      ModalRouteView::popRoute(self);
    }
  });
  // A missing builder, or one that returns null, is replaced by an empty widget, so the row always
  // has three items.
  confirm_ = confirmBuilder ? confirmBuilder(context) : nullptr;
  if (confirm_ == nullptr) {
    confirm_ = new QWidget;
  }
  addItem({cancel_, cancelFlex});
  addItem({new zorpa_components::Gap(kGap), 0});
  addItem({confirm_, confirmFlex});
}

} // namespace zorpa_modals
