/*
 * Builds the feedback page: a scrolling form inside the authenticated desktop frame, with a header
 * card, category chips, five rating buttons, a multi-line text field and a send button. The page
 * creates one FeedbackBloc and offers it through a BlocProvider. The sections write to that bloc
 * by reference: chips set category, rating buttons set rating, and the field edits text. The chip
 * and rating rows are DataSubjectBuilders, so a tap only adds a value and the row is rebuilt from
 * it. SendFeedbackButton rebuilds itself on every text or sending change. A tap starts
 * submitFeedback detached, then calls done if the button still exists.
 */
#include "screens/feedback/feedback_page.h"

#include "screens/common/screen_parts.h"

#include "frames/authenticated_desktop_container.h"
#include "lorvo_components/lorvo_colors.h"
#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/button.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/wrap_layout.h"
#include "zorpa_modals/progress_indicator.h"
#include "zorpa_utils/data_subject_builder.h"

#include "blocs/navigation/navigation_state.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {
namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using zorpa_components::TextStyle;
namespace colors = zorpa_components::colors;
namespace parts = screen_parts;
namespace text_colors = lorvo_components::text_colors;
namespace icon_colors = lorvo_components::icon_colors;
using zorpa_components::ComponentsContextExtension::brightness;

// One category chip: the enum value it sets, its label as a UTF-8 literal, and its icon.
struct CategoryLook {
  FeedbackCategory value;
  const char *label;
  Glyph glyph;
};

// The order here is the order of the chips on screen.
constexpr CategoryLook kCategories[] = {
    {FeedbackCategory::bug, "Fehler melden", Glyph::bug},
    {FeedbackCategory::general, "Allgemeines Feedback", Glyph::chatBubble},
    {FeedbackCategory::featureRequest, "Feature-Wunsch", Glyph::lightbulb},
};

// Keeps a tappable's background, chosen by `background` from the context, right for the
// brightness of the root it is placed under.
void followBackground(zorpa_components::Tappable *tappable, const QWidget *context,
                      std::function<std::optional<QColor>(const QWidget *)> background) {
  // The callback computes the colour from the tappable rather than from the original context, so
  // the colour matches where the tappable sits when the brightness changes.
  zorpa_components::followBrightness(
      tappable, zorpa_components::ComponentsContextExtension::brightness(context),
      [tappable, background = std::move(background)](zorpa_components::Brightness) {
        tappable->setBackgroundColor(background(tappable));
      });
}

QWidget *header(QWidget *context) {
  // The icon box's fill and icon colour are taken from the context's brightness when it is built;
  // followBackground below keeps the fill current.
  auto *iconBox = new zorpa_components::Tappable(
      zorpa_components::TappableOptions{
          .backgroundColor = parts::accentFill(context),
          .padding = QMargins(12, 12, 12, 12),
          .cornerRadius = zorpa_components::CornerRadii::all(12),
      },
      [](QWidget *inner, bool, bool) {
        return new zorpa_components::Icon(icon(Glyph::feedback), 24,
                                          icon_colors::blue(brightness(inner)));
      });
  // Without this, the accent fill chosen at build time would stay after a brightness switch.
  followBackground(iconBox, context, [](const QWidget *inner) -> std::optional<QColor> {
    return parts::accentFill(inner);
  });
  auto *texts =
      parts::column({text_colors::paintFollowing(
                         parts::label(QStringLiteral("Dein Feedback ist uns wichtig!"),
                                      TextStyle{.pixelSize = 22, .weight = QFont::DemiBold}),
                         &text_colors::accent),
                     parts::mutedLabel(QStringLiteral("Hilf uns dabei, Lorvo zu verbessern"), 14)},
                    4);
  auto *content = new QWidget;
  auto *layout = new QHBoxLayout(content);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  layout->addWidget(iconBox, 0, Qt::AlignVCenter);
  layout->addWidget(texts, 1);
  auto *card = new zorpa_components::ZorpaGradientCard(content, QMargins(8, 8, 8, 8), 16);
  card->setObjectName(QStringLiteral("feedbackHeader"));
  return card;
}

