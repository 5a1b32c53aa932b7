#pragma once

#include <QWidget>

namespace lorvo_app {

// The signed-in user's avatar, name and e-mail ("Loading user..." until the UserBloc above it
// has a user); a tap opens the account page through the NavigationBloc.
class AccountTile : public QWidget {
  Q_OBJECT
public:
  explicit AccountTile(QWidget *parent = nullptr);
};

} // namespace lorvo_app
