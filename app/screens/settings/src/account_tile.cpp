/*
 * Builds the account row of the settings page. A DataSubjectBuilder rebuilds the row from
 * UserBloc's user subject each time that subject changes: the user's name and e-mail when one is
 * present, otherwise a "Loading user..." label. In both cases the row has a person avatar and an
 * arrow, and a tap switches the NavigationBloc to the account state. Both blocs are looked up once
 * when the tile is built.
 */
#include "screens/settings/account_tile.h"

#include "screens/common/screen_parts.h"

#include "blocs/navigation/navigation_bloc.h"
#include "blocs/user/user_bloc.h"
#include "lorvo_components/lorvo_icons.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/tiles.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QVBoxLayout>

namespace lorvo_app {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using zorpa_components::TextStyle;
namespace colors = zorpa_components::colors;

AccountTile::AccountTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("accountTile"));
  auto &users = UserBloc::of(this);
  // The builder lambda and the tap handler keep this reference, not a copy, so the NavigationBloc
  // must outlive the tile.
  auto &navigation = NavigationBloc::of(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The builder is parented to the tile; it calls the lambda with the current user and again with
  // each new value, replacing the row each time.
  layout->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<lorvo_server::AuthUser>>(
      users.user,
      [&navigation](QWidget *, const std::optional<lorvo_server::AuthUser> &user) -> QWidget * {
        QWidget *texts = nullptr;
        // With a user, the name is shown bold at 18 px and the e-mail at 13 px, 2 px apart.
        if (user) {
          auto *name = screen_parts::label(QString::fromStdString(user->name),
                                           TextStyle{.pixelSize = 18, .weight = QFont::Bold});
          name->setObjectName(QStringLiteral("accountTileName"));
          auto *email =
              screen_parts::label(QString::fromStdString(user->email), TextStyle{.pixelSize = 13});
          email->setObjectName(QStringLiteral("accountTileEmail"));
          texts = screen_parts::column({name, email}, 2);
        } else {
          auto *loading = screen_parts::label(QStringLiteral("Loading user..."));
          loading->setObjectName(QStringLiteral("accountTileLoading"));
          texts = loading;
        }
        // Held in a box of its own: the tile names and styles the view it is given as title.
        auto *title = screen_parts::column({texts});
        zorpa_components::TileOptions tile;
        tile.leading = new zorpa_components::TileCircleAvatar(
            new zorpa_components::Icon(icon(Glyph::personOutline), 32),
            colors::withOpacity(colors::grey500, 0.3), 32);
        tile.title = title;
        tile.showArrow = true;
        // The tap only changes the navigation state; it does not depend on whether a user is
        // loaded.
        tile.onTap = [&navigation] { navigation.changeState(AccountNavigationState{}); };
        auto *row = new zorpa_components::Tile(tile);
        // The object names let tests tell the row, name, e-mail and loading label apart.
        row->setObjectName(QStringLiteral("accountTileRow"));
        return row;
      },
      this));
}

} // namespace lorvo_app