QColor categoryChipBackground(const QWidget *context, bool selected) {
  // Unselected chips use grey500 at 15% opacity, the same in either brightness; selected chips
  // take the accent fill for their context.
  return selected ? parts::accentFill(context) : colors::withOpacity(colors::grey500, 0.15);
}

QWidget *categoryChip(const CategoryLook &look, bool selected, FeedbackBloc &bloc,
                      QWidget *context) {
  zorpa_components::TappableOptions options;
  options.backgroundColor = categoryChipBackground(context, selected);
  // Selected chips get a 2-wide blue500 border, and the others a 1-wide grey500 border at 30%
  // opacity.
  options.border = zorpa_components::BorderSide{
      selected ? colors::blue500 : colors::withOpacity(colors::grey500, 0.3), selected ? 2.0 : 1.0};
  options.cornerRadius = zorpa_components::CornerRadii::all(8);
  options.padding = QMargins(4, 4, 4, 4);
  const FeedbackCategory value = look.value;
  // The bloc is captured by reference, so a chip must not outlive it; the page and the send button
  // keep it alive through their shared pointers.
  options.onTap = [&bloc, value] { bloc.category.add(value); };
  auto *chip = new zorpa_components::Tappable(
      options, [look, selected](QWidget *inner, bool, bool) -> QWidget * {
        const QColor foreground =
            (selected ? text_colors::accent : text_colors::secondary)(brightness(inner));
        auto *label = parts::label(QString::fromUtf8(look.label),
                                   TextStyle{.pixelSize = 14,
                                             .weight = selected ? QFont::DemiBold : QFont::Medium,
                                             .color = foreground});
        // Without word wrap each label stays on one line, so the wrap layout moves whole chips to
        // the next line instead of breaking their text.
        label->setWordWrap(false);
        return parts::row({new zorpa_components::Icon(icon(look.glyph), 16, foreground), label}, 6);
      });
  // e.g. the featureRequest chip is named feedbackCategory_featureRequest.
  chip->setObjectName(QStringLiteral("feedbackCategory_") +
                      QString::fromStdString(feedbackCategoryName(look.value)));
  chip->setProperty("selected", selected);
  followBackground(chip, context, [selected](const QWidget *inner) -> std::optional<QColor> {
    return categoryChipBackground(inner, selected);
  });
  return chip;
}

QWidget *categorySection(FeedbackBloc &bloc) {
  // Rebuilt on every category change: all three chips are recreated, and only the one whose value
  // equals current is selected.
  auto *chips = new zorpa_utils::DataSubjectBuilder<FeedbackCategory>(
      bloc.category, [&bloc](QWidget *context, const FeedbackCategory &current) -> QWidget * {
        std::vector<QWidget *> all;
        for (const auto &look : kCategories) {
          all.push_back(categoryChip(look, look.value == current, bloc, context));
        }
        auto *wrap = new QWidget;
        wrap->setObjectName(QStringLiteral("feedbackCategories"));
        // The wrap layout uses 8 spacing and lets the chips flow onto further lines when the width
        // is short.
        auto *layout = new zorpa_components::WrapLayout(8, wrap);
        for (QWidget *chip : all) {
          layout->addWidget(chip);
        }
        return wrap;
      });
  return parts::column({new zorpa_components::SectionHeader(QStringLiteral("Kategorie")), chips},
                       12);
}

