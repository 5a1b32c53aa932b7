// The action modals: info, confirm, text entry and select, driven through their widgets.
#include "modal_fixture.h"

#include "zorpa_modals/confirm_modal.h"
#include "zorpa_modals/get_text_modal.h"
#include "zorpa_modals/info_modal.h"
#include "zorpa_modals/select_modal.h"

#include "zorpa_components/button.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/tiles.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using namespace zorpa_modals;
using modal_test::Pending;
using zorpa_components::Button;
using zorpa_components::ButtonType;

// Fixture for the action modal tests; title() gives the text of the label named modalTitle, or an
// empty string when no such label exists.
class ActionModals : public modal_test::ModalFixture {
public:
  QString title() const {
    auto *label = find<QLabel>("modalTitle");
    return label != nullptr ? label->text() : QString();
  }
};

// --- Info -----------------------------------------------------------------------------------

TEST_F(ActionModals, InfoModalShowsItsBodyUnderItsTitleAndAnswersWithItsValue) {
  makeApp(QSize(800, 600));
  // The body builder returns a button that pops the route with "one"; that value is what the
  // pending open result must resolve to.
  InfoModal info{"Server",
                 [](QWidget *) -> QWidget * {
                   auto *button = new Button("Eins", std::nullopt, nullptr);
                   button->setObjectName("pickOne");
                   button->setOnTap([button] { ModalRouteView::popRoute(button, QString("one")); });
                   return button;
                 },
                 ModalType::mobileBottomSheetAndDesktopDialog};
  // Widgets are looked up only after settle(), once the modal's page has been built.
  Pending<std::optional<QString>> result(info.open<QString>(page()));
  settle();
  EXPECT_EQ(title(), "Server");
  auto *content = find("infoModalContent");
  ASSERT_NE(content, nullptr);
  // The info body is wrapped with 16-pixel margins on each side.
  EXPECT_EQ(content->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
  click(find("pickOne"));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), QString("one"));
}

// --- Confirm --------------------------------------------------------------------------------

TEST_F(ActionModals, ConfirmAnswersTrueOnlyWhenConfirmed) {
  // Each case closes the same confirm modal in a different way; only the confirm button may give
  // true.
  struct Case {
    const char *how;
    std::function<void(ActionModals &)> act;
    bool expected;
  };
  const Case cases[] = {
      {"confirm", [](ActionModals &f) { click(f.find("confirmModalConfirmButton")); }, true},
      {"cancel", [](ActionModals &f) { click(f.find("modalCancelButton")); }, false},
      {"close button", [](ActionModals &f) { click(f.find("modalCloseButton")); }, false},
      {"barrier", [](ActionModals &f) { f.clickBarrier(); }, false},
      {"navigator gone", [](ActionModals &f) { f.app_.reset(); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.how);
    makeApp(QSize(800, 600));
    ConfirmModal confirm{"Wirklich?", ConfirmAction{ConfirmActionType::normal, 0, "Ja"}};
    Pending<bool> result(confirm.open(page()));
    settle();
    // This is the German kit text, since makeApp is given no language here.
    EXPECT_EQ(title(), "Aktion bestätigen");
    auto *message = find<QLabel>("infoModalMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Wirklich?");
    EXPECT_EQ(message->font().pixelSize(), 16);
    c.act(*this);
    // Polled with waitUntil, so a result that finishes only after further events is still seen.
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.done(); }));
    EXPECT_EQ(result.value(), c.expected);
  }
}

