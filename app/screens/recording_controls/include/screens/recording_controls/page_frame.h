#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace zorpa_components {
class PageContainer;
}

namespace lorvo_app {

// The frame of a signed-in page: the signed-in header strip, then the page title and its back
// button above `body`. The back button runs `backAction`. Made inside the signed-in components'
// providers (NavigationBloc and UserBloc among them).
QWidget *signedInPageFrame(const QString &title, QWidget *body, std::function<void()> backAction,
                           QWidget *parent);

// The page container of a frame made by signedInPageFrame (for its title and back button).
zorpa_components::PageContainer *pageContainerOf(QWidget *frame);

// The header strip of the signed-in pages that have no page title (both home layouts).
QWidget *signedInHeader(QWidget *parent);

} // namespace lorvo_app
