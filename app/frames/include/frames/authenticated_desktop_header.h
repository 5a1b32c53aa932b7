#pragma once

#include "frames/desktop_header.h"
#include "frames/header_tappable.h"

#include "blocs/navigation/navigation_state.h"

#include <QLabel>
#include <QWidget>

#include <optional>

namespace lorvo_app {

// The account button of the signed-in header: the user's name (or "???"), which opens the
// account page, or goes back when the account page is shown. Finds NavigationBloc and UserBloc
// above its parent, so it is made inside their providers.
class AuthenticatedAccountButton : public HeaderTappable {
  Q_OBJECT
public:
  static inline const QString kNoName = QStringLiteral("???");

  AuthenticatedAccountButton(zorpa_components::Brightness brightness, QWidget *parent);

  // The whole name shown; nameLabel() shows it cut to its width when needed.
  QString shownName() const;
  QLabel *nameLabel() const { return nameLabel_; }

private:
  QLabel *nameLabel_ = nullptr;
};

// The header of the signed-in pages: feedback and account buttons at the right of the middle
// row, the settings button and a home button that opens the home page. The settings and home
// buttons always add a page to the navigation history. `navigationState` is the state of the
// page that shows the header; only a feedback state changes something (the feedback button then
// goes back). Finds NavigationBloc and UserBloc above its parent, so it is made inside their
// providers.
class AuthenticatedDesktopHeader : public QWidget {
  Q_OBJECT
public:
  AuthenticatedDesktopHeader(std::optional<NavigationState> navigationState, QWidget *parent);

  DesktopHeader *header() const { return header_; }
  HeaderTappable *feedbackButton() const { return feedbackButton_; }
  AuthenticatedAccountButton *accountButton() const { return accountButton_; }

private:
  DesktopHeader *header_ = nullptr;
  HeaderTappable *feedbackButton_ = nullptr;
  AuthenticatedAccountButton *accountButton_ = nullptr;
};

} // namespace lorvo_app