// A delete action gets a destructive button with the localized delete label; a normal action gets
// a primary button with its own label. The leading icon is always the one the action carries.
TEST_F(ActionModals, ConfirmButtonFollowsTheActionType) {
  struct Case {
    const char *language;
    bool deleteAction;
    ButtonType type;
    QString label;
    QString title;
  };
  const Case cases[] = {
      {"de", true, ButtonType::destructive, "Löschen", "Aktion bestätigen"},
      {"en", true, ButtonType::destructive, "Delete", "Confirm action"},
      {"de", false, ButtonType::primary, "Weiter", "Aktion bestätigen"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    makeApp(QSize(800, 600), zorpa_components::Brightness::light, c.language);
    const ConfirmAction action =
        c.deleteAction
            ? ConfirmAction::deleteAction(page())
            : ConfirmAction{ConfirmActionType::normal, zorpa_components::icons::check, "Weiter"};
    Pending<bool> result(ConfirmModal{"?", action}.open(page()));
    settle();
    auto *button = find<Button>("confirmModalConfirmButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->type(), c.type);
    EXPECT_EQ(button->label(), c.label);
    EXPECT_EQ(button->leadingIcon(), action.icon);
    EXPECT_EQ(title(), c.title);
    // Cancel takes the larger share in a confirmation.
    auto *cancel = find<Button>("modalCancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_GT(cancel->width(), button->width());
    click(cancel);
    ASSERT_TRUE(result.done());
  }
}

// --- Text entry -----------------------------------------------------------------------------

TEST_F(ActionModals, TextEntryFocusesItsFieldAndSubmitsWithEnter) {
  makeApp(QSize(800, 600));
  // The field has focus as soon as the modal is shown, and Return submits its text.
  Pending<std::optional<QString>> result(
      GetTextModal{"API-URL eingeben", QString(), ModalType::dialog}.open(page()));
  settle();
  EXPECT_EQ(title(), "API-URL eingeben");
  auto *field = find<zorpa_components::StyledTextfield>("getTextModalField");
  ASSERT_NE(field, nullptr);
  QLineEdit *input = field->lineEdit();
  EXPECT_TRUE(input->hasFocus());
  EXPECT_EQ(find<Button>("getTextModalOkButton")->label(), "OK");
  // Typing goes to the focused field without clicking it first.
  QTest::keyClicks(QApplication::focusWidget(), "https://example.org");
  EXPECT_TRUE(input->hasFocus());
  // drainEvents runs the events caused by Return before the result is checked.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  testing_support::drainEvents();
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), QString("https://example.org"));
}

TEST_F(ActionModals, TextEntryAnswers) {
  struct Case {
    const char *how;
    QString initial;
    QString typed;
    std::function<void(ActionModals &)> act;
    std::optional<QString> expected;
  };
  // OK answers with the field's text even when it is empty, and typed text follows the initial
  // text. Cancel, the close button and Escape all answer nullopt.
  const Case cases[] = {
      {"ok on an empty field", "", "",
       [](ActionModals &f) { click(f.find("getTextModalOkButton")); }, QString("")},
      {"ok keeps the initial text", "https://a.example", "/v1",
       [](ActionModals &f) { click(f.find("getTextModalOkButton")); },
       QString("https://a.example/v1")},
      {"cancel", "", "abc", [](ActionModals &f) { click(f.find("modalCancelButton")); },
       std::nullopt},
      {"close button", "", "abc", [](ActionModals &f) { click(f.find("modalCloseButton")); },
       std::nullopt},
      {"escape", "", "abc",
       [](ActionModals &) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         testing_support::drainEvents();
       },
       std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.how);
    makeApp(QSize(800, 600));
    Pending<std::optional<QString>> result(
        GetTextModal{"Titel", c.initial, ModalType::dialog}.open(page()));
    settle();
    auto *field = find<zorpa_components::StyledTextfield>("getTextModalField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->lineEdit()->text(), c.initial);
    field->lineEdit()->end(false);
    QTest::keyClicks(field->lineEdit(), c.typed);
    c.act(*this);
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), c.expected);
  }
}

// One GetTextModal value is opened twice. Each opening must show the initial text again, so the
// second round answers "startx" and not "startxx".
TEST_F(ActionModals, EachTextEntryStartsFresh) {
  makeApp(QSize(800, 600));
  const GetTextModal modal{"Titel", "start", ModalType::dialog};
  for (int round = 0; round < 2; ++round) {
    Pending<std::optional<QString>> result(modal.open(page()));
    settle();
    auto *field = find<zorpa_components::StyledTextfield>("getTextModalField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->lineEdit()->text(), "start");
    QTest::keyClicks(field->lineEdit(), "x");
    click(find("getTextModalOkButton"));
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), QString("startx"));
    // Lets the first modal finish closing before the next round opens it again.
    settle();
  }
}

// --- Select ---------------------------------------------------------------------------------

// What the item builder was given for each row it built.
struct RowCall {
  // The values the builder was called with, copied so they stay readable after the row is built.
  QString item;
  std::optional<bool> marked;
  std::optional<std::vector<QString>> current;
};

// Builds a Tile named "item_" plus the item for each row and records every call. Tests can then
// count builds and see the marked and current values each row got.
SelectItemBuilder<QString> recordingRows(std::shared_ptr<std::vector<RowCall>> calls) {
  return [calls](QWidget *, const QString &item, std::optional<bool> marked,
                 const std::optional<std::vector<QString>> &current,
                 std::function<void()> onTap) -> QWidget * {
    calls->push_back({item, marked, current});
    zorpa_components::TileOptions options;
    options.title = zorpa_components::tileText(item);
    options.onTap = std::move(onTap);
    auto *tile = new zorpa_components::Tile(options);
    tile->setObjectName("item_" + item);
    return tile;
  };
}

