// The signed-out pages as a user drives them against the development backend: the terms, the
// server choice, single sign-on through the loopback listener, e-mail sign-in and sign-up.
#include "screen_fixture.h"

#include "screens/login/login_overview_page.h"
#include "screens/login/sign_in_email_page.h"
#include "screens/login/sign_up_email_page.h"

#include "blocs/server_config/server_config_bloc.h"
#include "frames/markdown_asset_page.h"
#include "zorpa_auth_ui/sign_in_email_bloc.h"
#include "zorpa_auth_ui/sign_up_email_bloc.h"
#include "zorpa_components/alert.h"
#include "zorpa_components/button.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/tappable_text_span.h"
#include "zorpa_components/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace lorvo_app::screen_test {
namespace {

using testing_support::drainEvents;
using testing_support::runTask;
namespace paths = dev_backend::paths;

// Fixture for the signed-out pages. Each page is shown with the login core's bloc definers against
// the development backend.
class LoginPagesTest : public ScreenTest {
public:
  // Builds fresh cores and a login core, then shows Page, which must take a parent widget.
  template <typename Page> void showPage() {
    buildCores();
    auto login = loginCore();
    show(definers(login->blocDefiners()), [](QWidget *parent) { return new Page(parent); });
  }

  QString text(const QString &name) const {
    auto *label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }

  // Types by setting the line edit's text and draining events, so the page's bindings see the
  // value before the next step.
  void type(const QString &field, const QString &value) {
    auto *input = find<zorpa_components::StyledTextfield>(field);
    ASSERT_NE(input, nullptr) << field.toStdString();
    input->lineEdit()->setText(value);
    drainEvents();
  }

  // Reads the session from the server core's auth bloc, which is the same state the keychain
  // checks rely on.
  bool signedIn() const {
    return serverCore->authBloc->apiController().session().value().isSignedIn();
  }

  // Returns an empty string while no alert or subtitle exists, so waitFor comparisons keep polling
  // instead of crashing.
  QString alertText() const {
    auto *alert = find<zorpa_components::Alert>("loginErrorAlert");
    return alert && alert->subtitleLabel() ? alert->subtitleLabel()->text() : QString();
  }

  // Enters `address` in the server choice's text modal and confirms it.
  void enterCustomServer(const QString &address) {
    // The text modal is looked up under the navigator, since it is pushed there rather than built
    // inside the page.
    tap("instanceCard");
    tap("customServerTile");
    auto *field = navigator()->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    // The field says what it wants.
    auto *body = navigator()->findChild<QWidget *>("getTextModalBody");
    ASSERT_NE(body, nullptr);
    QStringList labels;
    for (auto *label : body->findChildren<QLabel *>()) {
      labels.push_back(label->text());
    }
    // The field must be labelled for an API URL, not with a generic "Text" label.
    EXPECT_TRUE(labels.contains("API-URL")) << labels.join(", ").toStdString();
    EXPECT_FALSE(labels.contains("Text")) << labels.join(", ").toStdString();
    field->setText(address);
    // Emitting returnPressed confirms the value the same way Enter in the field would.
    emit field->returnPressed();
    settle();
  }
};

// A first start shows only the terms. After acceptance the login options appear and the flag is
// saved in the settings.
TEST_F(LoginPagesTest, TheTermsComeFirstAndStayAcceptedAfterARestart) {
  showPage<LoginOverviewPage>();
  ASSERT_NE(find("acceptTermsPage"), nullptr);
  EXPECT_EQ(find("signInEmailButton"), nullptr);
  tap("acceptTermsButton");
  EXPECT_TRUE(waitFor([&] { return find("signInEmailButton") != nullptr; }));
  EXPECT_EQ(find("acceptTermsPage"), nullptr);
  EXPECT_TRUE(settings().acceptedAppTerms);

  // A new start on the same machine goes straight to the login options.
  closeWindow();
  // The cores are dropped in reverse order of building and rebuilt by showPage. The accepted flag
  // must survive in stored settings for the terms to be skipped.
  loginCore_.reset();
  serverCore.reset();
  appCore.reset();
  showPage<LoginOverviewPage>();
  EXPECT_EQ(find("acceptTermsPage"), nullptr);
  EXPECT_NE(find("signUpEmailButton"), nullptr);
}

TEST_F(LoginPagesTest, TheBuiltInInstanceOffersSingleSignOn) {
  buildCores();
  // The terms are accepted before the page is shown, so the overview opens straight on the login
  // options.
  acceptTerms();
  auto login = loginCore();
  show(definers(login->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); });
  EXPECT_EQ(text("instanceTitle"), "Instanz: Halvern (KVOLL)");
  // The built-in instance shows no URL line.
  EXPECT_EQ(find("instanceUrl"), nullptr);
  auto *sso = find<zorpa_components::Button>("ssoSignInButton");
  ASSERT_NE(sso, nullptr);
  EXPECT_EQ(sso->label(), "Mit KVOLL-SSO anmelden");
  tap("signInEmailButton");
  // The buttons only change the login navigation state; the test reads that state rather than any
  // page.
  EXPECT_EQ(login->loginNavigationBloc->state.value(), LoginState::signInEmail);
  tap("signUpEmailButton");
  EXPECT_EQ(login->loginNavigationBloc->state.value(), LoginState::signUpEmail);
}

