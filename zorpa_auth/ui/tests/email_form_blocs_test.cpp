/*
 * Drives SignInEmailBloc and SignUpEmailBloc against the fixture's test backend and checks what
 * each form publishes and what reaches the backend. FormLog and watch record every value on a
 * form's error and loading holders, so tests can check the order of publishes and not just the
 * last value. Each test builds fresh blocs from the fixture's auth bloc, while
 * unreachableController gives a controller whose address cannot answer, for failures of the call
 * itself. drainEvents lets queued deliveries reach the listeners before a check.
 */
#include "zorpa_auth_ui/sign_in_email_bloc.h"
#include "zorpa_auth_ui/sign_up_email_bloc.h"

#include "../../tests/auth_test_support.h"

#include "zorpa_auth/zorpa_auth_bloc.h"
#include "runtime/tasks.h"

namespace zorpa_auth_ui {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;
using zorpa_auth::EmptyEmailOrPasswordLoginError;
using zorpa_auth::InvalidCredentialsLoginError;
using zorpa_auth::LoginError;
using zorpa_auth::PasswordTooShortLoginError;
using zorpa_auth::UnknownLoginError;
namespace paths = dev_backend::paths;
namespace test = zorpa_auth::test;

// Every value a form publishes on its error and loading holders, the seeds included.
struct FormLog {
  std::vector<std::optional<LoginError>> errors;
  std::vector<bool> loading;
};

// Listens for as long as lifetime lives; the drain afterwards puts the seed values in the log
// before the test acts.
template <typename Bloc> FormLog &watch(Bloc &bloc, runtime::Lifetime &lifetime, FormLog &log) {
  bloc.loginError.listen(lifetime,
                         [&log](const std::optional<LoginError> &e) { log.errors.push_back(e); });
  bloc.isLoading.listen(lifetime, [&log](bool loading) { log.loading.push_back(loading); });
  drainEvents();
  return log;
}

class EmailFormTest : public zorpa_auth::test::AuthFixture {
protected:
  void SetUp() override {
    AuthFixture::SetUp();
    // A fresh auth bloc per test on the fixture's loaded controller; its loginController is what
    // every form here gets.
    auth = std::make_shared<zorpa_auth::ZorpaAuthBloc>(loadedController());
  }

  zorpa_auth::ZorpaAuthLoginController unreachableController() {
    return zorpa_auth::ZorpaAuthLoginController(
        std::make_shared<zorpa_auth::ZorpaAuthApiController>(
            zorpa_auth::test::unreachableBaseUrl() + "/auth", secureStore()));
  }

