#pragma once

#include "zorpa_modals/view_builder.h"

#include <QString>

#include <optional>
#include <vector>

namespace zorpa_modals {

class ModalSheetPage;

// What a modal shows: a title (or a builder of the title view), its content as sections shown
// in order below the header, and an optional view at the end of the header.
struct ModalBody {
  std::optional<QString> title;
  // Used only when there is no title.
  ViewBuilder titleBuilder;
  std::vector<ViewBuilder> content;
  ViewBuilder headerView;

  // A body whose content is one box holding `child` (below a provider of no components).
  static ModalBody simple(ViewBuilder child, std::optional<QString> title = std::nullopt,
                          ViewBuilder titleBuilder = {});

  bool hasTitle() const { return title.has_value() || static_cast<bool>(titleBuilder); }

  // The page of the modal, built for `context`: the close button at the start of the header,
  // the title, the header view at the end, and the content. Throws std::invalid_argument when
  // the body has neither a title nor a title builder.
  ModalSheetPage *buildModalSheetPage(QWidget *context) const;
};

} // namespace zorpa_modals
