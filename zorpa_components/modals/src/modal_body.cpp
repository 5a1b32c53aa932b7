/*
 * Describes a modal's contents as builders: a title string or title builder, an optional header,
 * and content sections. simple wraps a single child in its own provider scope. buildModalSheetPage
 * builds every part for one context and adds a close button that pops the enclosing route, then
 * hands all of it to a ModalSheetPage.
 */
#include "zorpa_modals/modal_body.h"

#include "zorpa_modals/modal_route.h"
#include "zorpa_modals/modal_sheet.h"
#include "zorpa_modals/modal_tappable.h"
#include "zorpa_modals/modal_title.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"

#include "zorpa_utils/multi_bloc_provider.h"

#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace zorpa_modals {

ModalBody ModalBody::simple(ViewBuilder child, std::optional<QString> title,
                            ViewBuilder titleBuilder) {
  ModalBody body;
  body.title = std::move(title);
  body.titleBuilder = std::move(titleBuilder);
  body.content.push_back([child = std::move(child)](QWidget *context) -> QWidget * {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("modalSimpleBox"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content starts a provider scope of its own, like every modal's content.
    layout->addWidget(new zorpa_utils::MultiBlocProvider({}, child(context)));
    return box;
  });
  return body;
}

ModalSheetPage *ModalBody::buildModalSheetPage(QWidget *context) const {
  if (!hasTitle()) {
    throw std::invalid_argument("A modal body needs a title or a title builder");
  }
  // A title string takes precedence over the title builder.
  QWidget *titleView = title ? new ModalTitle(*title) : titleBuilder(context);
  auto *closeIcon = new zorpa_components::Icon(zorpa_components::icons::close, 24);
  auto *closeButton = new ModalTappable(
      zorpa_components::ComponentsContextExtension::cl(context).close(), nullptr, closeIcon);
  closeButton->setObjectName(QStringLiteral("modalCloseButton"));
  QPointer<ModalTappable> button(closeButton);
  // The close button pops with no value, the same as a dismissal.
  closeButton->setOnTap([button] {
    if (button) {
      ModalRouteView::popRoute(button);
    }
  });
  std::vector<QWidget *> sections;
  sections.reserve(content.size());
  for (const ViewBuilder &builder : content) {
    // Builders that return null are skipped, so they leave no empty section behind.
    if (QWidget *section = builder(context)) {
      sections.push_back(section);
    }
  }
  QWidget *header = headerView ? headerView(context) : nullptr;
  return new ModalSheetPage(closeButton, titleView, header, std::move(sections));
}

} // namespace zorpa_modals