  std::shared_ptr<zorpa_auth::ZorpaAuthBloc> auth;
  FormLog log;
};

TEST_F(EmailFormTest, AnEmptyFieldStopsTheAttemptBeforeAnyRequest) {
  struct Case {
    QString name;
    QString email;
    QString password;
  };
  // One case per empty field; the name-only case fills address and password, so it tests the name
  // check alone.
  const Case cases[] = {
      {"Anna", "", ""},
      {"Anna", test::kEmail, ""},
      {"Anna", "", "secret12"},
      {"", test::kEmail, "secret12"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE((c.name + "|" + c.email + "|" + c.password).toStdString());
    SignUpEmailBloc signUp(auth->loginController());
    signUp.nameController.setText(c.name);
    signUp.emailController.setText(c.email);
    signUp.passwordController.setText(c.password);
    runTask(signUp.signUp());
    EXPECT_EQ(signUp.loginError.value(), LoginError(EmptyEmailOrPasswordLoginError{}));
    EXPECT_FALSE(signUp.isLoading.value());
    // The sign-in form has no name field, so the name-only case would not be empty for it and is
    // skipped.
    if (!c.name.isEmpty()) {
      SignInEmailBloc signIn(auth->loginController());
      runtime::Lifetime lifetime;
      FormLog signInLog;
      watch(signIn, lifetime, signInLog);
      signIn.emailController.setText(c.email);
      signIn.passwordController.setText(c.password);
      runTask(signIn.signIn());
      drainEvents();
      EXPECT_EQ(signInLog.errors.back(), LoginError(EmptyEmailOrPasswordLoginError{}));
      // The log holds only the seed: the empty-field check returns before isLoading is touched.
      EXPECT_EQ(signInLog.loading, std::vector<bool>{false}) << "loading is never touched";
      EXPECT_EQ(zorpa_auth::loginErrorToString(*signInLog.errors.back()),
                "E-Mail und Passwort dürfen nicht leer sein.");
    }
  }
  // Checked once after all cases: none of them reached the backend.
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(EmailFormTest, ASignInSendsTheTextsUnchangedAndPublishesTheOutcome) {
  struct Case {
    const char *what;
    QString email;
    QString password;
    std::optional<LoginError> error;
  };
  // The blank case proves spaces are sent as text and rejected by the service, not by the form.
  const Case cases[] = {
      {"wrong password", test::kEmail, "wrong", InvalidCredentialsLoginError{}},
      {"blanks are text, not trimmed", " ", " ", InvalidCredentialsLoginError{}},
      {"right password", test::kEmail, test::kPassword, std::nullopt},
  };
  for (const auto &c : cases) {
    SignInEmailBloc bloc(auth->loginController());
    runtime::Lifetime lifetime;
    FormLog formLog;
    watch(bloc, lifetime, formLog);
    // An error planted before the attempt shows in the log that signIn clears it before the
    // request.
    bloc.loginError.add(EmptyEmailOrPasswordLoginError{});
    bloc.emailController.setText(c.email);
    bloc.passwordController.setText(c.password);
    // Empties the log so that at(0) is this case's request.
    backend.clearLog();
    runTask(bloc.signIn());
    drainEvents();
    const auto sent = backend.requestsTo(paths::kSignIn).at(0);
    // Compared byte for byte, so any trimming or change of the texts would fail here.
    EXPECT_EQ(sent.body, QByteArray("{\"email\":\"" + c.email.toUtf8() + "\",\"password\":\"" +
                                    c.password.toUtf8() + "\"}"))
        << c.what;
    EXPECT_EQ(formLog.loading, (std::vector<bool>{false, true, false})) << c.what;
    // Seed, planted error, the clear, then the outcome only for a failing case.
    std::vector<std::optional<LoginError>> errors{std::nullopt, EmptyEmailOrPasswordLoginError{},
                                                  std::nullopt};
    if (c.error) {
      errors.push_back(c.error);
    }
    EXPECT_EQ(formLog.errors, errors) << c.what << ": cleared before the request";
  }
  // The last case uses the right password, so a session exists after the loop.
  EXPECT_TRUE(auth->apiController().currentSession().has_value());
}

TEST_F(EmailFormTest, ASignUpPublishesTheServiceErrorsAndSignsIn) {
  struct Case {
    const char *what;
    QString email;
    QString password;
    std::optional<LoginError> error;
  };
  // The taken address shows a service error with no dedicated type passing through as
  // UnknownLoginError with the service's code and message.
  const Case cases[] = {
      {"short password", "ben@example.test", "short", PasswordTooShortLoginError{}},
      {"taken address", test::kEmail, "longenough",
       UnknownLoginError{"USER_ALREADY_EXISTS", "User already exists"}},
      {"new account", "ben@example.test", "longenough", std::nullopt},
  };
  for (const auto &c : cases) {
    SignUpEmailBloc bloc(auth->loginController());
    bloc.nameController.setText("Ben");
    bloc.emailController.setText(c.email);
    bloc.passwordController.setText(c.password);
    runTask(bloc.signUp());
    EXPECT_EQ(bloc.loginError.value(), c.error) << c.what;
    EXPECT_FALSE(bloc.isLoading.value()) << c.what;
  }
  // The account made by the last case carries the name field's text.
  EXPECT_EQ(backend.account("ben@example.test")->name, "Ben");
  EXPECT_TRUE(auth->apiController().currentSession().has_value());
}

TEST_F(EmailFormTest, AFailingCallBecomesTheUnknownErrorOfEachForm) {
  const auto unreachable = unreachableController();
  SignInEmailBloc signIn(unreachable);
  signIn.emailController.setText(test::kEmail);
  signIn.passwordController.setText(test::kPassword);
  runTask(signIn.signIn());
  ASSERT_TRUE(signIn.loginError.value().has_value());
  const auto &inError = std::get<UnknownLoginError>(*signIn.loginError.value());
  EXPECT_EQ(inError.code, "UnknownLoginError");
  // Sign-in keeps a fixed code and puts the failure text in the message.
  EXPECT_NE(inError.message.find("Network error"), std::string::npos) << inError.message;
  EXPECT_EQ(zorpa_auth::loginErrorToString(*signIn.loginError.value()),
            "Unbekannter Fehler: " + inError.message + " (Code: UnknownLoginError)");
  EXPECT_FALSE(signIn.isLoading.value());

  SignUpEmailBloc signUp(unreachable);
  signUp.nameController.setText("Anna");
  signUp.emailController.setText(test::kEmail);
  signUp.passwordController.setText(test::kPassword);
  runTask(signUp.signUp());
  ASSERT_TRUE(signUp.loginError.value().has_value());
  const auto &upError = std::get<UnknownLoginError>(*signUp.loginError.value());
  EXPECT_EQ(upError.message, "An unknown error occurred.");
  // Sign-up swaps them: the failure text is the code and the message is fixed.
  EXPECT_NE(upError.code.find("Network error"), std::string::npos) << upError.code;
  EXPECT_EQ(zorpa_auth::loginErrorToString(*signUp.loginError.value()),
            "Unbekannter Fehler: An unknown error occurred. (Code: " + upError.code + ")");
  EXPECT_FALSE(signUp.isLoading.value());

  // A 2xx reply without a session is a failure of the call too.
  backend.scriptNext(paths::kSignIn, [] {
    dev_backend::ScriptedReply empty;
    empty.status = 200;
    return empty;
  }());
  SignInEmailBloc emptyReply(auth->loginController());
  emptyReply.emailController.setText(test::kEmail);
  emptyReply.passwordController.setText(test::kPassword);
  runTask(emptyReply.signIn());
  // The sign-in form's fixed code shows this reply took the catch path, not a failed result.
  EXPECT_EQ(std::get<UnknownLoginError>(*emptyReply.loginError.value()).code, "UnknownLoginError");
}

TEST_F(EmailFormTest, ASessionThatCannotBeStoredStillSignsInWithoutAFormError) {
  // Every keychain write fails, so the session cannot be stored.
  keychain->setFailure(platform::SimulatedSecureStorage::Operation::Write, "keyring locked");
  SignInEmailBloc bloc(auth->loginController());
  bloc.emailController.setText(test::kEmail);
  bloc.passwordController.setText(test::kPassword);
  runTask(bloc.signIn());
  // The signed-in shell replaces the form; the reason reaches the user as a toast.
  EXPECT_EQ(bloc.loginError.value(), std::nullopt);
  EXPECT_FALSE(bloc.isLoading.value());
  EXPECT_TRUE(auth->apiController().session().value().isSignedIn());
  // Nothing stored, yet the session is signed in.
  EXPECT_TRUE(keychain->items().empty());
}

TEST_F(EmailFormTest, ASecondTapWhileLoadingDoesNothing) {
  dev_backend::ScriptedReply slow;
  // The delay keeps the first request in flight while the second call is made.
  slow.delay = 100ms;
  backend.scriptNext(paths::kSignIn, slow);
  SignInEmailBloc bloc(auth->loginController());
  runtime::Lifetime lifetime;
  watch(bloc, lifetime, log);
  bloc.emailController.setText(test::kEmail);
  bloc.passwordController.setText("wrong");
  runtime::fireAndForget(bloc.signIn());
  // The attempt has run up to its request by now, so loading is already published.
  ASSERT_TRUE(bloc.isLoading.value());
  // An empty password would give the empty-field error if the loading check did not come first.
  bloc.passwordController.setText("");
  runTask(bloc.signIn());
  drainEvents();
  // Only the seed and the clear of the first attempt: the second call published nothing.
  EXPECT_EQ(log.errors, (std::vector<std::optional<LoginError>>{std::nullopt, std::nullopt}))
      << "not even the empty-field error";
  ASSERT_TRUE(waitUntil([&] { return !bloc.isLoading.value(); }));
  // Both calls together sent one request.
  EXPECT_EQ(backend.requestsTo(paths::kSignIn).size(), 1u);
  EXPECT_EQ(bloc.loginError.value(), LoginError(InvalidCredentialsLoginError{}));
}

TEST_F(EmailFormTest, AFormDroppedDuringItsRequestIsLeftAlone) {
  dev_backend::ScriptedReply slow;
  slow.delay = 50ms;
  backend.scriptNext(paths::kSignIn, slow);
  auto bloc = std::make_unique<SignInEmailBloc>(auth->loginController());
  bloc->emailController.setText(test::kEmail);
  bloc->passwordController.setText(test::kPassword);
  // The attempt starts now and sends its request before the bloc is dropped.
  auto attempt = bloc->signIn();
  // Destroying the bloc ends its lifetime while the request is still waiting.
  bloc.reset();
  // Awaiting the attempt must finish without touching the destroyed bloc's holders.
  runTask(std::move(attempt));
  EXPECT_TRUE(auth->apiController().currentSession().has_value()) << "the sign-in still lands";
}

} // namespace
} // namespace zorpa_auth_ui
