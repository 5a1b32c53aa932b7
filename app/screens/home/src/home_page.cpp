/*
 * Builds the signed-in home screen and swaps its single content widget whenever the settings' home
 * page type changes. The constructor shows the layout for the current settings and then listens
 * for changes, and show() compares against the type last shown, so changes to other settings leave
 * the page untouched. buildFull puts the permission warning at the top of the history list and
 * attaches that list to the dictation bloc's scroll controller; buildCompact stacks the header, a
 * gap and the record bar. The mouse handlers accept every press, move and release, so these events
 * stop at the page.
 */
#include "screens/home/home_page.h"

#include "screens/history/history_sliver_list.h"
#include "screens/home/permission_warning.h"
#include "screens/recording_controls/page_frame.h"
#include "screens/recording_controls/recording_container.h"

#include "blocs/dictation/dictation_bloc.h"
#include "lorvo_db/app_settings_bloc.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/themes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {

namespace {

// Before any settings arrive (nullopt), the full layout is chosen, so the page always has content
// to show.
lorvo_db::HomePageType typeOf(const std::optional<lorvo_db::AppSettings> &settings) {
  return settings ? settings->homePageType : lorvo_db::HomePageType::expanded;
}

// The permission warning above the oldest recording: a gap of 16 above it, and 8 + 16 below.
constexpr int kWarningGapBelow = 8 + 16;

} // namespace

HomePage::HomePage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homePage"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto &settings = lorvo_db::AppSettingsBloc::of(this).appSettings;
  // show() adds to layout(), so the QVBoxLayout created above must already be installed on the
  // page before this first call.
  show(typeOf(settings.value()));
  settings.listenChanges(
      this, [this](const std::optional<lorvo_db::AppSettings> &value) { show(typeOf(value)); });
}

void HomePage::show(lorvo_db::HomePageType type) {
  // shown_ starts empty, so the first call always builds. A repeat of the same type, such as a
  // change to another setting, returns here without rebuilding.
  if (shown_ == type) {
    return;
  }
  shown_ = type;
  if (content_ != nullptr) {
    layout()->removeWidget(content_);
    content_->hide();
    // deleteLater defers destruction to the event loop, so no widget is freed inside the settings
    // callback that caused the switch.
    content_->deleteLater();
  }
  // list_ pointed into the old content. Clearing it makes list() return nullptr in the compact
  // layout; buildFull sets it again.
  list_ = nullptr;
  // Every type other than small, expanded included, gets the full layout.
  content_ = type == lorvo_db::HomePageType::small ? buildCompact() : buildFull();
  layout()->addWidget(content_);
  content_->show();
}

QWidget *HomePage::buildFull() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("homeFullLayout"));
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(signedInHeader(page));
  DictationBloc &dictation = DictationBloc::of(this);
  list_ = new HistorySliverList(dictation.session().id, page);
  auto *warning = new PermissionWarning(list_);
  auto *limited = new zorpa_components::LimitedContainerPadded(
      warning, zorpa_components::kMaxContentWidth, std::nullopt, Qt::AlignTop | Qt::AlignHCenter,
      QMargins());
  // The warning becomes the list's top section, with a gap of kWarningGapBelow = 24 between it and
  // the recordings.
  list_->setTopSection(limited, kWarningGapBelow);
  // Lets the dictation bloc scroll this list; the tests show a new dictation scrolling it back to
  // the newest.
  dictation.homeListScrollController.attach(list_);
  // A stretch factor of 1 gives the list all the spare height, which keeps the record bar at the
  // bottom.
  column->addWidget(list_, 1);
  column->addWidget(new RecordingContainer(false, RecordBarSurface::page, page));
  return page;
}

QWidget *HomePage::buildCompact() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("homeCompactLayout"));
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(signedInHeader(page));
  column->addWidget(new zorpa_components::Gap(8));
  column->addWidget(new RecordingContainer(true, RecordBarSurface::page, page));
  // The trailing stretch takes the spare height, so the header, gap and bar stay at the top.
  column->addStretch(1);
  return page;
}

void HomePage::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const auto brightness = zorpa_components::ComponentsContextExtension::brightness(this);
  painter.fillRect(
      rect(),
      zorpa_components::ThemeSet::forBrightness(brightness).cupertino->scaffoldBackgroundColor);
}

// Accepting the event stops it from reaching parent widgets, so drags that start on the page end
// here.
void HomePage::mousePressEvent(QMouseEvent *event) {
  event->accept();
}
void HomePage::mouseMoveEvent(QMouseEvent *event) {
  event->accept();
}
void HomePage::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
}

} // namespace lorvo_app
