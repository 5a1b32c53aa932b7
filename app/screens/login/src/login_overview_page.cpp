/*
 * Builds the signed-out start screen and the server choice behind it. LoginOverviewPage waits for
 * the app settings, then shows a progress indicator, the terms page or the overview with the
 * instance card and sign-in buttons. The overview reads the backend's server config once, when it
 * is built. Tapping the instance card opens ChangeServerConfigModal: choose() offers the built-in
 * server or a custom URL, and open() passes any choice to the ServerConfigBloc. When the config
 * names an SSO provider, signInWithSSO starts a local redirect listener and builds the provider's
 * sign-in URL from the listener's callback; runSignOn then opens the browser, waits for the
 * session, hands it to the login controller and stops the listener on each exit.
 */
#include "screens/login/login_overview_page.h"

#include "screens/common/screen_parts.h"
#include "screens/common/settings_change.h"
#include "screens/common/welcome_lorvo_text.h"

#include "blocs/navigation/navigation_bloc.h"
#include "blocs/server_config/server_config_bloc.h"
#include "frames/desktop_container.h"
#include "frames/desktop_header.h"
#include "lorvo_components/lorvo_icons.h"
#include "lorvo_db/app_settings_builder.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"
#include "runtime/tasks.h"
#include "zorpa_auth/oauth2_redirect_server.h"
#include "zorpa_auth/zorpa_auth_bloc.h"
#include "zorpa_components/button.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/tiles.h"
#include "zorpa_components/toast.h"
#include "zorpa_modals/get_text_modal.h"
#include "zorpa_modals/info_modal.h"
#include "zorpa_modals/modal_route.h"
#include "zorpa_utils/routing.h"

#include <QFrame>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

// Category for the info messages of both single sign-on functions below.
Q_LOGGING_CATEGORY(lcLogin, "lorvo.screens.login")

namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using lorvo_server::ServerConfig;
using lorvo_server::ServerConfigSettings;
using zorpa_components::TextStyle;
namespace parts = screen_parts;

// The header strip with the settings button, which opens the signed-out settings page. The header
// takes the brightness of the root the page is placed under.
QWidget *headerStrip(QWidget *context) {
  // The settings action captures this bloc by reference, so the bloc found above `context` has to
  // outlive the strip.
  auto &navigation = LoginNavigationBloc::of(context);
  auto *strip = new DesktopHeaderStrip;
  strip->setHeader(new DesktopHeader(DesktopHeaderOptions{
      .settingsAction = [&navigation] { navigation.changeState(LoginState::settings); }}));
  return strip;
}

// A page of the header strip, a scroll area and a block at the bottom.
void layOut(QWidget *page, QWidget *scrolled, QWidget *bottom) {
  // The page gets no margins of its own, and the background fills it. The header, the scroll area
  // and the bottom block then stack inside the background with no spacing between them.
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *background = new parts::PageBackground(page);
  outer->addWidget(background);
  auto *layout = new QVBoxLayout(background);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(headerStrip(page));
  // The scrolled content is width-limited and padded by a 16 px gap at the top and at the bottom.
  auto *scroll = new zorpa_components::SliverScrollView(
      {new zorpa_components::SliverGap(16), new zorpa_components::LimitedSliverPadded(scrolled),
       new zorpa_components::SliverGap(16)});
  // Stretch factor 1 gives the scroll area all the height that the header and the bottom block
  // leave, so the bottom block stays at the foot of the page.
  layout->addWidget(scroll, 1);
  // The bottom block is centred, capped at kMaxContentWidth and inset by 16 px at the sides and
  // bottom and 8 px at the top.
  layout->addWidget(new zorpa_components::LimitedContainerPadded(
      bottom, zorpa_components::kMaxContentWidth, std::nullopt, Qt::AlignCenter,
      QMargins(16, 8, 16, 16)));
}

QWidget *divider() {
  auto *line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setObjectName(QStringLiteral("ssoDivider"));
  return line;
}

