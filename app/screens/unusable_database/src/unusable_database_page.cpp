/*
 * Builds the page shown when the history database cannot be used. It places a destructive alert
 * with the file's path, the reason, and a muted note on what a new history does, followed by a
 * primary and an outline button that run the caller's start-new-history and sign-out actions. The
 * texts come from UnusableDatabaseTexts in the language of the kit root above the parent. The
 * content sits in a scroll view of padded slivers inside a PageContainer titled with the page
 * title.
 */
#include "screens/unusable_database/unusable_database_page.h"

#include "screens/common/screen_parts.h"
#include "screens/unusable_database/unusable_database_texts.h"

#include "lorvo_components/lorvo_icons.h"
#include "zorpa_components/alert.h"
#include "zorpa_components/button.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/page_container.h"
#include "zorpa_components/slivers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lorvo_app {

namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
namespace parts = screen_parts;

} // namespace

QString UnusableDatabasePage::wrappablePath(const QString &path) {
  QString wrappable = path;
  // Adds a zero-width space after every slash so a long path can break at its separators without
  // any visible change; "/home/a/db" becomes "/", ZWSP, "home/", ZWSP, "a/", ZWSP, "db".
  wrappable.replace(u'/', QStringLiteral("/\u200B"));
  return wrappable;
}

UnusableDatabasePage::UnusableDatabasePage(UnusableDatabasePageOptions options, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("unusableDatabasePage"));
  // Texts and colours come from the kit root above the page's parent.
  const QWidget *context = parent != nullptr ? parent : this;
  const UnusableDatabaseTexts &texts = UnusableDatabaseTexts::of(context);

  // The alert shows the headline over the wrappable path, in the destructive style.
  auto *alert = new zorpa_components::Alert(texts.fileCannotBeUsed(), wrappablePath(options.file),
                                            zorpa_components::AlertStyle::destructive);
  alert->setObjectName(QStringLiteral("unusableDatabaseFile"));
  auto *reason = parts::label(texts.reason(options.reason));
  reason->setObjectName(QStringLiteral("unusableDatabaseReason"));
  auto *wayOn = parts::label(texts.wayOn(options.asideName),
                             zorpa_components::TextStyle{.color = parts::mutedText(context)});
  wayOn->setObjectName(QStringLiteral("unusableDatabaseWayOn"));

  // The callbacks are moved out of the by-value options, so the buttons own them.
  startNewHistory_ = new zorpa_components::Button(texts.startNewHistory(), icon(Glyph::restore),
                                                  std::move(options.startNewHistory),
                                                  zorpa_components::ButtonType::primary);
  startNewHistory_->setObjectName(QStringLiteral("startNewHistoryButton"));
  signOut_ =
      new zorpa_components::Button(texts.signOut(), icon(Glyph::logout), std::move(options.signOut),
                                   zorpa_components::ButtonType::outline);
  signOut_->setObjectName(QStringLiteral("unusableDatabaseSignOutButton"));

  // Vertical rhythm: a gap of 16, then the texts spaced 16 apart, a gap of 24, the buttons spaced
  // 8 apart, and a closing gap of 16.
  auto *body = new zorpa_components::SliverScrollView(
      {new zorpa_components::SliverGap(16),
       new zorpa_components::LimitedSliverPadded(parts::column({alert, reason, wayOn}, 16)),
       new zorpa_components::SliverGap(24),
       new zorpa_components::LimitedSliverPadded(parts::column({startNewHistory_, signOut_}, 8)),
       new zorpa_components::SliverGap(16)});

  auto *layout = new QVBoxLayout(this);
  // With zero margins, the page container fills the whole page.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new zorpa_components::PageContainer(
      zorpa_components::PageContainerOptions{.title = texts.pageTitle(), .body = body}, this));
}

} // namespace lorvo_app
