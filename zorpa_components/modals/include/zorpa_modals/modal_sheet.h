#pragma once

#include "zorpa_modals/modal_body.h"
#include "zorpa_modals/modal_route.h"

#include "zorpa_components/slivers.h"

#include <functional>

namespace zorpa_modals {

class ModalTappable;

// The page of a modal: a header row (close button, title, header view) over the scrolling
// content.
class ModalSheetPage : public QWidget {
  Q_OBJECT
public:
  ModalSheetPage(ModalTappable *closeButton, QWidget *title, QWidget *headerView,
                 std::vector<QWidget *> content, QWidget *parent = nullptr);

  ModalTappable *closeButton() const { return closeButton_; }
  QWidget *titleView() const { return title_; }
  QWidget *headerView() const { return headerView_; }
  zorpa_components::SliverScrollView *scrollView() const { return scroll_; }

  // The height the page wants at `width`: the header and all of its content.
  int preferredHeight(int width) const;

private:
  ModalTappable *closeButton_;
  QWidget *title_;
  QWidget *headerView_;
  QWidget *header_;
  zorpa_components::SliverScrollView *scroll_;
};

// The route of a Modal. Its presentation comes from the modal's type function, asked again
// each time the route is laid out, so that it follows the window width while it is open.
class ModalSheet : public ModalRouteView {
  Q_OBJECT
public:
  using TypeFunction = std::function<ModalType(QWidget *context)>;

  // Inner space between the sheet's rounded edge and its page.
  static constexpr int kInset = 8;

  ModalSheet(zorpa_components::Navigator &navigator, TypeFunction type);

  // Builds the page of `body` inside the sheet.
  void setBody(const ModalBody &body);
  ModalSheetPage *page() const { return page_; }
  // The presentation the sheet was last laid out with.
  SheetKind kind() const { return kind_; }

  QCoro::Task<std::any> show() { return push(); }

protected:
  QRect placementFor(const QSize &area) override;
  TransitionFunction transition() const override;
  runtime::Clock::Duration openDuration() const override;
  runtime::Clock::Duration closeDuration() const override;
  DragDismissDirection dragDirection() const override { return kind_.dragDismiss(); }

  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TypeFunction type_;
  SheetKind kind_;
  ModalSheetPage *page_ = nullptr;
  bool relayoutQueued_ = false;
};

} // namespace zorpa_modals
