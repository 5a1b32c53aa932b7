#include "zorpa_utils/multi_bloc_provider.h"

#include <QVBoxLayout>

#include <algorithm>

namespace zorpa_utils {

MultiBlocProvider::MultiBlocProvider(std::vector<AnyBlocDefiner> blocDefiners, QWidget *child,
                                     QWidget *parent)
    : QWidget(parent), child_(child) {
  // Wrap from the last definer to the first, so that the first ends up outermost.
  QWidget *built = child;
  for (auto it = blocDefiners.rbegin(); it != blocDefiners.rend(); ++it) {
    auto *provider = new BlocProvider(std::move(*it), built);
    providers_.push_back(provider);
    built = provider;
  }
  std::reverse(providers_.begin(), providers_.end());
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (built != nullptr) {
    layout->addWidget(built);
  }
}

MultiBlocProvider::~MultiBlocProvider() = default;

} // namespace zorpa_utils
