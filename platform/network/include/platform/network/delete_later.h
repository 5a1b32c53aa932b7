#pragma once

#include <QObject>

namespace platform {

// Deleter of a smart pointer to a QObject that may still be inside one of its own signals.
struct DeleteLater {
  void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace platform