TEST_F(LoginPagesTest, ACustomHttpsAddressIsStoredAndAnHttpOneRefused) {
  struct Case {
    QString address;
    bool accepted;
  };
  // Only an https address is accepted. Plain http, another scheme, and a bare host with no scheme
  // are all refused.
  const Case cases[] = {
      {"http://api.example.org", false},
      {"ftp://api.example.org", false},
      {"api.example.org", false},
      {"https://api.example.org", true},
  };
  buildCores();
  acceptTerms();
  auto login = loginCore();
  show(definers(login->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); });
  for (const auto &c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    // The stored value is read before each try, so a refused address can be shown to leave it
    // untouched.
    const std::string before =
        runTask(preferences->getString("lorvo_app_server_config_v1.server_config")).value_or("");
    enterCustomServer(c.address);
    // A refused address keeps the choice open with an error toast, changes nothing stored, and the
    // modal is popped for the next case.
    if (!c.accepted) {
      const auto titles = toastTitles();
      EXPECT_NE(std::find(titles.begin(), titles.end(), "Ungültige Server-Adresse"), titles.end());
      QWidget *customTile = find("customServerTile");
      ASSERT_NE(customTile, nullptr) << "the choice stays open";
      // The staying error toast leaves the row free for another try.
      const QRect row(customTile->mapToGlobal(QPoint(0, 0)), customTile->size());
      for (auto *toast : page()->window()->findChildren<zorpa_components::GlassyToast *>()) {
        const QRect shown(toast->mapToGlobal(QPoint(0, 0)), toast->size());
        EXPECT_FALSE(shown.intersects(row)) << "toast covers the custom server row";
      }
      EXPECT_EQ(
          runTask(preferences->getString("lorvo_app_server_config_v1.server_config")).value_or(""),
          before);
      navigator()->pop();
      settle();
      continue;
    }
    EXPECT_EQ(find("customServerTile"), nullptr);
    // The bloc is polled, because storing and publishing the new choice happens after the modal
    // closes.
    EXPECT_TRUE(waitFor([&] {
      return appCore->serverConfigBloc->settings.value() ==
             std::optional(lorvo_server::ServerConfigSettings{"custom", "https://api.example.org"});
    }));
    // The stored JSON is parsed on both sides, so only keys and values are compared.
    EXPECT_EQ(nlohmann::json::parse(
                  *runTask(preferences->getString("lorvo_app_server_config_v1.server_config"))),
              nlohmann::json::parse(
                  R"({"serverKey": "custom", "customApiUrl": "https://api.example.org"})"));
  }
  // The start-up builds a server core for the new choice; the overview shows it.
  buildServerCore(appCore->serverConfigBloc->settings.value());
  auto nextLogin = loginCore();
  show(definers(nextLogin->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); });
  EXPECT_EQ(text("instanceTitle"), "Instanz: Benutzerdefiniert (custom)");
  EXPECT_EQ(text("instanceUrl"), "URL: https://api.example.org");
  EXPECT_EQ(find("ssoSignInButton"), nullptr);
}

