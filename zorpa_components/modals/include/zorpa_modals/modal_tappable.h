#pragma once

#include "zorpa_components/tappable.h"

#include <QString>

#include <functional>

namespace zorpa_modals {

// The icon button of modal headers: padding 16, corner radius 8, press scale, the click cursor
// and its tooltip above it.
class ModalTappable : public zorpa_components::SimpleTappable {
  Q_OBJECT
public:
  ModalTappable(QString tooltip, std::function<void()> onTap, QWidget *icon,
                QWidget *parent = nullptr);
};

} // namespace zorpa_modals
