#pragma once

#include "zorpa_utils/bloc_definer.h"
#include "zorpa_utils/bloc_provider.h"

#include <QWidget>

#include <vector>

namespace zorpa_utils {

// Provides a list of components to `child`: one BlocProvider per definer, the first definer
// outermost, the last directly above `child`. Of two definers of the same type, the later (inner)
// one is found. Owns the providers and `child`.
class MultiBlocProvider : public QWidget {
  Q_OBJECT
public:
  MultiBlocProvider(std::vector<AnyBlocDefiner> blocDefiners, QWidget *child,
                    QWidget *parent = nullptr);
  ~MultiBlocProvider() override;

  QWidget *child() const { return child_; }
  // The providers, outermost first.
  const std::vector<BlocProvider *> &providers() const { return providers_; }

private:
  std::vector<BlocProvider *> providers_;
  QWidget *child_;
};

} // namespace zorpa_utils
