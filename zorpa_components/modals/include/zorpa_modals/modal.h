#pragma once

#include "zorpa_modals/modal_body.h"
#include "zorpa_modals/modal_type.h"

#include <QCoroTask>

#include <any>
#include <functional>
#include <optional>

namespace zorpa_modals {

class ModalSheet;

// A modal: a body and the choice of its presentation, asked from the current context each time
// the modal is laid out.
//
//   std::optional<bool> answer = co_await modal.show<bool>(this);
//
// `show` pushes the modal as a route on the root kit navigator above `context` (in its
// in-window overlay) and completes with the value the route is closed with, or with nothing
// when it is closed by its close button, the barrier, Escape or a drag, or when the navigator
// goes away first. Nothing blocks while the modal is open.
struct Modal {
  using TypeFunction = std::function<ModalType(QWidget *context)>;

  Modal(ModalBody body, ModalType type);
  Modal(ModalBody body, TypeFunction type);

  ModalBody body;
  TypeFunction modalType;

  // Shows the modal; the value is empty when the route was closed without one. Throws
  // std::logic_error when no kit navigator is above `context`, and std::invalid_argument when
  // the body has no title.
  QCoro::Task<std::any> showRoute(QWidget *context) const;

  // As showRoute, with the value taken as a T (a value of another type throws
  // std::bad_any_cast at the co_await).
  template <typename T> QCoro::Task<std::optional<T>> show(QWidget *context) const {
    return valueOf<T>(showRoute(context));
  }

  // The value of a route's task taken as a T; nothing when it closed without a value.
  template <typename T> static QCoro::Task<std::optional<T>> valueOf(QCoro::Task<std::any> route) {
    std::any value = co_await std::move(route);
    if (!value.has_value()) {
      co_return std::nullopt;
    }
    co_return std::any_cast<T>(std::move(value));
  }
};

} // namespace zorpa_modals
