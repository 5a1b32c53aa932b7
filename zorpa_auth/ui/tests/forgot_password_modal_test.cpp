/*
 * Tests ForgotPasswordModal against the fixture's scripted backend. Each test shows a
 * German-locale App root, opens the modal from the navigator's current page, and then clicks
 * buttons and finds visible widgets and label texts by object name. Animations advance only when
 * settle() moves the fixture's manual clock and drains events, so opening and closing each need a
 * settle before any assertion. The tests check the JSON body sent to the reset path. They also
 * check that the modal's state ends in result for a default reply, a delayed reply, error replies
 * and an unreachable server.
 */
#include "zorpa_auth_ui/forgot_password_modal.h"

#include "../../tests/auth_test_support.h"

#include "zorpa_auth/zorpa_auth_bloc.h"
#include "runtime/tasks.h"

#include "zorpa_components/app.h"
#include "zorpa_components/button.h"
#include "zorpa_modals/modal_route.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace zorpa_auth_ui {
namespace {

using testing_support::drainEvents;
using testing_support::waitUntil;
namespace paths = dev_backend::paths;
namespace test = zorpa_auth::test;

// The flag is shared so the test can still read it after the fire-and-forget task runs. It turns
// true only when open() resumes, which happens after the modal has closed.
QCoro::Task<> openAndMark(ForgotPasswordModal modal, QWidget *context,
                          std::shared_ptr<bool> closed) {
  co_await modal.open(context);
  *closed = true;
}

// A shown kit root to open the modal from; the fixture's manual clock drives its animations.
class ForgotPasswordModalTest : public zorpa_auth::test::AuthFixture {
protected:
  void SetUp() override {
    AuthFixture::SetUp();
    // The modal takes its login controller from this bloc, which the fixture's loaded controller
    // backs.
    auth = std::make_shared<zorpa_auth::ZorpaAuthBloc>(loadedController());
    app = std::make_unique<zorpa_components::App>(
        QString(), zorpa_components::Brightness::light,
        [] {
          auto *page = new QWidget;
          new QVBoxLayout(page);
          return page;
        },
        zorpa_components::KitLocale::parse("de"));
    app->resize(450, 600);
    app->show();
    // The root must be shown before anything opens, because find() returns only visible widgets.
    drainEvents();
  }

  void TearDown() override {
    app.reset();
    // Lets events queued while the root is destroyed run before the next test starts.
    drainEvents();
  }

  // Opens `modal` and lets it finish opening; the flag turns true when open() completes.
  std::shared_ptr<bool> open(const ForgotPasswordModal &modal) {
    auto closed = std::make_shared<bool>(false);
    runtime::fireAndForget(openAndMark(modal, app->navigator()->currentPage(), closed));
    settle();
    return closed;
  }

  void settle() {
    // 400 ms is twice the kit's kAnimationDuration of 200 ms.
    clock->advance(std::chrono::milliseconds(400));
    drainEvents();
  }

  // Returns the first visible descendant with that object name, or nullptr. Hidden leftovers do
  // not count, which is how the tests see a widget go away.
  template <typename W = QWidget> W *find(const QString &name) const {
    for (W *widget : app->findChildren<W *>(name)) {
      if (widget->isVisible()) {
        return widget;
      }
    }
    return nullptr;
  }

  static void click(QWidget *widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    drainEvents();
  }

