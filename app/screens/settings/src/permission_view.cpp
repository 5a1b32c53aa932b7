/*
 * Shows the macOS microphone and accessibility grants. PermissionSection watches the permission
 * bloc's macOS result, showing a progress indicator until a result exists and then a
 * MacosPermissionResultView built from it. That view places a header with a refresh button over a
 * card of two rows; each row ends in a status badge and, when tapped, starts a permission request
 * or opens a settings page. Refresh asks the bloc to reload the permissions.
 */
#include "screens/settings/permission_view.h"

#include "lorvo_components/lorvo_colors.h"

#include "screens/common/screen_parts.h"

#include "blocs/permission/permission_bloc.h"
#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/rounded_box.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/themes.h"
#include "zorpa_components/tiles.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {
namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using zorpa_components::TextStyle;
namespace colors = zorpa_components::colors;

// The round badge of one grant: green with a white tick, or red with a white mark.
class StatusBadge : public QWidget {
public:
  // The object name records the state, and the size is fixed at 22 × 22.
  explicit StatusBadge(bool granted) : granted_(granted) {
    setObjectName(granted ? QStringLiteral("permissionGranted")
                          : QStringLiteral("permissionMissing"));
    setFixedSize(22, 22);
  }

protected:
  // Fills the whole widget with the circle, then draws the glyph inset 4 px on each side, in a 14
  // × 14 area.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(granted_ ? lorvo_components::icon_colors::greenBadge() : colors::red500);
    painter.drawEllipse(rect());
    zorpa_components::icons::paint(
        painter, QRectF(rect()).adjusted(4, 4, -4, -4),
        granted_ ? zorpa_components::icons::check : zorpa_components::icons::close, colors::white);
  }

private:
  bool granted_;
};

// Paints a rounded rectangle with radius 12 in the theme's card colour behind the permission rows.
class PermissionCard : public QWidget {
protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    zorpa_components::paintRoundedBox(
        painter, QRectF(rect()), zorpa_components::CornerRadii::all(12),
        zorpa_components::ComponentsContextExtension::materialTheme(this).cardTheme.color);
  }
};

// `reason`: why the grant is missing, shown in red below the subtitle; empty for none.
QWidget *permissionRow(Glyph glyph, const QString &title, const QString &subtitle, bool granted,
                       std::function<void()> onTap, const QString &name,
                       const QString &reason = {}) {
  zorpa_components::TileOptions tile;
  tile.leading = new zorpa_components::Icon(icon(glyph), 22);
  tile.title = zorpa_components::tileText(title);
  tile.subtitle = lorvo_components::text_colors::paintFollowing(
      screen_parts::label(subtitle, TextStyle{}), &lorvo_components::text_colors::secondary);
  // The red reason appears only when the grant is missing and a reason is given. The subtitle then
  // becomes a column of the grey subtitle over the reason, and the reason label takes the row's
  // name plus "Reason".
  if (!granted && !reason.isEmpty()) {
    QLabel *why = lorvo_components::text_colors::paintFollowing(
        screen_parts::label(reason, TextStyle{}), &lorvo_components::text_colors::error);
    why->setObjectName(name + QStringLiteral("Reason"));
    tile.subtitle = screen_parts::column({tile.subtitle, why}, 2);
  }
  // The badge reflects the granted flag passed in when the row was built.
  tile.trailing = new StatusBadge(granted);
  tile.onTap = std::move(onTap);
  auto *row = new zorpa_components::Tile(tile);
  row->setObjectName(name);
  return row;
}

} // namespace

MacosPermissionResultView::MacosPermissionResultView(bool accessibilityGranted,
                                                     bool microphoneGranted, QWidget *parent,
                                                     const QString &accessibilityReason)
    : QWidget(parent) {
  setObjectName(QStringLiteral("permissionResultView"));
  auto &permissions = PermissionBloc::of(this);
  zorpa_components::TappableOptions refreshOptions;
  refreshOptions.padding = QMargins(4, 4, 4, 4);
  refreshOptions.cornerRadius = zorpa_components::CornerRadii::all(8);
  refreshOptions.tooltipText = zorpa_components::ComponentsContextExtension::cl(this).refresh();
  // The refresh tap holds a reference to the bloc looked up from this view.
  refreshOptions.onTap = [&permissions] {
    runtime::fireAndForget(permissions.reloadMacosPermissions(), "reloading the permissions");
  };
  auto *refresh = new zorpa_components::SimpleTappable(
      refreshOptions, new zorpa_components::Icon(zorpa_components::icons::refresh, 20));
  refresh->setObjectName(QStringLiteral("permissionsRefreshButton"));

  auto *card = new PermissionCard;
  auto *rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  // The permission queries are fetched once and copied into both row taps.
  const auto queries = permissions.permissions();
  // The microphone row comes first and gets no reason text.
  rows->addWidget(permissionRow(
      Glyph::microphone, QStringLiteral("Mikrofon"),
      QStringLiteral("Benötigt für die Spracherkennung"), microphoneGranted,
      [queries] {
        runtime::fireAndForget(queries->requestMicrophoneAccess(), "asking for the microphone");
      },
      QStringLiteral("microphonePermissionRow")));
  // Only the accessibility row receives a reason, which is empty unless the result supplies one.
  rows->addWidget(permissionRow(
      Glyph::accessibility, QStringLiteral("Bedienungshilfen"),
      QStringLiteral("Benötigt für die Verwendung von Hotkeys"), accessibilityGranted,
      [queries] {
        runtime::fireAndForget(queries->openAccessibilitySettings(),
                               "opening the accessibility settings");
      },
      QStringLiteral("accessibilityPermissionRow"), accessibilityReason));

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(
      new zorpa_components::SectionHeaderWithActions(QStringLiteral("Berechtigungen"), {refresh}));
  layout->addWidget(card);
}

PermissionSection::PermissionSection(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("permissionSection"));
  auto &permissions = PermissionBloc::of(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<MacosPermissionResult>>(
      permissions.macosResult,
      [](QWidget *context, const std::optional<MacosPermissionResult> &result) -> QWidget * {
        // With no result yet, a centred progress indicator stands in for the rows.
        if (!result) {
          return screen_parts::centredProgress();
        }
        // Each new result builds a fresh view with the builder's context as parent.
        return new MacosPermissionResultView(result->accessibilityTools, result->microphoneAccess,
                                             context,
                                             QString::fromStdString(result->accessibilityReason));
      },
      this));
}

} // namespace lorvo_app
