/*
 * Builds the account screen: a scrolling body with the user's name and e-mail, the current
 * session's ID and expiry, and a sign-out button, inside the authenticated desktop container with
 * a refresh action in its header. The two detail blocks are built from the user subject of
 * UserBloc and the session subject of the auth API controller, and show a centred progress
 * indicator until a value is there. Both blocs are looked up from the page in its constructor, so
 * the page must already be placed below them. Sign-out and refresh run as fire-and-forget tasks.
 */
#include "screens/account/account_page.h"

#include "screens/common/screen_parts.h"

#include "blocs/user/user_bloc.h"
#include "frames/authenticated_desktop_container.h"
#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_auth/zorpa_auth_bloc.h"
#include "zorpa_components/button.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/page_container.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/tiles.h"
#include "zorpa_components/toast.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcAccount, "lorvo.screens.account")

namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
namespace parts = screen_parts;

// The value label can be selected with the mouse and gets `name` as its object name, so it can be
// found by that name; the two other card slots are passed null.
QWidget *valueCard(const QString &title, const QString &value, const QString &name) {
  auto *trailing = parts::label(value);
  trailing->setObjectName(name);
  trailing->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *card =
      new zorpa_components::TileCard(zorpa_components::tileText(title), nullptr, trailing, nullptr);
  return card;
}

// The builder's callback maps the current user value to the widget shown: a spinner while the
// optional is empty, otherwise a header and two value cards spaced 8 apart.
QWidget *userDetails(UserBloc &users) {
  auto *details = new zorpa_utils::DataSubjectBuilder<std::optional<lorvo_server::AuthUser>>(
      users.user, [](QWidget *, const std::optional<lorvo_server::AuthUser> &user) -> QWidget * {
        if (!user) {
          return parts::centredProgress();
        }
        return parts::column(
            {new zorpa_components::SectionHeader(QStringLiteral("Details")),
             valueCard(QStringLiteral("Name"), QString::fromStdString(user->name),
                       QStringLiteral("accountName")),
             valueCard(QStringLiteral("E-Mail"), QString::fromStdString(user->email),
                       QStringLiteral("accountEmail"))},
            8);
      });
  details->setObjectName(QStringLiteral("accountDetails"));
  return details;
}

// Same pattern as userDetails, driven by the auth session state: a spinner while it has no
// session, otherwise the session ID and its expiry as formatted by expiryText.
QWidget *sessionDetails(zorpa_auth::ZorpaAuthApiController &auth) {
  auto *session = new zorpa_utils::DataSubjectBuilder<zorpa_auth::AuthSessionState>(
      auth.session(), [](QWidget *, const zorpa_auth::AuthSessionState &state) -> QWidget * {
        if (!state.session()) {
          return parts::centredProgress();
        }
        return parts::column(
            {new zorpa_components::SectionHeader(QStringLiteral("Aktuelle Session")),
             valueCard(QStringLiteral("ID"), QString::fromStdString(state.session()->id),
                       QStringLiteral("accountSessionId")),
             valueCard(QStringLiteral("Gültig bis"),
                       AccountPage::expiryText(state.session()->expiresAt),
                       QStringLiteral("accountSessionExpiry"))},
            8);
      });
  session->setObjectName(QStringLiteral("accountSession"));
  return session;
}

// The page arrives as a QPointer because the await may outlast it. The toast appears only if the
// page still exists after refreshData. A failure is logged at info level and ends the task without
// a toast, so the exception never reaches fireAndForget.
QCoro::Task<> refresh(UserBloc &users, QPointer<QWidget> page) {
  try {
    co_await users.refreshData();
  } catch (const std::exception &error) {
    qCInfo(lcAccount) << "Refreshing the account failed:" << error.what();
    co_return;
  }
  if (page) {
    zorpa_components::ToastBuilder::showAutoCloseToast(
        page, QStringLiteral("Account Daten aktualisiert"),
        {.type = zorpa_components::ToastType::info,
         .autoCloseDuration = std::chrono::milliseconds(1000)});
  }
}

// The container gets the body and the single refresh action and takes `parent` as its parent. The
// page's layout then holds it.
QWidget *accountFrame(QWidget *body, QWidget *refreshAction, QWidget *parent) {
  return new AuthenticatedDesktopContainer(
      AuthenticatedDesktopContainerOptions{.title = QStringLiteral("Account"),
                                           .actions = {refreshAction},
                                           .navigationState = AccountNavigationState{},
                                           .body = body},
      parent);
}

} // namespace

// The formatting comes entirely from DateTime::toString. No time-zone conversion happens here.
QString AccountPage::expiryText(const lorvo_server::DateTime &expiresAt) {
  return QString::fromStdString(expiresAt.toString());
}

AccountPage::AccountPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("accountPage"));
  UserBloc &users = UserBloc::of(this);
  auto &auth = zorpa_auth::ZorpaAuthBloc::of(this);
  // The login controller is copied by value into the sign-out lambda, so the button keeps its own
  // controller and does not rely on this local later.
  const zorpa_auth::ZorpaAuthLoginController login = auth.loginController();

  auto *signOut = new zorpa_components::Button(
      QStringLiteral("Abmelden"), icon(Glyph::logout),
      [login] { runtime::fireAndForget(login.signOut(), "signing out"); },
      zorpa_components::ButtonType::outline);
  signOut->setObjectName(QStringLiteral("accountSignOutButton"));

  auto *body = new zorpa_components::SliverScrollView(
      {new zorpa_components::SliverGap(16),
       new zorpa_components::LimitedSliverPadded(userDetails(users)),
       new zorpa_components::SliverGap(24),
       new zorpa_components::LimitedSliverPadded(sessionDetails(auth.apiController())),
       new zorpa_components::SliverGap(24), new zorpa_components::LimitedSliverPadded(signOut),
       new zorpa_components::SliverGap(32)});

  // The refresh lambda captures a QPointer instead of `this`, so a refresh still running after the
  // page is destroyed sees null and skips the toast. `users` is captured by reference, so that
  // bloc must outlive the button.
  QPointer<QWidget> self(this);
  auto *refreshAction = new zorpa_components::PageHeaderSymbolAction(
      zorpa_components::icons::refresh,
      zorpa_components::ComponentsContextExtension::cl(this).refresh(), [&users, self] {
        runtime::fireAndForget(refresh(users, self), "refreshing the account");
      });
  refreshAction->setObjectName(QStringLiteral("accountRefreshButton"));

  // Zero margins let the container fill the page edge to edge.
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(accountFrame(body, refreshAction, this));
}

} // namespace lorvo_app
