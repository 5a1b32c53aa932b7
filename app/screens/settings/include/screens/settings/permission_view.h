#pragma once

#include <QWidget>

namespace lorvo_app {

// The program's grants as the PermissionBloc above it reports them: the header "Berechtigungen"
// with a refresh action, and the rows "Mikrofon" and "Bedienungshilfen" with a green tick or a
// red mark. A missing accessibility grant shows `accessibilityReason` (why it is missing, when
// known) below its subtitle. A tap on a row asks for the grant (microphone) or opens the
// system's settings (accessibility); the shown state changes only with the component's next
// result.
class MacosPermissionResultView : public QWidget {
  Q_OBJECT
public:
  MacosPermissionResultView(bool accessibilityGranted, bool microphoneGranted,
                            QWidget *parent = nullptr, const QString &accessibilityReason = {});
};

// The permission block of the settings page: a progress indicator until the PermissionBloc has
// its first result, then MacosPermissionResultView.
class PermissionSection : public QWidget {
  Q_OBJECT
public:
  explicit PermissionSection(QWidget *parent = nullptr);
};

} // namespace lorvo_app
