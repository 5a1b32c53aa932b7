#include "screens/recording_controls/page_frame.h"

#include "zorpa_components/page_container.h"

#include <QVBoxLayout>

namespace lorvo_app {

QWidget *signedInPageFrame(const QString &title, QWidget *body, std::function<void()> backAction,
                           QWidget *parent) {
  zorpa_components::PageContainerOptions options;
  options.title = title;
  options.body = body;
  options.backAction = zorpa_components::PageHeaderBackAction{
      [backAction = std::move(backAction)](QWidget *) { backAction(); }};
  auto *frame = new zorpa_components::PageContainer(std::move(options), parent);
  frame->setObjectName(QStringLiteral("pageFrame"));
  return frame;
}

zorpa_components::PageContainer *pageContainerOf(QWidget *frame) {
  if (auto *page = qobject_cast<zorpa_components::PageContainer *>(frame)) {
    return page;
  }
  return frame ? frame->findChild<zorpa_components::PageContainer *>() : nullptr;
}

} // namespace lorvo_app

namespace lorvo_app {

QWidget *signedInHeader(QWidget *parent) {
  auto *strip = new QWidget(parent);
  strip->setObjectName(QStringLiteral("signedInHeader"));
  strip->setFixedHeight(36);
  return strip;
}

} // namespace lorvo_app
