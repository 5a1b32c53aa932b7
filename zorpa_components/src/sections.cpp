/*
 * Builds section headings from three pieces: a label with a fixed pixel size and demi-bold weight,
 * a wrapper that adds kSidePadding to the left and right of any child, and a row that puts action
 * widgets to the right of a heading. PaddedSectionHeader combines the heading and the wrapper.
 */
#include "zorpa_components/sections.h"

#include <QHBoxLayout>

namespace zorpa_components {

SectionHeader::SectionHeader(const QString &title, QWidget *parent) : QLabel(title, parent) {
  setObjectName(QStringLiteral("sectionHeader"));
  QFont headerFont = font();
  headerFont.setPixelSize(kTextSize);
  headerFont.setWeight(QFont::DemiBold);
  setFont(headerFont);
}

SectionPadding::SectionPadding(QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
  auto *layout = new QHBoxLayout(this);
  // Only horizontal margins are set, so vertical spacing is left to the caller.
  layout->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
  layout->addWidget(child);
}

PaddedSectionHeader::PaddedSectionHeader(const QString &title, QWidget *parent)
    : SectionPadding(new SectionHeader(title), parent) {}

SectionHeaderWithActions::SectionHeaderWithActions(const QString &title,
                                                   std::vector<QWidget *> actions, QWidget *parent)
    : QWidget(parent) {
  header_ = new SectionHeader(title);
  actions_ = new QWidget;
  auto *actionsRow = new QHBoxLayout(actions_);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(4);
  // The stretch comes before the actions, so it pushes them to the right edge of their row.
  actionsRow->addStretch(1);
  for (QWidget *action : actions) {
    actionsRow->addWidget(action);
  }
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(header_);
  // Stretch factor 1 gives the spare width to the actions widget, so the header keeps its size
  // hint at the left.
  layout->addWidget(actions_, 1);
}

} // namespace zorpa_components
