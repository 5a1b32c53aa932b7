#pragma once

#include "zorpa_utils/bloc_definer.h"
#include "zorpa_utils/multi_bloc_provider.h"

#include <QWidget>

#include <vector>

namespace lorvo_app {

// Puts a MultiBlocProvider of `definers` into `parent` (filling it) and returns the empty view
// below the providers, with a zero-margin layout: views made with it as their parent find the
// components from their constructors on.
QWidget *providedSlot(std::vector<zorpa_utils::AnyBlocDefiner> definers, QWidget *parent);

// Fills `slot` with `content` (its layout's only item).
void fillSlot(QWidget *slot, QWidget *content);

} // namespace lorvo_app
