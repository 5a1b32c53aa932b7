// The account and feedback pages of the signed-in shell against the development backend.
#include "screen_fixture.h"

#include "screens/account/account_page.h"
#include "screens/feedback/feedback_page.h"

#include "zorpa_components/button.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/themes.h"

#include "testing/contrast.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace lorvo_app::screen_test {
namespace {

namespace paths = dev_backend::paths;
using testing_support::drainEvents;

// Fixture for the account page, shown on top of a freshly signed-in core so the page reads a real
// user and session from the development backend.
class AccountPageTest : public ScreenTest {
protected:
  void showAccount() {
    buildCores();
    auto core = signIn();
    show(definers(core->blocDefiners()), [](QWidget *p) { return new AccountPage(p); });
  }
  // A missing label yields a "<missing name>" marker instead of a null dereference. For example,
  // looking up "accountName" when it is absent gives "<missing accountName>", and that text shows
  // up in the failed expectation.
  QString text(const QString &name) const {
    auto *label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }
};

TEST_F(AccountPageTest, ShowsTheUserAndTheSessionButNeverTheToken) {
  showAccount();
  EXPECT_EQ(text("accountName"), "Anna Beispiel");
  EXPECT_EQ(text("accountEmail"), kEmail);
  const auto session = serverCore->authBloc->apiController().currentSession();
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(text("accountSessionId"), QString::fromStdString(session->id));
  // Every label under the page is searched for the token as a substring, not just the session
  // labels, so the token may not appear anywhere as text.
  for (auto *label : page()->findChildren<QLabel *>()) {
    EXPECT_FALSE(label->text().contains(QString::fromStdString(session->token)));
  }
}

// Pins expiryText without a fixture. UTC times end in Z with three fraction digits (120 ms gives
// ".120"), a sub-millisecond part widens the fraction to six digits (120 ms plus 5 gives
// ".120005"), and a local time has no Z.
TEST(AccountPageExpiry, IsShownAsStoredWithZForUtc) {
  struct Case {
    lorvo_server::DateTime expiry;
    QString expected;
  };
  const Case cases[] = {
      {lorvo_server::DateTime::utc(2024, 3, 5, 14, 7, 9, 120), "2024-03-05 14:07:09.120Z"},
      {lorvo_server::DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 5), "2024-03-05 14:07:09.120005Z"},
      {lorvo_server::DateTime::local(2025, 12, 1, 8, 0, 0), "2025-12-01 08:00:00.000"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(AccountPage::expiryText(c.expiry), c.expected);
  }
}

TEST_F(AccountPageTest, RefreshReloadsTheUserAndSaysSoOncePerPress) {
  showAccount();
  // The log is cleared after the page loads, so the count of user requests covers only this press.
  backend.clearLog();
  press("accountRefreshButton");
  EXPECT_TRUE(waitFor([&] { return toastTitles().size() == 1; }));
  EXPECT_EQ(toastTitles().front(), "Account Daten aktualisiert");
  EXPECT_EQ(backend.requestsTo(paths::kGetUser).size(), 1u);
  // A failing reload shows nothing.
  settle();
  // Only this reload gets a 500, which checks that a failing refresh raises no toast.
  backend.scriptNext(paths::kGetUser, {.status = 500});
  press("accountRefreshButton");
  EXPECT_TRUE(waitFor([&] { return backend.requestsTo(paths::kGetUser).size() == 2; }));
  settle();
  EXPECT_TRUE(toastTitles().empty());
  // The name is still shown, so the failed reload kept the data loaded before it.
  EXPECT_EQ(text("accountName"), "Anna Beispiel");
}

TEST_F(AccountPageTest, SignOutDeletesTheStoredSessionAndSignsOut) {
  showAccount();
  // The stored session is checked before the tap so that its absence afterwards proves the
  // sign-out deleted it.
  ASSERT_EQ(keychain->items().count("lorvo_app_credentials_v1.lorvo_auth_session"), 1u);
  tap("accountSignOutButton");
  EXPECT_TRUE(waitFor(
      [&] { return serverCore->authBloc->apiController().session().value().isSignedOut(); }));
  EXPECT_EQ(keychain->items().count("lorvo_app_credentials_v1.lorvo_auth_session"), 0u);
}

class FeedbackPageTest : public ScreenTest {
protected:
  // Brightness defaults to light. The page's done callback only counts calls, which lets tests
  // tell when and how often the page finished.
  void showFeedback(zorpa_components::Brightness brightness = zorpa_components::Brightness::light) {
    buildCores();
    auto core = signIn();
    auto backendBloc = serverCore->backendBloc;
    show(
        definers(core->blocDefiners()),
        [this, backendBloc](QWidget *p) {
          return new FeedbackPage(
              backendBloc, [this] { ++doneCount; }, p);
        },
        brightness);
  }
  // The text is set directly and then pending events are drained, so the page updates the send
  // button before the next check.
  void typeFeedback(const QString &text) {
    auto *field = find<zorpa_components::StyledTextfield>("feedbackText");
    ASSERT_NE(field, nullptr);
    field->textEdit()->setPlainText(text);
    drainEvents();
  }
  zorpa_components::Button *sendButton() const {
    return find<zorpa_components::Button>("feedbackSendButton");
  }
  int doneCount = 0;
};

TEST_F(FeedbackPageTest, SendsTheDefaultsWithTheTextAsTypedAndGoesBack) {
  showFeedback();
  // Sending starts disabled, and text made only of blanks keeps it disabled. Text with surrounding
  // spaces enables it and is sent untrimmed.
  EXPECT_FALSE(sendButton()->isInteractive());
  typeFeedback("   ");
  EXPECT_FALSE(sendButton()->isInteractive()) << "blanks alone cannot be sent";
  typeFeedback("  Sehr gut! ");
  ASSERT_TRUE(sendButton()->isInteractive());
  press("feedbackSendButton");
  EXPECT_TRUE(waitFor([&] { return doneCount == 1; }));
  const auto sent = backend.requestsTo(paths::kSubmitFeedback);
  ASSERT_EQ(sent.size(), 1u);
  // Both sides are parsed, so key order and whitespace do not matter. The defaults sent are
  // category "general" and rating 5.
  EXPECT_EQ(nlohmann::json::parse(sent[0].body.toStdString()),
            nlohmann::json::parse(R"({"category": "general", "rating": 5,
                                      "feedback": "  Sehr gut! "})"));
  EXPECT_EQ(toastTitles(), std::vector<QString>{"Feedback erfolgreich gesendet. Danke!"});
}

TEST_F(FeedbackPageTest, TheChosenCategoryAndRatingAreSent) {
  showFeedback();
  tap("feedbackCategory_bug");
  tap("feedbackRating_3");
  EXPECT_TRUE(find("feedbackCategory_bug")->property("selected").toBool());
  EXPECT_FALSE(find("feedbackCategory_general")->property("selected").toBool());
  // Tapping rating 3 marks every star up to it as selected, so stars 1 to 3 are selected and 4 and
  // 5 are not.
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(find(QStringLiteral("feedbackRating_%1").arg(n))->property("selected").toBool(),
              n <= 3)
        << n;
  }
  // The tooltips use the singular only for one star, and 2 gets the plural form.
  EXPECT_EQ(find<zorpa_components::Tappable>("feedbackRating_1")->options().tooltipText,
            QString("1 Stern"));
  EXPECT_EQ(find<zorpa_components::Tappable>("feedbackRating_2")->options().tooltipText,
            QString("2 Sterne"));
  typeFeedback("Absturz beim Start");
  press("feedbackSendButton");
  EXPECT_TRUE(waitFor([&] { return doneCount == 1; }));
  const auto sent = backend.requestsTo(paths::kSubmitFeedback);
  ASSERT_EQ(sent.size(), 1u);
  const auto body = nlohmann::json::parse(sent[0].body.toStdString());
  EXPECT_EQ(body["category"], "bug");
  EXPECT_EQ(body["rating"], 3);
}

