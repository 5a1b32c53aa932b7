#pragma once

#include "zorpa_components/toast.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace lorvo_app {

// Where the dictation shows its toasts. The dictation components live outside the view tree,
// so the shell hands them the view under its toast root. Main thread.
class DictationToasts {
public:
  virtual ~DictationToasts() = default;
  // An error toast that stays until the user closes it.
  virtual void showSimpleToast(const QString &title, std::optional<QString> subtitle) = 0;
  // A toast that closes after the kit's default 3 s.
  virtual void showAutoCloseToast(const QString &title, std::optional<QString> subtitle,
                                  zorpa_components::ToastType type) = 0;
};

// Shows the toasts through the kit's ToastBuilder above `context`. Without a context (or without
// a toast root above it) the toast is not shown and one line says so; nothing is thrown, so that
// a failure report never fails itself.
class KitDictationToasts : public DictationToasts {
public:
  void setContext(QWidget *context) { context_ = context; }
  QWidget *context() const { return context_; }

  void showSimpleToast(const QString &title, std::optional<QString> subtitle) override;
  void showAutoCloseToast(const QString &title, std::optional<QString> subtitle,
                          zorpa_components::ToastType type) override;

private:
  QPointer<QWidget> context_;
};

} // namespace lorvo_app