TEST_F(LoginPagesTest, AnEmptyAddressKeepsTheChoiceOpenAndTheBuiltInInstanceIsStoredAgain) {
  buildCores();
  acceptTerms();
  auto login = loginCore();
  show(definers(login->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); });
  // An empty address does not close the choice, so the built-in tile can still be tapped.
  enterCustomServer("");
  EXPECT_NE(find("builtInServerTile"), nullptr);
  std::vector<std::optional<lorvo_server::ServerConfigSettings>> published;
  // The listener lives as long as lifetime and records only changes made after it subscribes, so
  // exactly one value is expected from the tap.
  runtime::Lifetime lifetime;
  appCore->serverConfigBloc->settings.listenChanges(
      lifetime, [&](const auto &value) { published.push_back(value); });
  tap("builtInServerTile");
  EXPECT_TRUE(waitFor([&] { return published.size() == 1; }));
  // Choosing the built-in instance publishes its key with no custom URL.
  EXPECT_EQ(published[0],
            std::optional(lorvo_server::ServerConfigSettings{"halvern-kvoll", std::nullopt}));
}

TEST_F(LoginPagesTest, SingleSignOnOpensTheBrowserAndSignsInThroughTheLoopbackListener) {
  buildCores();
  acceptTerms();
  auto login = loginCore();
  show(definers(login->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); });
  tap("ssoSignInButton");
  ASSERT_TRUE(waitFor([&] { return !urlOpener->opened().empty(); }));
  const QUrl opened = urlOpener->opened().front();
  EXPECT_EQ(opened.toString(QUrl::RemoveQuery),
            QString::fromStdString(backend.baseUrl()) + "/auth/v1/oauth2/sign-in/kvoll");
  const QUrl callback(QUrlQuery(opened).queryItemValue("callbackURL", QUrl::FullyDecoded));
  EXPECT_EQ(callback.host(), "127.0.0.1");
  EXPECT_EQ(callback.path(), "/callback");
  // Opening the browser alone does not sign in; the session arrives only once the listener is
  // reached.
  EXPECT_FALSE(signedIn());

  // The browser follows the provider's redirect to the listener.
  QNetworkAccessManager browser;
  std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(opened)));
  ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  ASSERT_TRUE(waitFor([&] { return signedIn(); }));
  EXPECT_TRUE(keychain->items().count("lorvo_app_credentials_v1.lorvo_auth_session") == 1);
}

TEST_F(LoginPagesTest, ASignOnTheProviderRefusesChangesNothing) {
  // The provider error is set before the cores are built. After the browser step there is no
  // sign-in, the button stays, and no toast appears.
  backend.setSsoError("access_denied");
  buildCores();
  acceptTerms();
  auto login = loginCore();
  show(definers(login->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); });
  tap("ssoSignInButton");
  ASSERT_TRUE(waitFor([&] { return !urlOpener->opened().empty(); }));
  QNetworkAccessManager browser;
  std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(urlOpener->opened().front())));
  ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
  settle();
  EXPECT_FALSE(signedIn());
  EXPECT_NE(find("ssoSignInButton"), nullptr);
  EXPECT_TRUE(toastTitles().empty());
}

TEST_F(LoginPagesTest, SignInByEmailAndTheWrongPasswordText) {
  struct Case {
    QString email;
    QString password;
    QString expectedError;
  };
  // Empty fields fail before any request is sent, while a wrong password makes one sign-in request
  // and shows the server's error text.
  const Case cases[] = {
      {"", "", "E-Mail und Passwort dürfen nicht leer sein."},
      {kEmail, "wrong password", "Deine E-Mail oder dein Passwort ist ungültig."},
  };
  showPage<SignInEmailPage>();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    // The log is cleared per case, so the request count covers only that case's tap.
    backend.clearLog();
    type("signInEmailField", c.email);
    type("signInPasswordField", c.password);
    tap("signInButton");
    EXPECT_TRUE(waitFor([&] { return alertText() == c.expectedError; }));
    EXPECT_EQ(find<zorpa_components::Alert>("loginErrorAlert")->titleLabel()->text(),
              "Ein Fehler ist aufgetreten");
    EXPECT_EQ(backend.requestsTo(paths::kSignIn).size(), c.email.isEmpty() ? 0u : 1u);
    EXPECT_FALSE(signedIn());
    // A failed attempt keeps what was typed in the password field.
    EXPECT_EQ(find<zorpa_components::StyledTextfield>("signInPasswordField")->lineEdit()->text(),
              c.password)
        << "the fields keep their contents";
  }
  // The right password, submitted with Enter in the password field.
  type("signInPasswordField", kPassword);
  emit find<zorpa_components::StyledTextfield>("signInPasswordField")->lineEdit()->returnPressed();
  EXPECT_TRUE(waitFor([&] { return signedIn(); }));
  EXPECT_EQ(backend.requestsTo(paths::kSignIn).size(), 2u);
}