QWidget *ratingButton(int value, bool selected, FeedbackBloc &bloc, QWidget *context) {
  zorpa_components::TappableOptions options;
  // Unselected buttons get no background at all (nullopt) rather than a transparent colour.
  options.backgroundColor =
      selected ? std::optional<QColor>(parts::accentFill(context)) : std::nullopt;
  options.cornerRadius = zorpa_components::CornerRadii::all(8);
  options.padding = QMargins(8, 8, 8, 8);
  options.tooltipText =
      QString::number(value) + (value == 1 ? QStringLiteral(" Stern") : QStringLiteral(" Sterne"));
  options.onTap = [&bloc, value] { bloc.rating.add(value); };
  auto *button = new zorpa_components::Tappable(options, [selected](QWidget *inner, bool, bool) {
    return new zorpa_components::Icon(
        icon(selected ? Glyph::microphoneFilled : Glyph::microphone), 28,
        (selected ? icon_colors::blue : icon_colors::grey)(brightness(inner)));
  });
  // Only selected buttons have a fill whose colour depends on brightness, so only they follow it.
  if (selected) {
    followBackground(button, context, [](const QWidget *inner) -> std::optional<QColor> {
      return parts::accentFill(inner);
    });
  }
  // e.g. the button for value 3 is named feedbackRating_3.
  button->setObjectName(QStringLiteral("feedbackRating_%1").arg(value));
  button->setProperty("selected", selected);
  return button;
}

QWidget *ratingSection(FeedbackBloc &bloc, QWidget *context) {
  auto *buttons = new zorpa_utils::DataSubjectBuilder<int>(
      bloc.rating, [&bloc](QWidget *inner, const int &rating) -> QWidget * {
        std::vector<QWidget *> all;
        for (int value = 1; value <= 5; ++value) {
          // Every value up to the rating is selected, so rating 3 fills buttons 1, 2 and 3 and
          // leaves 4 and 5 plain; the default rating 5 fills all of them.
          all.push_back(ratingButton(value, value <= rating, bloc, inner));
        }
        auto *row = parts::row(all, 8);
        // The stretch after the five buttons keeps them packed at the left edge.
        qobject_cast<QHBoxLayout *>(row->layout())->addStretch(1);
        return row;
      });
  return parts::column(
      {parts::label(QStringLiteral("Bewertung"),
                    TextStyle{.pixelSize = 16, .weight = QFont::DemiBold}),
       parts::mutedLabel(QStringLiteral("Wie bewerten Deine bisherige Erfahrung mit Lorvo?"), 14),
       buttons},
      8);
}

QWidget *textSection(FeedbackBloc &bloc, QWidget *) {
  zorpa_components::StyledTextfieldOptions options;
  options.hint = QStringLiteral("Beschreiben Sie Ihr Feedback hier...");
  // The field grows from 4 to 6 lines.
  options.minLines = 4;
  options.maxLines = 6;
  options.keyboardType = zorpa_components::KeyboardType::multiline;
  // The field edits bloc.text directly, and that controller's textChanged signal drives the send
  // button's rebuild.
  auto *field = new zorpa_components::StyledTextfield(&bloc.text, options);
  field->setObjectName(QStringLiteral("feedbackText"));
  return parts::column(
      {parts::label(QStringLiteral("Dein Feedback"),
                    TextStyle{.pixelSize = 16, .weight = QFont::DemiBold}),
       parts::mutedLabel(QStringLiteral("Teilen uns deine Gedanken, Verbesserungsvorschläge oder "
                                        "Probleme mit."),
                         14),
       field},
      8);
}

// The send button, built again whenever sending or the text changes.
class SendFeedbackButton : public QWidget {
public:
  SendFeedbackButton(std::shared_ptr<FeedbackBloc> bloc, std::function<void()> done)
      : bloc_(std::move(bloc)), done_(std::move(done)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&bloc_->text, &zorpa_components::TextEditingController::textChanged, this,
            [this] { rebuild(); });
    // Both subscriptions are tied to this widget, and one rebuild now sets the initial state.
    bloc_->sending.listenChanges(this, [this](bool) { rebuild(); });
    rebuild();
  }