// The label is "Mit <provider name> anmelden". With no provider name both spaces remain, giving
// "Mit  anmelden". The config is copied into the tap handler. The auth bloc is held by reference,
// so it must outlive the button.
QWidget *ssoButton(const ServerConfig &config, QWidget *context) {
  const auto &auth = zorpa_auth::ZorpaAuthBloc::of(context);
  auto *button = new zorpa_components::Button(
      QStringLiteral("Mit ") + QString::fromStdString(config.ssoProviderName.value_or("")) +
          QStringLiteral(" anmelden"),
      icon(Glyph::personOutline), [&auth, config] { signInWithSSO(auth, config); },
      zorpa_components::ButtonType::secondary);
  button->setObjectName(QStringLiteral("ssoSignInButton"));
  return button;
}

QWidget *instanceCard(const ServerConfig &config, QWidget *context) {
  auto &serverConfig = ServerConfigBloc::of(context);
  auto *title = parts::label(LoginOverviewPage::instanceTitle(config));
  title->setObjectName(QStringLiteral("instanceTitle"));
  QWidget *subtitle = nullptr;
  // Only a custom instance shows its API URL under the title.
  if (config.key == ServerConfig::kCustomKey) {
    auto *url = parts::label(QStringLiteral("URL: ") + QString::fromStdString(config.apiUrl));
    url->setObjectName(QStringLiteral("instanceUrl"));
    subtitle = parts::column({url});
  }
  // The handler holds a guarded pointer to the card rather than the raw pointer, so a tap that
  // arrives after the card is destroyed opens nothing. The card is also the context the modal
  // opens on.
  QPointer<QWidget> self;
  auto *card =
      new zorpa_components::TileCard(parts::column({title}), subtitle, nullptr, nullptr, true);
  self = card;
  card->tile()->setOnTap([&serverConfig, self] {
    if (self) {
      // The tap does not wait for the choice; the modal task runs on its own.
      runtime::fireAndForget(ChangeServerConfigModal(serverConfig).open(self), "the server choice");
    }
  });
  card->tile()->setObjectName(QStringLiteral("instanceCard"));
  return card;
}

QWidget *overview(QWidget *page) {
  auto &navigation = LoginNavigationBloc::of(page);
  // A copy taken once: the title, the URL line and the presence of the SSO button all come from
  // this snapshot.
  const ServerConfig config = lorvo_server::LorvoBackendBloc::of(page).config();
  auto *content = new QWidget(page);
  auto *scrolled = parts::column(
      {new WelcomeLorvoHeader,
       parts::label(QStringLiteral("Wählen sie ihre Lorvo-Instanz aus. Dies ist der "
                                   "Lorvo-Server, mit dem sich ihre App verbinden soll.")),
       instanceCard(config, page)},
      16);
  std::vector<QWidget *> bottom;
  // The same test as in signInWithSSO. Without a non-empty provider there is no SSO button and no
  // divider, and the bottom block holds only the two e-mail buttons.
  if (config.ssoProvider && !config.ssoProvider->empty()) {
    bottom.push_back(ssoButton(config, page));
    bottom.push_back(divider());
  }
  auto *signIn = new zorpa_components::Button(
      QStringLiteral("Mit Email anmelden"), icon(Glyph::email),
      [&navigation] { navigation.changeState(LoginState::signInEmail); },
      zorpa_components::ButtonType::secondary);
  signIn->setObjectName(QStringLiteral("signInEmailButton"));
  auto *signUp = new zorpa_components::Button(
      QStringLiteral("Neues Konto erstellen"), icon(Glyph::plus),
      [&navigation] { navigation.changeState(LoginState::signUpEmail); },
      zorpa_components::ButtonType::primary);
  signUp->setObjectName(QStringLiteral("signUpEmailButton"));
  bottom.push_back(signIn);
  bottom.push_back(signUp);
  content->setObjectName(QStringLiteral("loginOptions"));
  // The bottom buttons are stacked in this order (SSO, divider, sign in, sign up) with 8 px
  // between them.
  layOut(content, scrolled, parts::column(bottom, 8));
  return content;
}