TEST_F(LoginPagesTest, SignUpByEmailCreatesTheAccountAndSignsIn) {
  showPage<SignUpEmailPage>();
  type("signUpNameField", "Bea Muster");
  type("signUpEmailField", "bea@example.test");
  type("signUpPasswordField", "a long enough secret");
  tap("signUpButton");
  EXPECT_TRUE(waitFor([&] { return signedIn(); }));
  // The new account is read back from the backend with the name entered.
  const auto account = backend.account("bea@example.test");
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->name, "Bea Muster");
}

TEST_F(LoginPagesTest, AnExistingAddressCannotSignUpAgain) {
  showPage<SignUpEmailPage>();
  type("signUpNameField", "Anna");
  type("signUpEmailField", kEmail);
  type("signUpPasswordField", "another long secret");
  tap("signUpButton");
  // Signing up with an address already registered ends in an error alert and no session.
  EXPECT_TRUE(waitFor([&] { return !alertText().isEmpty(); }));
  EXPECT_FALSE(signedIn());
}

TEST_F(LoginPagesTest, TheEyeTogglesThePasswordAndTheTooltipsDifferByPage) {
  struct Case {
    std::function<void(LoginPagesTest &)> showIt;
    QString field;
    QString hideTooltip;
  };
  // Both pages use the same show tooltip but a different hide tooltip.
  const Case cases[] = {
      {[](LoginPagesTest &t) { t.showPage<SignInEmailPage>(); }, "signInPasswordField",
       "Passwort ausblenden"},
      {[](LoginPagesTest &t) { t.showPage<SignUpEmailPage>(); }, "signUpPasswordField",
       "Passwort verbergen"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    c.showIt(*this);
    type(c.field, "geheim123");
    auto *line = find<zorpa_components::StyledTextfield>(c.field)->lineEdit();
    auto eye = [&] {
      return find<zorpa_components::Tappable>(c.field + "/passwordVisibilityToggle");
    };
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye()->options().tooltipText, QString("Passwort anzeigen"));
    // Activating the eye shows the password in plain text without changing it, and activating it
    // again masks it.
    eye()->activate();
    settle();
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(line->text(), "geheim123");
    EXPECT_EQ(eye()->options().tooltipText, c.hideTooltip);
    eye()->activate();
    settle();
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // The window and all cores are torn down so the next case builds its page from scratch.
    closeWindow();
    loginCore_.reset();
    serverCore.reset();
    appCore.reset();
  }
}

TEST_F(LoginPagesTest, ForgotPasswordOpensTheResetWithTheTypedAddress) {
  showPage<SignInEmailPage>();
  type("signInEmailField", kEmail);
  tap("forgotPasswordChip/tappableChipTappable");
  bool found = false;
  // The reset modal's field is told apart from the sign-in field by ancestry, since both can hold
  // the same address.
  for (auto *field : navigator()->findChildren<QLineEdit *>()) {
    if (field->text() == kEmail &&
        !find<zorpa_components::StyledTextfield>("signInEmailField")->isAncestorOf(field)) {
      found = true;
    }
  }
  EXPECT_TRUE(found) << "the reset modal holds the typed address";
}

TEST_F(LoginPagesTest, TheConsentLinksOpenTheDocumentsAboveTheForm) {
  showPage<SignUpEmailPage>();
  type("signUpNameField", "Bea");
  auto *consent = find<zorpa_components::TextParagraph>("legalRegisterText");
  ASSERT_NE(consent, nullptr);
  struct Case {
    std::size_t span;
    QString asset;
  };
  // Spans 1 and 3 of the consent paragraph are the links. Each pushes a markdown page for its
  // asset onto the navigator, and the page is popped afterwards.
  for (const Case &c : {Case{1, "assets/tos.md"}, Case{3, "assets/privacy_policy.md"}}) {
    consent->activateSpan(c.span);
    settle();
    auto *document = qobject_cast<MarkdownAssetPage *>(navigator()->currentPage());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->assetPath(), c.asset);
    navigator()->pop();
    settle();
  }
  // The name typed before opening the documents is still there, so the documents opened above the
  // form without replacing it.
  EXPECT_EQ(find<zorpa_components::StyledTextfield>("signUpNameField")->lineEdit()->text(), "Bea");
}

} // namespace
} // namespace lorvo_app::screen_test
