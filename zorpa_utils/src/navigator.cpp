/*
 * Finds a navigator among a widget and its ancestors, either the outermost one or the nearest one.
 */
#include "zorpa_utils/navigator.h"

#include <QWidget>

namespace zorpa_utils {

Navigator *Navigator::rootOf(QWidget *context) {
  Navigator *root = nullptr;
  for (QWidget *node = context; node != nullptr; node = node->parentWidget()) {
    // The result is overwritten on every hit while walking up, so the outermost navigator wins.
    if (auto *navigator = dynamic_cast<Navigator *>(node)) {
      root = navigator;
    }
  }
  return root;
}

Navigator *Navigator::nearestOf(QWidget *context) {
  for (QWidget *node = context; node != nullptr; node = node->parentWidget()) {
    if (auto *navigator = dynamic_cast<Navigator *>(node)) {
      // The first hit is returned, and it may be context itself.
      return navigator;
    }
  }
  return nullptr;
}

} // namespace zorpa_utils
