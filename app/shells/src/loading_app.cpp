#include "shells/loading_app.h"

#include "frames/adaptive_progress_indicator.h"

#include <QVBoxLayout>

namespace lorvo_app {

// Shows only a centred progress indicator, in the themed shell and with no margins, while a core
// is still being built.
LoadingApp::LoadingApp(QWidget *parent,
                       std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils)
    : ThemedShell(std::move(windowUtils), parent) {
  setObjectName(QStringLiteral("loadingApp"));
  auto *slot = new QWidget(this);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(slot);
  mountApp(slot, [] { return centeredProgressIndicator(); });
}

} // namespace lorvo_app