  // Exact text match on visible labels only.
  bool showsText(const QString &text) const {
    for (QLabel *label : app->findChildren<QLabel *>()) {
      if (label->isVisible() && label->text() == text) {
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<zorpa_auth::ZorpaAuthBloc> auth;
  std::unique_ptr<zorpa_components::App> app;
};

TEST_F(ForgotPasswordModalTest, SendsTheAddressAndClosesWithDone) {
  ForgotPasswordModal modal(test::kEmail, auth->loginController());
  const auto closed = open(modal);
  EXPECT_TRUE(showsText("Forgot Password"));
  EXPECT_TRUE(showsText("Email-Adresse"));
  auto *field = find("forgotPasswordEmailField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->findChild<QLineEdit *>()->text(), test::kEmail) << "filled in by the caller";
  auto *send = find<zorpa_components::Button>("forgotPasswordSendButton");
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->label(), "Senden");
  EXPECT_EQ(send->type(), zorpa_components::ButtonType::primary);

  click(send);
  // The request finishes asynchronously, so the test waits for the Done button of the result state
  // to appear.
  ASSERT_TRUE(waitUntil([&] { return find("forgotPasswordDoneButton") != nullptr; }));
  EXPECT_EQ(modal.state().value(), ForgotPasswordModalState::result);
  EXPECT_EQ(backend.requestsTo(paths::kRequestPasswordReset).at(0).body,
            R"({"email":"anna@example.test"})");
  auto *done = find<zorpa_components::Button>("forgotPasswordDoneButton");
  EXPECT_EQ(done->label(), "Fertig");
  // The open() task is still suspended until Done closes the modal.
  EXPECT_FALSE(*closed);
  click(done);
  // Runs the closing animation so that open() can complete.
  settle();
  ASSERT_TRUE(waitUntil([&] { return *closed; }));
}

TEST_F(ForgotPasswordModalTest, ShowsTheSpinnerWhileTheRequestRuns) {
  dev_backend::ScriptedReply slow;
  // The 150 ms delay keeps the request running, so the spinner can be checked between the click
  // and the reply.
  slow.delay = std::chrono::milliseconds(150);
  backend.scriptNext(paths::kRequestPasswordReset, slow);
  ForgotPasswordModal modal("", auth->loginController());
  open(modal);
  click(find("forgotPasswordSendButton"));
  EXPECT_NE(find("forgotPasswordProgress"), nullptr);
  EXPECT_EQ(find("forgotPasswordSendButton"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return find("forgotPasswordDoneButton") != nullptr; }));
  EXPECT_EQ(find("forgotPasswordProgress"), nullptr);
  EXPECT_EQ(backend.requestsTo(paths::kRequestPasswordReset).at(0).body, R"({"email":""})")
      << "an empty field is sent as it is";
}

TEST_F(ForgotPasswordModalTest, EveryReplyAndEveryFailureEndsInTheResult) {
  struct Case {
    const char *what;
    std::optional<dev_backend::ScriptedReply> reply;
    // When true, the case uses a controller aimed at an unreachable server instead of a scripted
    // reply.
    bool unreachable;
  };
  dev_backend::ScriptedReply serverError;
  serverError.status = 500;
  serverError.body = "oops";
  dev_backend::ScriptedReply unreadable;
  unreadable.status = 200;
  unreadable.body = "{\"not\":\"a boolean\"}";
  dev_backend::ScriptedReply dropped;
  dropped.dropConnection = true;
  const Case cases[] = {
      {"an error status", serverError, false},
      {"an unreadable reply", unreadable, false},
      {"a dropped connection", dropped, false},
      {"no server", std::nullopt, true},
  };
  for (const auto &c : cases) {
    // Clears the previous case's scriptAlways reply so it cannot answer this case.
    backend.clearScripts();
    if (c.reply) {
      backend.scriptAlways(paths::kRequestPasswordReset, *c.reply);
    }
    const zorpa_auth::ZorpaAuthLoginController controller =
        c.unreachable ? zorpa_auth::ZorpaAuthLoginController(
                            std::make_shared<zorpa_auth::ZorpaAuthApiController>(
                                zorpa_auth::test::unreachableBaseUrl() + "/auth", secureStore()))
                      : auth->loginController();
    ForgotPasswordModal modal(test::kEmail, controller);
    // Calls sendRequest directly, without opening the modal, and runs it until it ends.
    testing_support::runTask(modal.sendRequest());
    EXPECT_EQ(modal.state().value(), ForgotPasswordModalState::result) << c.what;
  }
}

} // namespace
} // namespace zorpa_auth_ui