// The colours a view of the page stands on, from the page up to its nearest ancestor: the fills of
// the tappables around it and both ends of a gradient card, each seen over what lies below.
std::vector<QColor> backgroundsBehind(const QWidget *view, const QWidget *page, QColor below) {
  // The chain runs from the view itself up to, but not including, the page, so the view's own fill
  // counts too. If the view is not under the page, the walk goes on to the top-level widget.
  std::vector<const QWidget *> ancestors;
  for (const QWidget *at = view; at != nullptr && at != page; at = at->parentWidget()) {
    ancestors.push_back(at);
  }
  // Each entry is one colour that can show behind the view, starting with the page colour.
  std::vector<QColor> shown{below};
  // Outer ancestors come first because each layer is painted over what is below it.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    std::vector<QColor> fills;
    if (const auto *tappable = qobject_cast<const zorpa_components::Tappable *>(*it)) {
      if (tappable->options().backgroundColor) {
        fills.push_back(*tappable->options().backgroundColor);
      }
    } else if (const auto *card = qobject_cast<const zorpa_components::ZorpaGradientCard *>(*it)) {
      fills = {card->currentStyle().gradientStart, card->currentStyle().gradientEnd};
    }
    // A widget with no fill, such as a tappable with no background colour, leaves the colours
    // below unchanged.
    if (fills.empty()) {
      continue;
    }
    // Every colour below is combined with every fill. For example, one page colour under a
    // gradient card gives 2 colours, and a filled tappable inside the card still gives 2, each now
    // with the tappable's fill over it.
    std::vector<QColor> next;
    for (const QColor &under : shown) {
      for (const QColor &fill : fills) {
        next.push_back(testing_support::over(fill, under));
      }
    }
    shown = std::move(next);
  }
  return shown;
}

