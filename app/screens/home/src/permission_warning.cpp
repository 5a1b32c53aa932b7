/*
 * Decides when the home page warns about missing macOS grants, and shows the settings' permission
 * view while it does. The widget sets warning_ from PermissionBloc's current result, then lets a
 * DataSubjectBuilder rebuild its content for each result; the builder's callback updates warning_
 * before returning the view or nullptr. Both size methods report zero while warning_ is false.
 */
#include "screens/home/permission_warning.h"

#include "blocs/permission/permission_bloc.h"

#include "screens/settings/permission_view.h"

#include "zorpa_utils/data_subject_builder.h"

#include <QVBoxLayout>

namespace lorvo_app {

bool needsPermissionWarning(const std::optional<MacosPermissionResult> &result) {
  // Input monitoring is ignored. For example, {input monitoring false, accessibility true,
  // microphone true} gives false, and so does nullopt.
  return result && (!result->accessibilityTools || !result->microphoneAccess);
}

PermissionWarning::PermissionWarning(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("permissionWarning"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto &results = PermissionBloc::of(this).macosResult;
  // Taken from the current result so that warning_ matches it from construction on.
  warning_ = needsPermissionWarning(results.value());
  layout->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<MacosPermissionResult>>(
      results,
      [this](QWidget *context, const std::optional<MacosPermissionResult> &result) -> QWidget * {
        // Updated inside the builder so the size methods always follow the last result that was
        // built.
        warning_ = needsPermissionWarning(result);
        if (!warning_) {
          return nullptr;
        }
        return new MacosPermissionResultView(result->accessibilityTools, result->microphoneAccess,
                                             context,
                                             QString::fromStdString(result->accessibilityReason));
      }));
}

int PermissionWarning::heightForWidth(int width) const {
  // With no warning, the height is 0 whatever the width, so the list's top section takes no space.
  return warning_ ? layout()->totalHeightForWidth(width) : 0;
}

QSize PermissionWarning::sizeHint() const {
  return warning_ ? layout()->totalSizeHint() : QSize(0, 0);
}

} // namespace lorvo_app
