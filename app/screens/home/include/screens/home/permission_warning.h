#pragma once

#include "blocs/permission/permission_queries.h"

#include <QWidget>

#include <optional>

namespace lorvo_app {

// Whether the home page warns about `result`: only when a result is there and accessibility or
// the microphone is not granted (input monitoring does not count).
bool needsPermissionWarning(const std::optional<MacosPermissionResult> &result);

// The home page's warning about missing grants: the permission view of the settings (its rows
// ask for the microphone and open the system's settings, its header refreshes the result). It
// follows PermissionBloc (found above its parent) and is empty while nothing is missing.
class PermissionWarning : public QWidget {
  Q_OBJECT
public:
  explicit PermissionWarning(QWidget *parent);
  bool isWarning() const { return warning_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

private:
  bool warning_ = false;
};

} // namespace lorvo_app