// All parameters are taken by value, so they live in the coroutine frame after signInWithSSO has
// returned. The shared pointer keeps the listener alive for the whole sign-on.
QCoro::Task<> runSignOn(std::shared_ptr<zorpa_auth::OAuth2RedirectServer> server,
                        zorpa_auth::ZorpaAuthLoginController login, std::string signInUrl) {
  try {
    QCoro::Task<bool> launch = zorpa_utils::Routing::launchUrl(std::move(signInUrl));
    const bool launched = co_await std::move(launch);
    // When the browser did not open, the listener is stopped and the task ends without waiting on
    // server->result().
    if (!launched) {
      qCInfo(lcLogin) << "The browser could not be opened for single sign-on";
      server->stop();
      co_return;
    }
    // Suspends until the listener produces a session, then passes it to the login controller.
    zorpa_auth::AuthSession session = co_await server->result();
    co_await login.internalHandleSignIn(std::move(session));
  } catch (const std::exception &error) {
    qCInfo(lcLogin) << "Single sign-on failed:" << error.what();
  }
  server->stop();
}

} // namespace

// A config with the custom key gets the "Benutzerdefiniert" title with its key in parentheses;
// every other config shows its name.
QString LoginOverviewPage::instanceTitle(const ServerConfig &config) {
  if (config.key == ServerConfig::kCustomKey) {
    return QStringLiteral("Instanz: Benutzerdefiniert (") + QString::fromStdString(config.key) +
           QStringLiteral(")");
  }
  return QStringLiteral("Instanz: ") + QString::fromStdString(config.name);
}

LoginOverviewPage::LoginOverviewPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginOverviewPage"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The builder hands its callback the settings, or nullopt. Without settings it shows a spinner.
  // While the terms are not accepted it shows the terms page. Otherwise it shows the overview,
  // built for the context the builder passes.
  layout->addWidget(new lorvo_db::AppSettingsBuilder(
      [](QWidget *context, const std::optional<lorvo_db::AppSettings> &settings) -> QWidget * {
        if (!settings) {
          return parts::centredProgress();
        }
        if (!settings->acceptedAppTerms) {
          return new AcceptTermsPage(context);
        }
        return overview(context);
      },
      this));
}

// Accepting only writes acceptedAppTerms = true through changeAppSettings. This page makes no
// navigation call of its own.
AcceptTermsPage::AcceptTermsPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("acceptTermsPage"));
  auto &settings = lorvo_db::AppSettingsBloc::of(this);
  auto *note = parts::label(
      QStringLiteral("Wenn Sie mit der Nutzung von Lorvo unter den beschriebenen Bedingungen "
                     "einverstanden sind, klicken Sie bitte auf „Akzeptieren“."));
  note->setAlignment(Qt::AlignCenter);
  // The settings bloc is captured by reference and must outlive the button.
  auto *accept = new zorpa_components::Button(
      QStringLiteral("Akzeptieren"), zorpa_components::icons::check,
      [&settings] { changeAppSettings(settings, {.acceptedAppTerms = true}); },
      zorpa_components::ButtonType::primary);
  accept->setObjectName(QStringLiteral("acceptTermsButton"));
  layOut(this, new WelcomeLorvoText, parts::column({note, accept}, 12));
}

