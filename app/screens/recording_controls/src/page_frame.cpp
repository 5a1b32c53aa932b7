/*
 * Wraps page content in the signed-in desktop frame and header, giving each widget an object name
 * so it can be found. pageContainerOf returns a frame's page container: directly for an
 * AuthenticatedDesktopContainer, and by searching the children of any other widget.
 */
#include "screens/recording_controls/page_frame.h"

#include "frames/authenticated_desktop_container.h"
#include "frames/authenticated_desktop_header.h"

#include "zorpa_components/page_container.h"

namespace lorvo_app {

QWidget *signedInPageFrame(const QString &title, QWidget *body, std::function<void()> backAction,
                           QWidget *parent) {
  AuthenticatedDesktopContainerOptions options;
  options.title = title;
  options.body = body;
  options.backAction = std::move(backAction);
  auto *frame = new AuthenticatedDesktopContainer(std::move(options), parent);
  frame->setObjectName(QStringLiteral("pageFrame"));
  return frame;
}

zorpa_components::PageContainer *pageContainerOf(QWidget *frame) {
  if (auto *container = qobject_cast<AuthenticatedDesktopContainer *>(frame)) {
    return container->page();
  }
  // A null frame gives null. Any other widget is searched recursively for the first PageContainer
  // among its descendants.
  return frame ? frame->findChild<zorpa_components::PageContainer *>() : nullptr;
}

QWidget *signedInHeader(QWidget *parent) {
  auto *header = new AuthenticatedDesktopHeader(std::nullopt, parent);
  header->setObjectName(QStringLiteral("signedInHeader"));
  return header;
}

} // namespace lorvo_app