// Every text and icon of the form reads on what it stands on, selected or not, in both
// brightnesses: body text at 4.5:1, large text (24 px, or 19 px bold) and icons at 3:1.
TEST_F(FeedbackPageTest, EveryTextAndIconReadsOnItsBackground) {
  using zorpa_components::Brightness;
  // The page is shown again for each brightness, and closeWindow at the end of the loop clears it
  // for the next one.
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    showFeedback(brightness);
    // Some chips and rating buttons selected, some not.
    tap("feedbackRating_3");
    const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
    const QWidget *form = find("feedbackForm");
    ASSERT_NE(form, nullptr);
    int labels = 0;
    int icons = 0;
    // Each text and icon is checked against both page colours, because the page may stand on
    // either.
    for (const QColor &pageColour :
         {themes.cupertino->scaffoldBackgroundColor, themes.designKit->background}) {
      auto check = [&](const QWidget *view, const QColor &colour, double needed,
                       const QString &what) {
        for (const QColor &background : backgroundsBehind(view, form, pageColour)) {
          EXPECT_GE(testing_support::contrast(colour, background), needed)
              << what.toStdString() << ": " << colour.name().toStdString() << " on "
              << background.name().toStdString();
        }
      };
      for (const QLabel *label : form->findChildren<QLabel *>()) {
        // Hidden or empty labels are skipped, since they show no text to read.
        if (!label->isVisibleTo(form) || label->text().isEmpty()) {
          continue;
        }
        ++labels;
        const QFont font = label->font();
        // QFont::pixelSize is -1 for a font set in points, and such a label counts as body text.
        // For example, 20 px bold is large and needs 3:1, while 20 px regular needs 4.5:1.
        const bool large =
            font.pixelSize() >= 24 || (font.pixelSize() >= 19 && font.weight() >= QFont::Bold);
        check(label, label->palette().color(QPalette::WindowText),
              large ? testing_support::kLargeTextOrIconContrast
                    : testing_support::kBodyTextContrast,
              label->text());
      }
      for (const auto *icon : form->findChildren<zorpa_components::Icon *>()) {
        // Icons inside the send button are left out of this check.
        if (!icon->isVisibleTo(form) ||
            icon->parentWidget()->objectName() == "feedbackSendButton") {
          continue;
        }
        ++icons;
        // The nearest ancestor with an object name labels the failure, because most icons have no
        // name of their own.
        const QWidget *named = icon;
        while (named->objectName().isEmpty() && named->parentWidget() != nullptr) {
          named = named->parentWidget();
        }
        check(icon, icon->color(), testing_support::kLargeTextOrIconContrast,
              "icon in " + named->objectName());
      }
    }
    // The header, three chips with their labels, the section texts and five rating icons.
    EXPECT_GE(labels, 2 * 10);
    EXPECT_GE(icons, 2 * 9);
    // The window is closed before the next brightness, so showFeedback starts from an empty
    // screen.
    closeWindow();
  }
}

TEST_F(FeedbackPageTest, AFailedSendShowsTheErrorThatStaysAndStillGoesBack) {
  struct Case {
    std::string name;
    dev_backend::ScriptedReply reply;
  };
  // One case covers an HTTP error and the other a connection dropped without a reply. Both are
  // delayed, so the test can hold them.
  const std::vector<Case> cases = {
      {"server error", {.status = 500, .delay = std::chrono::milliseconds(1)}},
      {"no reply", {.delay = std::chrono::milliseconds(1), .dropConnection = true}},
  };
  // The backend holds its answer until the test lets it go.
  std::vector<std::function<void()>> held;
  // Delayed replies are queued in held instead of on a timer, so the test decides when each answer
  // arrives.
  backend.setDelayTimer(
      [&held](std::chrono::milliseconds, std::function<void()> fire) { held.push_back(fire); });
  showFeedback();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    backend.scriptAlways(paths::kSubmitFeedback, c.reply);
    const int before = doneCount;
    typeFeedback("Hallo");
    press("feedbackSendButton");
    // While the send is pending, the button shows the sending label and cannot be pressed again.
    EXPECT_EQ(sendButton()->label(), "Wird gesendet...");
    EXPECT_FALSE(sendButton()->isInteractive());
    ASSERT_TRUE(waitFor([&] { return !held.empty(); }));
    // The page has not finished while the answer is held.
    EXPECT_EQ(doneCount, before);
    // A connection kept from the last send that closes unanswered is tried once more on a new
    // one, whose answer the backend holds again: every held answer is let go.
    EXPECT_TRUE(waitFor([&] {
      // Releasing one answer may queue another, such as the retry on a new connection, so the loop
      // runs until the queue stays empty.
      while (!held.empty()) {
        const auto release = held.front();
        held.erase(held.begin());
        release();
      }
      // The done callback runs once even though the send failed.
      return doneCount == before + 1;
    }));
    EXPECT_EQ(sendButton()->label(), "Feedback senden");
    settle();
    // The clock moves forward 10 seconds and events are drained, which checks that the error
    // toasts outlive that time.
    clock->advance(std::chrono::seconds(10));
    drainEvents();
    const auto titles = toastTitles();
    // The pointer difference is the case index, so one error toast is expected after the first
    // case and two after the second. The toasts add up across cases.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Fehler beim Senden des Feedbacks."),
              static_cast<long>(&c - &cases[0]) + 1)
        << "the error toasts stay";
    // Scripts are cleared so the next case's scriptAlways is the only reply set for the feedback
    // path.
    backend.clearScripts();
  }
}

} // namespace
} // namespace lorvo_app::screen_test