// Builds the chooser modal with two tiles. The built-in tile pops at once with that server's key
// and no URL. The custom tile first asks for an API URL. The result is whatever the modal's open()
// yields for those popped values.
QCoro::Task<std::optional<ServerConfigSettings>> ChangeServerConfigModal::choose(QWidget *context) {
  zorpa_modals::InfoModal modal{
      QStringLiteral("Server-Instanz auswählen"),
      [](QWidget *) -> QWidget * {
        std::vector<QWidget *> tiles;
        auto tile = [](const QString &title, const QString &name,
                       std::function<void(QWidget *)> onTap) {
          zorpa_components::TileOptions options;
          options.title = zorpa_components::tileText(title);
          options.showArrow = true;
          auto *row = new zorpa_components::Tile(options);
          row->setObjectName(name);
          // Each tile guards its own pointer, so a tap after the row is destroyed does nothing.
          // The live row is passed on as the context for popping the route.
          QPointer<QWidget> self(row);
          row->setOnTap([self, onTap] {
            if (self) {
              onTap(self);
            }
          });
          return row;
        };
        const ServerConfig builtIn = ServerConfig::builtIn();
        tiles.push_back(tile(
            QString::fromStdString(builtIn.name), QStringLiteral("builtInServerTile"),
            [key = builtIn.key](QWidget *from) {
              zorpa_modals::ModalRouteView::popRoute(from, ServerConfigSettings{key, std::nullopt});
            }));
        tiles.push_back(tile(
            QStringLiteral("Benutzerdefinierter Server"), QStringLiteral("customServerTile"),
            [](QWidget *from) {
              runtime::fireAndForget(
                  [](QPointer<QWidget> tileView) -> QCoro::Task<> {
                    const zorpa_modals::GetTextModal modal{
                        QStringLiteral("API-URL eingeben"), QString(),
                        zorpa_modals::ModalType::dialog, QStringLiteral("API-URL")};
                    const std::optional<QString> entered = co_await modal.open(tileView);
                    // The tile may have been destroyed while the text modal was open. Cancelled or
                    // empty input returns without popping, which leaves the chooser open.
                    if (!tileView || !entered || entered->isEmpty()) {
                      co_return;
                    }
                    const std::string address = entered->toStdString();
                    // A rejected address shows a toast and also leaves the chooser open, so
                    // another choice can be made.
                    if (!lorvo_server::isAcceptableBackendUrl(address)) {
                      zorpa_components::ToastBuilder::showSimpleToast(
                          tileView, QStringLiteral("Ungültige Server-Adresse"),
                          QStringLiteral("Die API-URL muss mit https:// beginnen (http:// nur für "
                                         "diesen Rechner)."));
                      co_return;
                    }
                    // Closes the chooser with the custom key and the entered address as the
                    // result.
                    zorpa_modals::ModalRouteView::popRoute(
                        tileView, ServerConfigSettings{ServerConfig::kCustomKey, address});
                  }(from),
                  "the custom server address");
            }));
        auto *column = parts::column(tiles);
        column->setObjectName(QStringLiteral("serverChoice"));
        return column;
      },
      zorpa_modals::ModalType::mobileBottomSheetAndDesktopDialog};
  std::optional<ServerConfigSettings> chosen = co_await modal.open<ServerConfigSettings>(context);
  co_return chosen;
}

QCoro::Task<> ChangeServerConfigModal::open(QWidget *context) const {
  // The bloc reference is copied into the coroutine frame before the first suspension.
  // instanceCard calls open() on a temporary modal object, which is destroyed while this coroutine
  // waits, so after the co_await only this local is used.
  ServerConfigBloc &bloc = serverConfigBloc_;
  const std::optional<ServerConfigSettings> chosen = co_await choose(context);
  // A dismissed chooser yields nullopt and leaves the server settings unchanged.
  if (chosen) {
    co_await bloc.updateSettings(*chosen);
  }
}

void signInWithSSO(const zorpa_auth::ZorpaAuthBloc &authBloc, const ServerConfig &serverConfig) {
  // Without a non-empty provider, single sign-on does nothing.
  if (!serverConfig.ssoProvider || serverConfig.ssoProvider->empty()) {
    return;
  }
  auto server = std::make_shared<zorpa_auth::OAuth2RedirectServer>();
  std::string callback;
  try {
    // start() returns the callback address that the sign-in URL points the provider back to. If it
    // throws, the failure is logged and no browser is opened.
    callback = server->start();
  } catch (const std::exception &error) {
    qCInfo(lcLogin) << "Single sign-on could not start its listener:" << error.what();
    return;
  }
  // The controller is copied so that runSignOn can own its copy.
  const zorpa_auth::ZorpaAuthLoginController login = authBloc.loginController();
  std::string url = login.createOauth2SignInUrl(callback, *serverConfig.ssoProvider);
  // Ownership of the listener moves into the sign-on task, which stops it when it ends.
  runtime::fireAndForget(runSignOn(std::move(server), login, std::move(url)), "the single sign-on");
}

} // namespace lorvo_app