// In the default select type there is no select button and the first tap answers. Each row gets no
// marked flag and the current value as a one-element list.
TEST_F(ActionModals, DirectSelectAnswersWithTheTappedItemAtOnce) {
  makeApp(QSize(800, 600));
  auto calls = std::make_shared<std::vector<RowCall>>();
  auto select = SelectModal<QString>::fromItems({"de", "en", "fr"}, recordingRows(calls),
                                                QString("en"), QString("Sprache"));
  Pending<std::optional<QString>> result(select.open(page()));
  settle();
  EXPECT_EQ(title(), "Sprache");
  ASSERT_EQ(calls->size(), 3u);
  for (std::size_t i = 0; i < calls->size(); ++i) {
    EXPECT_EQ((*calls)[i].item, (std::vector<QString>{"de", "en", "fr"})[i]);
    EXPECT_FALSE((*calls)[i].marked.has_value());
    EXPECT_EQ((*calls)[i].current, (std::vector<QString>{"en"}));
  }
  // Rows are shown in list order.
  EXPECT_LT(find("item_de")->mapTo(app_.get(), QPoint()).y(),
            find("item_fr")->mapTo(app_.get(), QPoint()).y());
  EXPECT_EQ(find("selectModalSelectButton"), nullptr);
  click(find("item_fr"));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), QString("fr"));
}

// Without a current value, rows get nullopt for current; closing without tapping a row answers
// nullopt.
TEST_F(ActionModals, SelectWithoutCurrentValueGivesNoSetAndClosingGivesNothing) {
  makeApp(QSize(800, 600));
  auto calls = std::make_shared<std::vector<RowCall>>();
  Pending<std::optional<QString>> result(
      SelectModal<QString>::fromItems({"a"}, recordingRows(calls)).open(page()));
  settle();
  ASSERT_EQ(calls->size(), 1u);
  EXPECT_FALSE(calls->front().current.has_value());
  click(find("modalCloseButton"));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), std::nullopt);
}

// With no title given, the select modal shows the kit's own text in the app's language.
TEST_F(ActionModals, SelectWithoutTitleShowsTheKitText) {
  for (const auto &[language, expected] :
       {std::pair{"de", QString("Auswählen")}, std::pair{"en", QString("Select")}}) {
    SCOPED_TRACE(language);
    makeApp(QSize(800, 600), zorpa_components::Brightness::light, language);
    auto calls = std::make_shared<std::vector<RowCall>>();
    Pending<std::optional<QString>> result(
        SelectModal<QString>::fromItems({"a"}, recordingRows(calls)).open(page()));
    settle();
    EXPECT_EQ(title(), expected);
  }
}

// In confirm mode each row gets a marked flag, and a tap only moves the mark. The select button
// answers, and is inactive until a row is marked. Each tap rebuilds all three rows, so the latest
// state is in the last three recorded calls.
TEST_F(ActionModals, ConfirmSelectMarksItemsAndPicksWithItsButton) {
  makeApp(QSize(800, 600));
  auto calls = std::make_shared<std::vector<RowCall>>();
  auto select = SelectModal<QString>::fromItems({"a", "b", "c"}, recordingRows(calls));
  select.selectType = SelectType::confirm;
  Pending<std::optional<QString>> result(select.open(page()));
  settle();
  auto selectButton = [this] { return find<Button>("selectModalSelectButton"); };
  ASSERT_NE(selectButton(), nullptr);
  EXPECT_EQ(selectButton()->label(), "Auswählen");
  EXPECT_FALSE(selectButton()->isInteractive());
  // Clicking the inactive button leaves the result pending.
  click(selectButton());
  EXPECT_FALSE(result.done());
  ASSERT_EQ(calls->size(), 3u);
  EXPECT_EQ(calls->front().marked, false);

  auto markedRows = [&calls] {
    std::vector<QString> marked;
    // The rows of the latest build (the last three calls).
    for (auto it = calls->end() - 3; it != calls->end(); ++it) {
      if (it->marked == true) {
        marked.push_back(it->item);
      }
    }
    return marked;
  };
  click(find("item_a"));
  EXPECT_FALSE(result.done());
  EXPECT_EQ(markedRows(), std::vector<QString>{"a"});
  EXPECT_TRUE(selectButton()->isInteractive());
  // Tapping c moves the single mark from a to c.
  click(find("item_c"));
  EXPECT_EQ(markedRows(), std::vector<QString>{"c"});
  click(selectButton());
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), QString("c"));
}

