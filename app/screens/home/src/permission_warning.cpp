#include "screens/home/permission_warning.h"

#include "permission/permission_bloc.h"

#include "zorpa_components/alert.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QVBoxLayout>

namespace lorvo_app {

bool needsPermissionWarning(const std::optional<MacosPermissionResult> &result) {
  return result && (!result->accessibilityTools || !result->microphoneAccess);
}

namespace {

// The missing grants, as the permission rows of the settings name them.
QString missingGrants(const MacosPermissionResult &result) {
  QStringList lines;
  if (!result.microphoneAccess) {
    lines << QStringLiteral("Mikrofon: Benötigt für die Spracherkennung");
  }
  if (!result.accessibilityTools) {
    lines << QStringLiteral("Bedienungshilfen: Benötigt für die Verwendung von Hotkeys");
  }
  return lines.join(QLatin1Char('\n'));
}

} // namespace

PermissionWarning::PermissionWarning(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("permissionWarning"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto &results = PermissionBloc::of(this).macosResult;
  warning_ = needsPermissionWarning(results.value());
  layout->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<MacosPermissionResult>>(
      results, [this](QWidget *, const std::optional<MacosPermissionResult> &result) -> QWidget * {
        warning_ = needsPermissionWarning(result);
        if (!warning_) {
          return nullptr;
        }
        auto *alert =
            new zorpa_components::Alert(QStringLiteral("Berechtigungen"), missingGrants(*result),
                                        zorpa_components::AlertStyle::destructive);
        alert->setObjectName(QStringLiteral("permissionWarningAlert"));
        return alert;
      }));
}

int PermissionWarning::heightForWidth(int width) const {
  return warning_ ? layout()->totalHeightForWidth(width) : 0;
}

QSize PermissionWarning::sizeHint() const {
  return warning_ ? layout()->totalSizeHint() : QSize(0, 0);
}

} // namespace lorvo_app
