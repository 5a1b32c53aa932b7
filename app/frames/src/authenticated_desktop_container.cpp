/*
 * Stacks the signed-in header strip above a page container in a column with no margins or spacing.
 * The navigation state given in the options goes to the header, and the rest of the options go to
 * the page container.
 */
#include "frames/authenticated_desktop_container.h"

#include "frames/desktop_container.h"

#include "blocs/navigation/navigation_bloc.h"

#include <QVBoxLayout>

namespace lorvo_app {

AuthenticatedDesktopContainer::AuthenticatedDesktopContainer(
    AuthenticatedDesktopContainerOptions options, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("authenticatedDesktopContainer"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *strip = new DesktopHeaderStrip(this);
  header_ = new AuthenticatedDesktopHeader(options.navigationState, strip);
  strip->setHeader(header_);
  column->addWidget(strip);

  zorpa_components::PageContainerOptions page;
  page.title = options.title;
  page.actions = std::move(options.actions);
  page.body = options.body;
  // With no callback from the caller, the back button makes the NavigationBloc found from the
  // tapped widget go back.
  page.backAction = zorpa_components::PageHeaderBackAction{
      [back = std::move(options.backAction)](QWidget *context) {
        if (back) {
          back();
        } else {
          NavigationBloc::of(context).goBack();
        }
      }};
  page_ = new zorpa_components::PageContainer(std::move(page), this);
  // Stretch 1 gives the page every pixel of height the fixed-height strip leaves.
  column->addWidget(page_, 1);
}

} // namespace lorvo_app
