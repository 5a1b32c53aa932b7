#include "zorpa_modals/modal_sheet.h"

#include "zorpa_modals/modal_tappable.h"
#include "zorpa_modals/sheet_layout.h"

#include "zorpa_components/kit_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zorpa_modals {

namespace {
int heightAt(const QWidget *widget, int width) {
  const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
  return height >= 0 ? height : widget->sizeHint().height();
}
} // namespace

ModalSheetPage::ModalSheetPage(ModalTappable *closeButton, QWidget *title, QWidget *headerView,
                               std::vector<QWidget *> content, QWidget *parent)
    : QWidget(parent), closeButton_(closeButton), title_(title), headerView_(headerView) {
  setObjectName(QStringLiteral("modalSheetPage"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("modalHeader"));
  auto *lines = new QVBoxLayout(header_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(closeButton_, 0, Qt::AlignTop);
  if (title_ != nullptr) {
    row->addWidget(title_, 1, Qt::AlignVCenter);
  } else {
    row->addStretch(1);
  }
  lines->addLayout(row);
  if (headerView_ != nullptr) {
    headerView_->setObjectName(headerView_->objectName().isEmpty()
                                   ? QStringLiteral("modalHeaderView")
                                   : headerView_->objectName());
    // The header's actions stand on a line of their own below the title, at its end: beside
    // it, a long title and the actions' words would cut each other in a narrow sheet.
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    actions->addWidget(headerView_, 0, Qt::AlignVCenter);
    lines->addLayout(actions);
  }
  column->addWidget(header_);
  scroll_ = new zorpa_components::SliverScrollView(std::move(content));
  scroll_->setObjectName(QStringLiteral("modalContent"));
  column->addWidget(scroll_, 1);
}

int ModalSheetPage::preferredHeight(int width) const {
  // The column never gives the scroll view less than its minimum (the room of its scroll bar),
  // however short the content is (a progress indicator alone): below that the header would be
  // squeezed.
  const int scrollMinimum = std::max(scroll_->minimumHeight(), scroll_->minimumSizeHint().height());
  return heightAt(header_, width) + std::max(heightAt(scroll_->content(), width), scrollMinimum);
}

ModalSheet::ModalSheet(zorpa_components::Navigator &navigator, TypeFunction type)
    : ModalRouteView(navigator), type_(std::move(type)) {
  setObjectName(QStringLiteral("modalSheet"));
  kind_ = toSheetKind(type_(this), this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(kInset, kInset, kInset, kInset);
}

void ModalSheet::setBody(const ModalBody &body) {
  page_ = body.buildModalSheetPage(this);
  layout()->addWidget(page_);
  // The content changes size when it is rebuilt (a stream delivers, entries are built); the
  // sheet is placed again then.
  page_->scrollView()->content()->installEventFilter(this);
}

QRect ModalSheet::placementFor(const QSize &area) {
  const SheetKind kind = toSheetKind(type_(this), this);
  if (!(kind == kind_)) {
    kind_ = kind;
    update();
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  return sheetGeometry(
      kind_, area,
      [this](int width) {
        if (page_ == nullptr) {
          return 2 * kInset;
        }
        // A little extra so that the content never needs a scroll bar for rounding alone.
        return page_->preferredHeight(width - 2 * kInset) + 2 * kInset + 1;
      },
      rtl);
}

TransitionFunction ModalSheet::transition() const {
  const SheetKind kind = kind_;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  return [kind, rtl](double t, bool closing, const QSizeF &size) {
    return sheetTransition(kind, t, closing, size, rtl);
  };
}

runtime::Clock::Duration ModalSheet::openDuration() const {
  return kind_.openDuration();
}

runtime::Clock::Duration ModalSheet::closeDuration() const {
  return kind_.closeDuration();
}

void ModalSheet::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const zorpa_components::DesignKitTheme &theme =
      zorpa_components::ComponentsContextExtension::designKitTheme(this);
  zorpa_components::paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                    kind_.shape(layoutDirection() == Qt::RightToLeft),
                                    theme.background,
                                    zorpa_components::BorderSide{theme.border, 1});
}

bool ModalSheet::eventFilter(QObject *watched, QEvent *event) {
  if (page_ != nullptr && watched == page_->scrollView()->content() &&
      event->type() == QEvent::LayoutRequest && !relayoutQueued_) {
    relayoutQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          relayoutQueued_ = false;
          relayout();
        },
        Qt::QueuedConnection);
  }
  return ModalRouteView::eventFilter(watched, event);
}

} // namespace zorpa_modals
