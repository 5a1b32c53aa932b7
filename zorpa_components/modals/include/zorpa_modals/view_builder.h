#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace zorpa_modals {

// Builds a view for a context (the widget the view will be shown in, so that it can find the
// kit root's texts and themes and the components provided above it). Views are built anew each
// time a modal is shown.
using ViewBuilder = std::function<QWidget *(QWidget *context)>;

// Keeps `value` alive for as long as `owner` lives: state that a built view uses (a text
// controller, a marked item) lives exactly as long as that view.
template <typename T> void keepAliveWith(QObject *owner, std::shared_ptr<T> value) {
  auto *holder = new QObject(owner);
  QObject::connect(holder, &QObject::destroyed, [value = std::move(value)] {});
}

} // namespace zorpa_modals