private:
  void rebuild() {
    // Each rebuild replaces the whole button. button_ is a QPointer and is null on the first call,
    // where the delete does nothing. The spinner is the button's child, so it goes with it.
    delete button_;
    const bool sending = bloc_->sending.value();
    std::function<void()> onTap;
    // While a send is running, or when the text is empty or only whitespace, onTap stays empty;
    // e.g. text "   " gives no onTap.
    if (!sending && !bloc_->text.text().trimmed().isEmpty()) {
      // The send runs detached; the button follows its progress only through the sending subject,
      // which triggers rebuild.
      onTap = [this] { runtime::fireAndForget(send(), "sending feedback"); };
    }
    button_ = new zorpa_components::Button(
        sending ? QStringLiteral("Wird gesendet...") : QStringLiteral("Feedback senden"),
        sending ? std::nullopt : std::optional<char32_t>(icon(Glyph::send)), onTap,
        zorpa_components::ButtonType::primary, this);
    button_->setObjectName(QStringLiteral("feedbackSendButton"));
    if (sending) {
      // The 16-pixel spinner is placed at the button's left padding, and (kHeight - 16) / 2
      // centres it vertically.
      auto *spinner = new zorpa_modals::ProgressIndicator(16, button_);
      spinner->setObjectName(QStringLiteral("feedbackSendProgress"));
      spinner->move(zorpa_components::Button::kHorizontalPadding,
                    (zorpa_components::Button::kHeight - 16) / 2);
    }
    layout_->addWidget(button_);
  }

  QCoro::Task<> send() {
    // self tells, after the await, whether this button still exists.
    QPointer<SendFeedbackButton> self(this);
    // Kept alive here: the page (and its provider) may go while the request runs.
    std::shared_ptr<FeedbackBloc> bloc = bloc_;
    // Both are copied before the await, so no member of this is read after the coroutine suspends.
    std::function<void()> done = done_;
    co_await bloc->submitFeedback();
    // done runs whether the send succeeded or failed, but only while this button still exists.
    if (self && done) {
      done();
    }
  }

  std::shared_ptr<FeedbackBloc> bloc_;
  std::function<void()> done_;
  QVBoxLayout *layout_;
  QPointer<zorpa_components::Button> button_;
};

QWidget *feedbackFrame(QWidget *body, QWidget *parent) {
  return new AuthenticatedDesktopContainer(
      AuthenticatedDesktopContainerOptions{.title = QStringLiteral("Feedback"),
                                           .navigationState = FeedbackNavigationState{},
                                           .body = body},
      parent);
}

QWidget *form(const std::shared_ptr<FeedbackBloc> &bloc, std::function<void()> done,
              QWidget *context) {
  auto limited = [](QWidget *section) {
    return new zorpa_components::LimitedSliverPadded(section);
  };
  // 32 above the header, 24 between the sections, and 64 below the send button, each section
  // wrapped in a limited padded sliver.
  auto *scroll = new zorpa_components::SliverScrollView(
      {new zorpa_components::SliverGap(32), limited(header(context)),
       new zorpa_components::SliverGap(24), limited(categorySection(*bloc)),
       new zorpa_components::SliverGap(24), limited(ratingSection(*bloc, context)),
       new zorpa_components::SliverGap(24), limited(textSection(*bloc, context)),
       new zorpa_components::SliverGap(24), limited(new SendFeedbackButton(bloc, std::move(done))),
       new zorpa_components::SliverGap(64)});
  scroll->setObjectName(QStringLiteral("feedbackForm"));
  return scroll;
}

} // namespace

FeedbackPage::FeedbackPage(std::shared_ptr<lorvo_server::LorvoBackendBloc> backend,
                           std::function<void()> done, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("feedbackPage"));
  // The page is the toast context, so toasts appear above it. The bloc is shared with the send
  // button so that a running send keeps it alive.
  bloc_ = std::make_shared<FeedbackBloc>(std::move(backend), this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The provider is a child of the page and the frame is placed under it, so widgets inside the
  // form can look up this FeedbackBloc.
  auto *provider =
      new zorpa_utils::BlocProvider(zorpa_utils::BlocDefiner<FeedbackBloc>(bloc_), nullptr, this);
  layout->addWidget(provider);
  // The form's sections take the page as the context for their colours, while the frame itself is
  // parented to the provider.
  provider->setChild(feedbackFrame(form(bloc_, std::move(done), this), provider));
}

} // namespace lorvo_app
