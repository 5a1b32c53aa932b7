#pragma once

#include "zorpa_components/toast.h"

#include "runtime/tasks.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

namespace zorpa_components {

// Runs a settings change and reports its outcome as a toast: the green "Einstellungen
// erfolgreich aktualisiert" on success, the red "Fehler beim Aktualisieren der Einstellungen"
// with the error's text otherwise. These two texts are German in every language.
class ToastRunner {
public:
  static const QString &successTitle();
  static const QString &failureTitle();

  // The action's value, or none when it failed (the error goes no further). For an action
  // without value: whether it succeeded. Throws std::logic_error at once when no toast root is
  // above `context`.
  template <typename T>
  using Result = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

  template <typename T>
  static QCoro::Task<Result<T>> runFunctionWithToast(QWidget *context,
                                                     std::function<QCoro::Task<T>()> action,
                                                     std::chrono::milliseconds autoCloseDuration) {
    QPointer<ToastRoot> root(&ToastBuilder::requireRoot(context));
    std::optional<QString> error;
    Result<T> result{};
    try {
      if constexpr (std::is_void_v<T>) {
        co_await action();
        result = true;
      } else {
        result = co_await action();
      }
    } catch (...) {
      error = QString::fromStdString(runtime::describeError(std::current_exception()));
    }
    if (root) {
      if (error) {
        ToastBuilder::showGlassyToast(*root, failureTitle(), *error, ToastType::error, true,
                                      autoCloseDuration);
      } else {
        ToastBuilder::showGlassyToast(*root, successTitle(), std::nullopt, ToastType::success, true,
                                      autoCloseDuration);
      }
    }
    if (error) {
      co_return Result<T>{};
    }
    co_return result;
  }

  // The same over a task already started.
  template <typename T>
  static QCoro::Task<Result<T>> runFutureWithToast(QWidget *context, QCoro::Task<T> future,
                                                   std::chrono::milliseconds autoCloseDuration) {
    auto shared = std::make_shared<QCoro::Task<T>>(std::move(future));
    std::function<QCoro::Task<T>()> action = [shared]() -> QCoro::Task<T> {
      return std::move(*shared);
    };
    Result<T> result = co_await runFunctionWithToast<T>(context, action, autoCloseDuration);
    co_return result;
  }
};

} // namespace zorpa_components