// While the stream holds nullopt, a progress indicator is shown and no rows are built; each
// delivered list replaces the rows. The header builder's widget is shown together with the default
// title.
TEST_F(ActionModals, StreamSelectWaitsForAListAndFollowsIt) {
  makeApp(QSize(800, 600));
  auto devices =
      std::make_shared<zorpa_utils::DataSubject<std::optional<std::vector<QString>>>>(std::nullopt);
  auto calls = std::make_shared<std::vector<RowCall>>();
  auto select =
      SelectModal<QString>::fromStream(SelectItemsStream<QString>::fromSubject(devices),
                                       recordingRows(calls), QString("mic2"), [](QWidget *) {
                                         auto *header = new QLabel("Aktualisieren");
                                         header->setObjectName("devicePickerHeader");
                                         return header;
                                       });
  Pending<std::optional<QString>> result(select.open(page()));
  settle();
  EXPECT_EQ(title(), "Auswählen");
  EXPECT_NE(find("devicePickerHeader"), nullptr);
  EXPECT_NE(find("selectModalProgress"), nullptr);
  EXPECT_TRUE(calls->empty());
  // Exactly one listener is attached while the modal is open.
  EXPECT_EQ(devices->listenerCount(), 1u);

  devices->add(std::vector<QString>{"mic1"});
  settle();
  EXPECT_EQ(find("selectModalProgress"), nullptr);
  EXPECT_NE(find("item_mic1"), nullptr);

  devices->add(std::vector<QString>{"mic1", "mic2"});
  settle();
  ASSERT_NE(find("item_mic2"), nullptr);
  // The latest build passes the current value to its rows as the one-element list {mic2}.
  EXPECT_EQ(calls->back().current, (std::vector<QString>{"mic2"}));
  click(find("item_mic2"));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), QString("mic2"));
  settle();
  // The stream is listened to only while the modal is shown.
  EXPECT_EQ(devices->listenerCount(), 0u);
}

TEST_F(ActionModals, StreamThatNeverDeliversShowsProgressUntilClosed) {
  makeApp(QSize(800, 600));
  auto never =
      std::make_shared<zorpa_utils::DataSubject<std::optional<std::vector<QString>>>>(std::nullopt);
  auto calls = std::make_shared<std::vector<RowCall>>();
  Pending<std::optional<QString>> result(
      SelectModal<QString>::fromStream(SelectItemsStream<QString>::fromSubject(never),
                                       recordingRows(calls))
          .open(page()));
  // Five seconds pass with no delivery, and the progress indicator is still shown; a click on the
  // barrier then answers nullopt.
  advance(5000);
  EXPECT_NE(find("selectModalProgress"), nullptr);
  clickBarrier();
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), std::nullopt);
}

// A subject holding a plain list, not an optional one, has its current list shown at once.
TEST_F(ActionModals, StreamOverAPlainListHolderShowsItsCurrentList) {
  makeApp(QSize(800, 600));
  auto subject = std::make_shared<zorpa_utils::DataSubject<std::vector<QString>>>(
      std::vector<QString>{"x", "y"});
  auto calls = std::make_shared<std::vector<RowCall>>();
  Pending<std::optional<QString>> result(
      SelectModal<QString>::fromStream(SelectItemsStream<QString>::fromSubject(subject),
                                       recordingRows(calls))
          .open(page()));
  settle();
  EXPECT_NE(find("item_y"), nullptr);
  // The holder may go away while the modal is shown; the last list stays.
  subject.reset();
  settle();
  click(find("item_y"));
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), QString("y"));
}

// The select modal is a value that can be built, kept and opened later; its stream must not
// reach a holder that is gone by then.
TEST_F(ActionModals, StreamSelectWhoseHolderIsGoneBeforeItOpensShowsProgress) {
  makeApp(QSize(800, 600));
  auto subject = std::make_shared<zorpa_utils::DataSubject<std::vector<QString>>>(
      std::vector<QString>{"x", "y"});
  auto calls = std::make_shared<std::vector<RowCall>>();
  const auto select = SelectModal<QString>::fromStream(
      SelectItemsStream<QString>::fromSubject(subject), recordingRows(calls));
  // The last shared pointer to the subject is dropped after the modal is built but before it
  // opens, so no list can arrive.
  subject.reset();
  Pending<std::optional<QString>> result(select.open(page()));
  settle();
  EXPECT_NE(find("selectModalProgress"), nullptr);
  EXPECT_TRUE(calls->empty());
  clickBarrier();
  ASSERT_TRUE(result.done());
  EXPECT_EQ(result.value(), std::nullopt);
}

} // namespace
